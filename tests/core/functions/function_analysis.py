"""Writes tests/cases/function_analysis.json: generated school functions with
the exact range and the level roots that SymPy finds for them.

Run once from the repository root when the generator changes:
    /usr/bin/python3 tests/core/functions/function_analysis.py
It needs SymPy (Debian's python3-sympy; written with 1.11). The C++ test reads
the file and never runs Python.

Each row is [family, notation, domain, codomain, range, level, window, roots]:
the function in the engine's typed notation (input x), its declared domain and
codomain in the typed domain syntax, SymPy's function_range on the domain (in
the same syntax), a level c, a finite input window, and SymPy's solveset of
f(x) = c on the domain within the window, each root in typed notation. A
candidate whose equation SymPy cannot answer as a finite set within 30
seconds (it raises, runs on, or leaves an unevaluated set), or whose answer
does not check numerically (a listed root that is no root, or fewer roots
than sign changes of f - c on a fine grid), is left out; 400 candidates are
drawn and the first 200 answered are kept, the work spread over six
processes. The
functions come from a seeded generator over the families school studies:
affine, quadratic, square root, reciprocal, exponential, power, logarithm,
absolute value, sine, cosine and tangent, with outer and inner factors and
shifts. Levels are chosen so that the roots are exact (the notable values of
the trigonometric functions, rational values elsewhere) and sometimes outside
the range, so that some rows have no root. Trigonometric domains have ends at
multiples of pi/6, where the exact values are known. Codomains are the whole
line or a half line, so that some values fall outside them.

The engine gives no exact range for the reciprocal family (the shape
a/(x - h) + k has no recognised outer function), so the test checks only its
level roots; every other row's range must agree.
"""
import json
import multiprocessing
import os
import random
import re
import signal
import sys

import sympy
from sympy import Interval, Rational, S, Union, pi
from sympy.calculus.util import function_range

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "cases", "function_analysis.json")
x = sympy.Symbol("x", real=True)
ROWS = 200


def sympy_form(text):
    t = text.replace("^", "**")
    t = re.sub(r"(\d)([a-z(])", r"\1*\2", t)
    t = re.sub(r"\)([a-z(\d])", r")*\1", t)
    return sympy.sympify(t, locals={"x": x, "log": sympy.log, "abs": sympy.Abs, "pi": pi, "e": sympy.E})


def typed_value(v):
    if v == S.Infinity:
        return "inf"
    if v == S.NegativeInfinity:
        return "-inf"
    t = str(v).replace("**", "^").replace(" ", "")
    return re.sub(r"\bE\b", "e", t)


def typed_set(domain):
    if domain == S.Reals:
        return "R"
    if domain == S.EmptySet:
        return "empty"
    if isinstance(domain, sympy.FiniteSet) and len(domain) == 1:
        (p,) = tuple(domain)
        return "[" + typed_value(p) + "," + typed_value(p) + "]"
    parts = domain.args if isinstance(domain, Union) else (domain,)
    out = []
    for p in parts:
        if not isinstance(p, Interval):
            raise SystemExit(f"no typed form for {domain}")
        out.append(("(" if p.left_open else "[") + typed_value(p.start) + "," + typed_value(p.end) +
                   (")" if p.right_open else "]"))
    return ";".join(out)


def sympy_set(text):
    if text == "R":
        return S.Reals
    pieces = []
    for part in text.split(";"):
        base, _, point = part.partition("\\{")
        if base == "R":
            piece = S.Reals
        else:
            lo, hi = base[1:-1].split(",")
            lo_v = S.NegativeInfinity if lo == "-inf" else sympy_form(lo)
            hi_v = S.Infinity if hi == "inf" else sympy_form(hi)
            piece = Interval(lo_v, hi_v, base[0] == "(", base[-1] == ")")
        if point:
            piece = piece - sympy.FiniteSet(sympy_form(point.rstrip("}")))
        pieces.append(piece)
    return Union(*pieces)


def frac(r):
    r = Rational(r)
    if r.q == 1:
        return str(r.p)
    return f"({r.p}/{r.q})"


def coefficient(rng, allow_negative=True):
    choices = [1, 2, 3, Rational(1, 2), Rational(3, 2), 4]
    c = rng.choice(choices)
    if allow_negative and rng.random() < 0.4:
        c = -c
    return Rational(c)


def scaled(a, text):
    """a·text, with the factor written only when it is not 1."""
    if a == 1:
        return text
    if a == -1:
        return "-" + text
    join = "*" if text[0].isdigit() else ""
    return frac(a) + join + text if a > 0 else "-" + frac(-a) + join + text


def shifted(text, d):
    if d == 0:
        return text
    return text + ("+" + frac(d) if d > 0 else "-" + frac(-d))


