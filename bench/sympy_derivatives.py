"""SymPy's side of scalar_compute_bench: first derivatives by x.

Reads one JSON object from standard input:
  {"cases": [expression, ...], "points": ["p/q", ...]}
(texts in SymPy's own syntax, the letter x) and writes one JSON object:
  {"ground": "gmpy" or "python", "diff": [seconds, ...], "expand": [seconds, ...],
   "values": [[value or null, ...], ...]}
where diff times sympy.diff alone for each case and expand times
expand(diff(e, x)) (a derivative brought to a sum of terms, as ours is), and
values gives, case by case, what SymPy's derivative is worth at each point
(null where it is undefined or not real there). The benchmark compares those
values with its own derivatives: this script is never shown them. Each
timing is the first call on its expression, as a learner's single question
is: SymPy caches answers by their arguments, so a repeated call would time a
look-up, not the work. The expand(diff(e, x)) pass runs after SymPy's cache
is cleared, so that it does not reuse the derivatives of the diff pass. Texts
become SymPy objects before any clock runs. SymPy uses gmpy2 as its number
backend when python3-gmpy2 is installed.
"""
import json
import math
import sys

import sympy
from sympy.external.gmpy import GROUND_TYPES

from peer_timing import first_call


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
    data = json.load(sys.stdin)
    x = sympy.Symbol("x")
    names = {"x": x, "sin": sympy.sin, "cos": sympy.cos, "tan": sympy.tan, "log": sympy.log,
             "exp": sympy.exp, "sqrt": sympy.sqrt, "Rational": sympy.Rational}
    expressions = [sympy.sympify(e, locals=names) for e in data["cases"]]
    points = [sympy.Rational(p) for p in data["points"]]

    derivatives = []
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

    values = [[value_at(d, x, p) for p in points] for d in derivatives]
    json.dump({"ground": GROUND_TYPES, "diff": diff_seconds, "expand": expand_seconds, "values": values}, sys.stdout)


if __name__ == "__main__":
    main()
