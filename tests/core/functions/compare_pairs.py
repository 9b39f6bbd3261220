"""Writes tests/cases/function_compare_pairs.json: pairs of closed real
expressions with the order of their values, decided at 200 significant digits.

Run once from the repository root when the generator changes:
    python3 tests/core/functions/compare_pairs.py
It needs mpmath. The pairs are generated from a fixed seed, so the file is the
same on every run; the C++ test reads it and never runs Python.

Expression text (prefix, the nodes of a function expression):
  an integer or p/q          a rational
  p, e                       pi, e
  (neg x) (add x y) (mul x y) (div x y)
  (pow x n)                  integer power, n a literal integer
  (rpow x y)                 positive real power
  (sqrt x) (exp x) (log x) (sin x) (cos x) (tan x) (asin x) (acos x) (atan x) (abs x)
Each row is [a, b, s] with s = -1, 0 or 1 the sign of a - b. Pairs whose
values are undefined, not finite, or closer than 10^-150 without being equal
are left out (the first are outside compare's question, the last would need
more digits than recorded to be sure).
"""
import json
import os
import random

import mpmath

mpmath.mp.dps = 200
COUNT = 10_000
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "cases", "function_compare_pairs.json")

PI_DIGITS = str(mpmath.nstr(mpmath.pi, 80, strip_zeros=False)).replace(".", "")
E_DIGITS = str(mpmath.nstr(mpmath.e, 80, strip_zeros=False)).replace(".", "")
SQRT2_DIGITS = str(mpmath.nstr(mpmath.sqrt(2), 80, strip_zeros=False)).replace(".", "")


class Undefined(Exception):
    pass


def near_zero(x):
    """True for a value that may be an exact zero computed with rounding
    (sin(pi) is 0, mpmath gives 1e-200): undefined where zero is."""
    return abs(x) < mpmath.mpf(10) ** -150


def value(node):
    if isinstance(node, str):
        if node == "p":
            return mpmath.pi
        if node == "e":
            return mpmath.e
        if "/" in node:
            n, d = node.split("/")
            return mpmath.mpf(int(n)) / int(d)
        return mpmath.mpf(int(node))
    op, *args = node
    if op == "pow":
        base = value(args[0])
        if near_zero(base) and args[1] <= 0:
            raise Undefined()
        return base ** args[1]
    xs = [value(a) for a in args]
    x = xs[0]
    if op == "neg":
        return -x
    if op == "add":
        return x + xs[1]
    if op == "mul":
        return x * xs[1]
    if op == "div":
        if near_zero(xs[1]):
            raise Undefined()
        return x / xs[1]
    if op == "rpow":
        if x <= 0 or near_zero(x):
            raise Undefined()
        return x ** xs[1]
    if op == "sqrt":
        if x < 0:
            raise Undefined()
        return mpmath.sqrt(x)
    if op == "exp":
        if x > 200:
            raise Undefined()
        return mpmath.exp(x)
    if op == "log":
        if x <= 0 or near_zero(x):
            raise Undefined()
        return mpmath.log(x)
    if op in ("asin", "acos"):
        if abs(x) > 1:
            raise Undefined()
        return getattr(mpmath, op)(x)
    if op == "tan":
        if near_zero(mpmath.cos(x)):
            raise Undefined()
        return mpmath.tan(x)
    if op in ("sin", "cos", "atan"):
        return getattr(mpmath, op)(x)
    if op == "abs":
        return abs(x)
    raise ValueError(op)


def text(node):
    if isinstance(node, str):
        return node
    op, *args = node
    return "(" + op + " " + " ".join(a if isinstance(a, str) else (str(a) if isinstance(a, int) else text(a))
                                     for a in args) + ")"


def truncated(digits, places, sign=1, bump=0):
    """The constant cut to `places` decimals, plus bump units in the last place."""
    n = int(digits[: places + 1]) + bump
    return f"{sign * n}/{10 ** places}"


