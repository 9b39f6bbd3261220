"""SymPy's side of algebra_bench: real roots and quadratic equations.

Reads one JSON object from standard input:
  {"polynomials": [[c0, c1, ...], ...], "quadratics": [[a, b, c], ...]}
(integer coefficients, constant term first) and writes one JSON object:
  {"ground": "gmpy" or "python",
   "polynomials": [[count, smallest or null, seconds], ...],
   "roots": [[[root, ...], seconds], ...],
   "solveset": [[[root, ...] or "domain", seconds], ...]}
with roots as floats and the seconds of each case: SymPy's first call on it,
as a learner's single question is. SymPy caches answers by their arguments,
so a repeated call would time a look-up, not the work; its cache is cleared
before each of the three passes.

The work done is the engine's: for a polynomial, the number of distinct real
roots (count_roots) and the smallest real root of the square-free part
isolated and narrowed to within one millionth (sqf_part, intervals, then
refine_root of the first interval);
for a quadratic, its real solutions, once by roots (a polynomial's roots by
formula, the engine's way) and once by solveset over the reals (SymPy's
general solver). Input becomes SymPy objects before any clock runs. SymPy
uses gmpy2 as its number backend when python3-gmpy2 is installed.
"""
import json
import sys

import sympy
from sympy.external.gmpy import GROUND_TYPES

from peer_timing import first_call

EPSILON = sympy.Rational(1, 1000000)


def count_and_isolate(p):
    count = p.count_roots()
    if count == 0:
        return count, None
    free = p.sqf_part()  # as the engine isolates: refining needs one root per interval
    s, t = free.intervals()[0][0]
    s, t = free.refine_root(s, t, eps=EPSILON)
    return count, (s + t) / 2


def real_roots_of(p):
    return sorted(float(r) for r, _ in sympy.roots(p, filter="R").items())


def main():
    data = json.load(sys.stdin)
    x = sympy.Symbol("x", real=True)

    polys = [sympy.Poly(list(reversed(cs)), x, domain="QQ") for cs in data["polynomials"]]
    sympy.core.cache.clear_cache()
    poly_answers = []
    for p in polys:
        (count, smallest), seconds = first_call(lambda: count_and_isolate(p))
        poly_answers.append([int(count), None if smallest is None else float(smallest), seconds])

    # Each pass starts from an empty cache, so that solving the quadratics
    # does not find what an earlier pass worked out about the same equations.
    sympy.core.cache.clear_cache()
    quadratics = [sympy.Poly([a, b, c], x, domain="QQ") for a, b, c in data["quadratics"]]
    roots_answers = []
    for q in quadratics:
        if q.is_zero:
            roots_answers.append(["domain", 0.0])
            continue
        answer, seconds = first_call(lambda: sympy.roots(q, filter="R"))
        roots_answers.append([sorted(float(r) for r in answer), seconds])

    sympy.core.cache.clear_cache()
    equations = [a * x**2 + b * x + c for a, b, c in data["quadratics"]]
    solveset_answers = []
    for e in equations:
        answer, seconds = first_call(lambda: sympy.solveset(e, x, domain=sympy.S.Reals))
        if answer == sympy.S.Reals:
            solveset_answers.append(["domain", seconds])
        else:
            solveset_answers.append([sorted(float(sympy.N(r, 20)) for r in answer), seconds])

    json.dump({"ground": GROUND_TYPES, "polynomials": poly_answers, "roots": roots_answers,
               "solveset": solveset_answers}, sys.stdout)


if __name__ == "__main__":
    main()
