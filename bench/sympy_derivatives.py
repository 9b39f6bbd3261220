"""SymPy's side of scalar_compute_bench: first derivatives by x.

Answers one JSON line per line asked (the benchmark starts it with the
argument "--interleaved", as it does the other session scripts; it has no
other mode). First
  {"cases": [expression, ...]}
(texts in SymPy's own syntax, the letter x), answered
  {"ground": "gmpy" or "python", "diff": [seconds, ...], "expand": [seconds, ...]}
where diff times sympy.diff alone for each case and expand times
expand(diff(e, x)) (a derivative brought to a sum of terms, as ours is); the
derivatives are kept. Then
  {"points": ["p/q", ...]}
answered {"values": [[value or null, ...], ...]}: case by case, what SymPy's
kept derivative is worth at each point (null where it is undefined or not
real there). The benchmark draws the points after the derivatives are made
and compares those values with its own derivatives: this script is never
shown them. Each timing is the first call on its expression, as a learner's
single question is: SymPy caches answers by their arguments, so a repeated
call would time a look-up, not the work. The expand(diff(e, x)) pass runs
after SymPy's cache is cleared, so that it does not reuse the derivatives of
the diff pass. Texts become SymPy objects before any clock runs. SymPy uses
gmpy2 as its number backend when python3-gmpy2 is installed.
"""
import math

import sympy
from sympy.external.gmpy import GROUND_TYPES

from peer_timing import first_call, serve


def value_at(derivative, x, point):
    """The derivative at the point as a float, or None where it is undefined."""
    try:
        value = derivative.subs(x, point).evalf(30)
    except (ZeroDivisionError, ValueError):
        return None
    if not value.is_real or not value.is_finite:
        return None
    number = float(value)
    return number if math.isfinite(number) else None


def main():
    x = sympy.Symbol("x")
    names = {"x": x, "sin": sympy.sin, "cos": sympy.cos, "tan": sympy.tan, "log": sympy.log,
             "exp": sympy.exp, "sqrt": sympy.sqrt, "Rational": sympy.Rational}
    derivatives = []

    def answer(question):
        if "points" in question:
            points = [sympy.Rational(p) for p in question["points"]]
            return {"values": [[value_at(d, x, p) for p in points] for d in derivatives]}
        expressions = [sympy.sympify(e, locals=names) for e in question["cases"]]
        derivatives.clear()
        diff_seconds = []
        for e in expressions:
            d, seconds = first_call(lambda: sympy.diff(e, x))
            derivatives.append(d)
            diff_seconds.append(seconds)
        # The second pass must not find the derivatives of the first in the cache.
        sympy.core.cache.clear_cache()
        expand_seconds = []
        for e in expressions:
            _, seconds = first_call(lambda: sympy.expand(sympy.diff(e, x)))
            expand_seconds.append(seconds)
        return {"ground": GROUND_TYPES, "diff": diff_seconds, "expand": expand_seconds}

    serve(answer)


if __name__ == "__main__":
    main()