def rational(rng):
    n = rng.randint(-12, 12)
    d = rng.choice([1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 100])
    from math import gcd
    g = gcd(n, d) or 1
    n, d = n // g, d // g
    return str(n) if d == 1 else f"{n}/{d}"


def leaf(rng):
    kind = rng.random()
    if kind < 0.45:
        return rational(rng)
    if kind < 0.6:
        return "p"
    if kind < 0.7:
        return "e"
    if kind < 0.85:
        return ("sqrt", str(rng.randint(0, 50)))
    digits = rng.choice([PI_DIGITS, E_DIGITS, SQRT2_DIGITS])
    return truncated(digits, rng.randint(1, 25), bump=rng.choice([0, 1]))


UNARY = ["neg", "sqrt", "exp", "log", "sin", "cos", "tan", "asin", "acos", "atan", "abs"]
BINARY = ["add", "add", "mul", "mul", "div", "rpow"]


def tree(rng, depth):
    if depth == 0 or rng.random() < 0.3:
        return leaf(rng)
    roll = rng.random()
    if roll < 0.3:
        return (rng.choice(UNARY), tree(rng, depth - 1))
    if roll < 0.4:
        return ("pow", tree(rng, depth - 1), rng.choice([0, 1, 2, 3, 5, 16, 17, -1, -2]))
    return (rng.choice(BINARY), tree(rng, depth - 1), tree(rng, depth - 1))


def near_pair(rng):
    """A value and another within a tiny distance of it, or an identity of
    values written two ways."""
    kind = rng.randint(0, 5)
    if kind == 0:  # a constant against its decimal cut at many depths
        which = rng.choice([("p", PI_DIGITS), ("e", E_DIGITS), (("sqrt", "2"), SQRT2_DIGITS)])
        return which[0], truncated(which[1], rng.randint(20, 75), bump=rng.choice([0, 1]))
    if kind == 1:  # x against x + 10^-k
        x = tree(rng, 2)
        return x, ("add", x, f"1/{10 ** rng.randint(5, 70)}")
    if kind == 2:  # sqrt(n) * sqrt(n) against n
        n = str(rng.randint(1, 40))
        return ("mul", ("sqrt", n), ("sqrt", n)), n
    if kind == 3:  # k pi against a multiple written another way
        a, b = rng.randint(-6, 6), rng.randint(1, 6)
        return ("mul", f"{a}/{b}" if b != 1 else str(a), "p"), ("div", ("mul", str(a), "p"), str(b))
    if kind == 4:  # monotone functions of close arguments
        f = rng.choice(["sqrt", "exp", "log", "atan", "acos", "asin"])
        a, b = rng.randint(1, 9), rng.randint(1, 9)
        scale = 10 if f in ("acos", "asin") else 1
        return (f, f"{a}/{scale}"), (f, f"{b}/{scale}")
    x = tree(rng, 3)
    return x, ("neg", ("neg", x))


def main():
    rng = random.Random(20261218)
    rows = []
    while len(rows) < COUNT:
        a, b = near_pair(rng) if rng.random() < 0.3 else (tree(rng, 3), tree(rng, 3))
        try:
            va, vb = value(a), value(b)
        except (Undefined, ZeroDivisionError, ValueError, OverflowError):
            continue
        if not (mpmath.isfinite(va) and mpmath.isfinite(vb)) or mpmath.im(va) or mpmath.im(vb):
            continue
        if abs(va) > mpmath.mpf(10) ** 60 or abs(vb) > mpmath.mpf(10) ** 60:
            continue
        d = va - vb
        tiny = mpmath.mpf(10) ** -150 * max(1, abs(va))
        if d == 0 or abs(d) < mpmath.mpf(10) ** -190 * max(1, abs(va)):
            sign = 0
        elif abs(d) < tiny:
            continue
        else:
            sign = 1 if d > 0 else -1
        rows.append([text(a), text(b), sign])
    with open(OUT, "w") as out:
        out.write("[\n")
        out.write(",\n".join(json.dumps(row, separators=(",", ":")) for row in rows))
        out.write("\n]\n")


if __name__ == "__main__":
    main()
