"""SymPy's side of lines_bench: pairs of equation lines compared by their solution sets.

Reads one JSON object from standard input:
  {"pairs": [["left1", "right1", "left2", "right2"], ...]}
(SymPy expressions in the letter x) and writes one JSON object:
  {"ground": "gmpy" or "python", "seconds": s, "each": [seconds, ...],
   "sets": [[set1, set2], ...]}
Each pair is timed deciding by solveset over the reals whether the two
solution sets are equal (a Complement where they are written differently).
"sets" holds, pair by pair, the two solution sets SymPy found, written after
the timing as bench/sympy_sets.py says (None for a set that is not explicit):
the benchmark checks each set against its line and draws the verdict from the
checked sets itself, so SymPy's own verdict is never read. Input is parsed
before the clock runs.
"""
import json
import sys
import time

import sympy
from sympy.external.gmpy import GROUND_TYPES

from sympy_sets import written


def main():
    data = json.load(sys.stdin)
    x = sympy.Symbol("x", real=True)
    names = {"x": x}
    pairs = [tuple(sympy.sympify(t, locals=names) for t in p) for p in data["pairs"]]
    explicit = (sympy.FiniteSet, sympy.EmptySet.__class__, sympy.Interval, sympy.Union, sympy.Complement)
    sets = []
    each = []
    start = time.perf_counter()
    for l1, r1, l2, r2 in pairs:
        begin = time.perf_counter()
        s1 = sympy.solveset(sympy.Eq(l1, r1), x, domain=sympy.S.Reals)
        s2 = sympy.solveset(sympy.Eq(l2, r2), x, domain=sympy.S.Reals)
        if isinstance(s1, explicit) and isinstance(s2, explicit) and s1 != s2:
            # Sets written differently may still be equal.
            sympy.Union(sympy.Complement(s1, s2), sympy.Complement(s2, s1))
        each.append(time.perf_counter() - begin)
        sets.append((s1, s2))
    seconds = time.perf_counter() - start
    json.dump({"ground": GROUND_TYPES, "seconds": seconds, "each": each,
               "sets": [[written(s1), written(s2)] for s1, s2 in sets]}, sys.stdout)


if __name__ == "__main__":
    main()
