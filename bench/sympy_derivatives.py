"""SymPy's side of scalar_compute_bench: first derivatives by x.

Reads one JSON object from standard input:
  {"cases": [[expression, our derivative], ...]}
(texts in SymPy's own syntax, the letter x) and writes one JSON object:
  {"ground": "gmpy" or "python", "diff": [seconds, ...], "expand": [seconds, ...],
   "agree": [true or false, ...]}
where diff times sympy.diff alone for each case and expand times
expand(diff(e, x)) (a derivative brought to a sum of terms, as ours is), and
agree says, case by case, whether simplify(ours - theirs) is zero. Each is the
first call on its expression, as a learner's single question is: SymPy
caches answers by their arguments, so a repeated call would time a look-up,
not the work. The expand(diff(e, x)) pass runs after SymPy's cache is cleared,
so that it does not reuse the derivatives of the diff pass. Texts become SymPy
objects before any clock runs. SymPy uses gmpy2 as its number backend when
python3-gmpy2 is installed.
"""
import json
import sys

import sympy
from sympy.external.gmpy import GROUND_TYPES

from peer_timing import first_call


def main():
    data = json.load(sys.stdin)
    x = sympy.Symbol("x")
    names = {"x": x, "sin": sympy.sin, "cos": sympy.cos, "tan": sympy.tan, "log": sympy.log,
             "exp": sympy.exp, "sqrt": sympy.sqrt, "Rational": sympy.Rational}
    expressions = [sympy.sympify(e, locals=names) for e, _ in data["cases"]]
    ours = [sympy.sympify(d, locals=names) for _, d in data["cases"]]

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

    agree = [sympy.simplify(mine - theirs) == 0 for mine, theirs in zip(ours, derivatives)]
    json.dump({"ground": GROUND_TYPES, "diff": diff_seconds, "expand": expand_seconds, "agree": agree}, sys.stdout)


if __name__ == "__main__":
    main()
