"""SymPy's side of lines_bench: pairs of equation lines compared by their solution sets.

Reads one JSON object from standard input:
  {"pairs": [["left1", "right1", "left2", "right2"], ...]}
(SymPy expressions in the letter x) and writes one JSON object:
  {"ground": "gmpy" or "python", "seconds": s, "each": [seconds, ...],
   "answers": ["same" | "differs" | "undecided", ...]}
Each pair is decided by solveset over the reals: "same" when the two solution
sets are equal, "differs" when they are not, "undecided" when either set is not
explicit (a ConditionSet or anything SymPy cannot compare). Input is parsed
before the clock runs.
"""
import json
import sys
import time

import sympy
from sympy.external.gmpy import GROUND_TYPES


def main():
    data = json.load(sys.stdin)
    x = sympy.Symbol("x", real=True)
    names = {"x": x}
    pairs = [tuple(sympy.sympify(t, locals=names) for t in p) for p in data["pairs"]]
    explicit = (sympy.FiniteSet, sympy.EmptySet.__class__, sympy.Interval, sympy.Union, sympy.Complement)
    answers = []
    each = []
    start = time.perf_counter()
    for l1, r1, l2, r2 in pairs:
        begin = time.perf_counter()
        s1 = sympy.solveset(sympy.Eq(l1, r1), x, domain=sympy.S.Reals)
        s2 = sympy.solveset(sympy.Eq(l2, r2), x, domain=sympy.S.Reals)
        if not isinstance(s1, explicit) or not isinstance(s2, explicit):
            answers.append("undecided")
            each.append(time.perf_counter() - begin)
            continue
        equal = s1 == s2
        if not equal:
            # Sets written differently may still be equal.
            difference = sympy.Union(sympy.Complement(s1, s2), sympy.Complement(s2, s1))
            equal = difference == sympy.S.EmptySet
        answers.append("same" if equal else "differs")
        each.append(time.perf_counter() - begin)
    seconds = time.perf_counter() - start
    json.dump({"ground": GROUND_TYPES, "seconds": seconds, "each": each, "answers": answers}, sys.stdout)


if __name__ == "__main__":
    main()