def linear_inner(b, c):
    inner = scaled(b, "x")
    return shifted(inner, c)


PI_SHIFTS = [(0, "0"), (Rational(1, 6), "pi/6"), (Rational(1, 3), "pi/3"), (Rational(1, 2), "pi/2"),
             (Rational(-1, 3), "-pi/3")]


def trig_inner(b, k):
    """b x + k pi in typed notation."""
    inner = scaled(b, "x")
    if k == 0:
        return inner
    t = {Rational(1, 6): "pi/6", Rational(1, 3): "pi/3", Rational(1, 2): "pi/2", Rational(-1, 3): "pi/3"}[k]
    return inner + ("-" if k < 0 else "+") + t


def pi_end(m):
    """m pi for a rational m, in typed notation."""
    m = Rational(m)
    if m == 0:
        return "0"
    sign = "-" if m < 0 else ""
    m = abs(m)
    top = "" if m.p == 1 else str(m.p)
    return sign + top + "pi" + ("" if m.q == 1 else "/" + str(m.q))


def generate(rng, family):
    """(notation, domain, level, window) for one function of the family."""
    a = coefficient(rng)
    d = Rational(rng.randint(-3, 3))
    if family == "affine":
        b = Rational(rng.randint(-4, 4))
        body = shifted(scaled(a, "x"), b)
        domain = rng.choice(["R", "[-2,3]", "[0,inf)", "(-1,1]"])
        level = Rational(rng.randint(-6, 6), rng.choice([1, 2]))
        return body, domain, level, "[-10,10]"
    if family == "quadratic":
        h = Rational(rng.randint(-3, 3))
        body = shifted(scaled(a, "(x" + ("-" + frac(h) if h > 0 else "+" + frac(-h) if h < 0 else "") + ")^2"), d)
        domain = rng.choice(["R", "[-4,4]", f"[{h},inf)", "[-1,2]"])
        t = Rational(rng.choice([0, 1, 2, 3, 1]), rng.choice([1, 2]))
        level = d + a * t * t if rng.random() < 0.85 else d - a
        return body, domain, level, "[-10,10]"
    if family == "sqrt":
        b = abs(coefficient(rng, False))
        c = Rational(rng.randint(-3, 3))
        body = shifted(scaled(a, "sqrt(" + linear_inner(b, c) + ")"), d)
        start = -c / b
        domain = rng.choice([f"[{typed_value(start)},inf)", f"[{typed_value(start)},{typed_value(start + 5)}]"])
        s = Rational(rng.choice([0, 1, 2, 3, -1]))
        return body, domain, d + a * s, "[-10,20]"
    if family == "reciprocal":
        h = Rational(rng.randint(-2, 2))
        den = "x" + ("-" + frac(h) if h > 0 else "+" + frac(-h) if h < 0 else "")
        body = shifted(frac(a) + "/(" + den + ")", d)
        domain = f"R\\{{{typed_value(h)}}}"
        level = d + Rational(rng.choice([1, 2, -1, Rational(1, 2), 4]))
        return body, domain, level, "[-10,10]"
    if family == "exp":
        b = coefficient(rng)
        body = shifted(scaled(a, "exp(" + scaled(b, "x") + ")"), d)
        domain = rng.choice(["R", "[-1,2]", "(-inf,0]"])
        r = Rational(rng.choice([1, 2, 3, Rational(1, 2), -1]))
        return body, domain, d + a * r, "[-10,10]"
    if family == "power":
        base = rng.choice(["2", "3", "(1/2)", "10"])
        body = shifted(scaled(a, base + "^x"), d)
        domain = rng.choice(["R", "[-2,3]", "[0,inf)"])
        m = rng.randint(-2, 3)
        value = Rational(sympy_form(base)) ** m if rng.random() < 0.85 else -1
        return body, domain, d + a * value, "[-10,10]"
    if family == "log":
        b = abs(coefficient(rng, False))
        c = Rational(rng.randint(-2, 2))
        body = shifted(scaled(a, "log(" + linear_inner(b, c) + ")"), d)
        start = -c / b
        domain = rng.choice([f"({typed_value(start)},inf)", f"[{typed_value(start + 1)},{typed_value(start + 10)}]"])
        m = rng.randint(-1, 2)
        return body, domain, d + a * m, "[-10,30]"
    if family == "abs":
        h = Rational(rng.randint(-3, 3))
        body = shifted(scaled(a, "abs(x" + ("-" + frac(h) if h > 0 else "+" + frac(-h) if h < 0 else "") + ")"), d)
        domain = rng.choice(["R", "[-4,4]", f"[{h},inf)"])
        s = Rational(rng.choice([0, 1, 2, Rational(1, 2), -1]))
        return body, domain, d + a * s, "[-10,10]"
    if family in ("sin", "cos"):
        b = Rational(rng.choice([1, 2, 3, -1]))
        k, _ = rng.choice(PI_SHIFTS)
        body = shifted(scaled(a, family + "(" + trig_inner(b, k) + ")"), d)
        lo = Rational(rng.randint(-6, 3), 6)
        hi = lo + Rational(rng.randint(1, 12), 6)
        domain = rng.choice(["R", f"[{pi_end(lo)},{pi_end(hi)}]"])
        s = Rational(rng.choice([0, 1, -1, Rational(1, 2), Rational(-1, 2), 2]))
        return body, domain, d + a * s, "[-2pi,2pi]"
    if family == "tan":
        b = Rational(rng.choice([1, 2]))
        body = shifted(scaled(a, "tan(" + scaled(b, "x") + ")"), d)
        domain = pi_end(Rational(-1, 2) / b), pi_end(Rational(1, 2) / b)
        domain = f"({domain[0]},{domain[1]})"
        s = Rational(rng.choice([0, 1, -1]))
        return body, domain, d + a * s, "[-2,2]"
    raise SystemExit(family)


