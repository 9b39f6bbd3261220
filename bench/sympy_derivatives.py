"""SymPy's side of scalar_compute_bench: first derivatives by x.

Reads one JSON object from standard input:
  {"cases": [[expression, our derivative], ...]}
(texts in SymPy's own syntax, the letter x) and writes one JSON object:
  {"diff_seconds": s, "simplify_seconds": s, "agree": [true or false, ...]}
where diff_seconds times sympy.diff alone over all cases, simplify_seconds
times simplify(diff(e, x)) (a derivative in normal form, as ours is), and
agree says, case by case, whether simplify(ours - theirs) is zero. Texts are
turned into SymPy objects before the clocks run.
"""
import json
import sys
import time

import sympy


def main():
    data = json.load(sys.stdin)
    x = sympy.Symbol("x")
    names = {"x": x, "sin": sympy.sin, "cos": sympy.cos, "tan": sympy.tan, "log": sympy.log,
             "exp": sympy.exp, "sqrt": sympy.sqrt, "Rational": sympy.Rational}
    expressions = [sympy.sympify(e, locals=names) for e, _ in data["cases"]]
    ours = [sympy.sympify(d, locals=names) for _, d in data["cases"]]

    start = time.perf_counter()
    derivatives = [sympy.diff(e, x) for e in expressions]
    diff_seconds = time.perf_counter() - start

    start = time.perf_counter()
    for e in expressions:
        sympy.simplify(sympy.diff(e, x))
    simplify_seconds = time.perf_counter() - start

    agree = [sympy.simplify(mine - theirs) == 0 for mine, theirs in zip(ours, derivatives)]
    json.dump({"diff_seconds": diff_seconds, "simplify_seconds": simplify_seconds, "agree": agree}, sys.stdout)


if __name__ == "__main__":
    main()
