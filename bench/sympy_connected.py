"""SymPy's side of connected_bench: the same shared-symbol substitution.

Reads one JSON object from standard input:
  {"depth": d, "uses": [k...], "rounds": r}
and writes one JSON object:
  {"ground": "gmpy" or "python", "seconds", "done", "value"}
The group defines d1 = x + 2 and dk = d(k-1) + k for k = 2..d; the line is the
sum of the named d's. Each round substitutes every definition into the line,
outermost first, with subs, and simplifies the outcome; "value" is the last
outcome as text. Each round starts from an empty cache, as the engine's side
computes every resolution afresh: otherwise SymPy would find the outcome of
every subs and of the simplification from the round before ("seconds" leaves
the clearing out).
"""
import json
import sys
import time

import sympy as sp
from sympy.external.gmpy import GROUND_TYPES


def main():
    data = json.load(sys.stdin)
    depth, uses, rounds = data["depth"], data["uses"], data["rounds"]
    x = sp.Symbol("x")
    d = sp.symbols(f"d1:{depth + 1}")
    definitions = [x + 2] + [d[k - 2] + k for k in range(2, depth + 1)]
    value = None
    seconds = 0.0
    for _ in range(rounds):
        sp.core.cache.clear_cache()
        start = time.perf_counter()
        line = sp.Add(*[d[k - 1] for k in uses])
        for k in range(depth, 0, -1):
            line = line.subs(d[k - 1], definitions[k - 1])
        value = sp.simplify(line)
        seconds += time.perf_counter() - start
    json.dump({"ground": GROUND_TYPES, "seconds": seconds, "done": rounds, "value": str(value)}, sys.stdout)


if __name__ == "__main__":
    main()