FAMILIES = ["affine"] * 2 + ["quadratic"] * 3 + ["sqrt"] * 2 + ["reciprocal"] * 2 + ["exp"] * 2 + ["power"] * 2 + \
    ["log"] * 2 + ["abs"] * 2 + ["sin"] * 4 + ["cos"] * 3 + ["tan"]


class TooLong(Exception):
    pass


def too_long(signum, frame):
    raise TooLong()


def checked(f, level, where, roots):
    """Whether SymPy's roots hold up numerically: each satisfies f(r) = c and
    lies in the set, and f - c changes sign on a fine grid of the set no more
    often than there are roots (SymPy 1.11 drops or invents roots of some
    shifted trigonometric equations)."""
    g = sympy.lambdify(x, f - level, "mpmath")
    for r in roots:
        v = complex(sympy.N(r, 30))
        if abs(v.imag) > 1e-20 or not where.contains(sympy.Float(v.real, 30)):
            return False
        if abs(g(sympy.Float(v.real, 30))) > 1e-15:
            return False
    pieces = where.args if isinstance(where, Union) else (where,)
    spans = [(float(p.inf), float(p.sup)) for p in pieces if isinstance(p, Interval)]
    h = sympy.lambdify(x, f - level, "math")
    changes = 0
    for lo, hi in spans:
        steps = 4000
        last = None
        for i in range(1, steps):
            t = lo + (hi - lo) * i / steps
            try:
                v = float(h(t))
            except (ValueError, ZeroDivisionError, OverflowError):
                last = None
                continue
            if last is not None and (last < 0 < v or v < 0 < last):
                changes += 1
            last = v
    return changes <= len(roots)


def answered(candidate):
    """SymPy's range and roots for one candidate row, or None."""
    family, body, domain, codomain, level, window = candidate
    signal.signal(signal.SIGALRM, too_long)
    signal.alarm(30)
    try:
        f = sympy_form(body)
        declared = sympy_set(domain)
        where = sympy.Intersection(declared, sympy_set(window))
        image = function_range(f, x, declared)
        found = sympy.solveset(sympy.Eq(f, level), x, where)
        if found != S.EmptySet and not isinstance(found, sympy.FiniteSet):
            return None
        roots = sorted(found, key=lambda r: float(r)) if found != S.EmptySet else []
        if not checked(f, level, where, roots):
            return None
        return [family, body, domain, codomain, typed_set(image), typed_value(level), window,
                [typed_value(r) for r in roots]]
    except Exception:  # SymPy gives up on some trigonometric equations, or takes too long
        return None
    finally:
        signal.alarm(0)


def main():
    rng = random.Random(59)
    candidates = []
    seen = set()
    while len(candidates) < 2 * ROWS:
        family = FAMILIES[len(candidates) % len(FAMILIES)]
        body, domain, level, window = generate(rng, family)
        codomain = "R" if rng.random() < 0.6 else rng.choice(["[0,inf)", "(-inf,0]", "[-1,1]"])
        if (body, domain, level) in seen:
            continue
        seen.add((body, domain, level))
        candidates.append((family, body, domain, codomain, level, window))
    with multiprocessing.Pool(6) as pool:
        answers = pool.map(answered, candidates, chunksize=4)
    rows = [a for a in answers if a is not None][:ROWS]
    if len(rows) < ROWS:
        raise SystemExit(f"only {len(rows)} rows")
    with open(OUT, "w", encoding="utf-8") as out:
        out.write("[\n" + ",\n".join(json.dumps(r, ensure_ascii=False) for r in rows) + "\n]\n")


if __name__ == "__main__":
    main()
