"""SymPy's side of algebra_bench: real roots and quadratic equations.

Reads one JSON object from standard input:
  {"polynomials": [[c0, c1, ...], ...], "quadratics": [[a, b, c], ...]}
(integer coefficients, constant term first) and writes one JSON object:
  {"polynomials": {"seconds": s, "answers": [[count, smallest or null, seconds], ...]},
   "quadratics": {"seconds": s, "answers": [[root, ...], ...]}}
with roots as floats. Input is turned into SymPy objects before the clock runs.
"""
import json
import sys
import time

import sympy


def main():
    data = json.load(sys.stdin)
    x = sympy.Symbol("x", real=True)

    polys = [sympy.Poly(list(reversed(cs)), x, domain="QQ") for cs in data["polynomials"]]
    answers = []
    each = []
    start = time.perf_counter()
    for p in polys:
        begin = time.perf_counter()
        count = p.count_roots()
        roots = sympy.real_roots(p)
        answers.append((count, roots[0] if roots else None))
        each.append(time.perf_counter() - begin)
    poly_seconds = time.perf_counter() - start
    poly_answers = [[int(c), None if r is None else float(sympy.N(r, 20)), t] for (c, r), t in zip(answers, each)]

    equations = [a * x**2 + b * x + c for a, b, c in data["quadratics"]]
    solved = []
    start = time.perf_counter()
    for e in equations:
        solved.append(sympy.solveset(e, x, domain=sympy.S.Reals))
    quad_seconds = time.perf_counter() - start
    quad_answers = []
    for s in solved:
        if s == sympy.S.Reals:
            quad_answers.append("domain")
        else:
            quad_answers.append(sorted(float(sympy.N(r, 20)) for r in s))

    json.dump({"polynomials": {"seconds": poly_seconds, "answers": poly_answers},
               "quadratics": {"seconds": quad_seconds, "answers": quad_answers}}, sys.stdout)


if __name__ == "__main__":
    main()
