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

With the argument "--interleaved" the script answers one JSON line per line
asked instead, so that the benchmark can time both sides round by round under
the same load: first {"depth": d, "uses": [k...]}, answered {"ground": ...};
then {"round": true} for each round it wants, answered {"seconds", "value"},
the outcome kept; and {"points": ["p/q", ...]} (drawn by the benchmark after
the round was answered), answered {"values"}: the kept outcome with x given
each point, as exact numbers, for the benchmark to compare with its own
line's values.
"""
import json
import sys
import time

import sympy as sp
from sympy.external.gmpy import GROUND_TYPES

from peer_timing import serve

def chain(depth):
    x = sp.Symbol("x")
    d = sp.symbols(f"d1:{depth + 1}")
    return d, [x + 2] + [d[k - 2] + k for k in range(2, depth + 1)]


def one_round(d, definitions, uses):
    """The simplified line and the seconds it took, from an empty cache."""
    sp.core.cache.clear_cache()
    start = time.perf_counter()
    line = sp.Add(*[d[k - 1] for k in uses])
    for k in range(len(definitions), 0, -1):
        line = line.subs(d[k - 1], definitions[k - 1])
    value = sp.simplify(line)
    return value, time.perf_counter() - start


def interleaved():
    state = {}

    def answer(question):
        if "depth" in question:
            state["d"], state["definitions"] = chain(question["depth"])
            state["uses"] = question["uses"]
            return {"ground": GROUND_TYPES}
        if "points" in question:
            x = sp.Symbol("x")
            return {"values": [str(state["value"].subs(x, sp.Rational(point))) for point in question["points"]]}
        value, seconds = one_round(state["d"], state["definitions"], state["uses"])
        state["value"] = value
        return {"seconds": seconds, "value": str(value)}

    serve(answer)


def main():
    if sys.argv[1:] == ["--interleaved"]:
        interleaved()
        return
    data = json.load(sys.stdin)
    d, definitions = chain(data["depth"])
    value = None
    seconds = 0.0
    for _ in range(data["rounds"]):
        value, spent = one_round(d, definitions, data["uses"])
        seconds += spent
    json.dump({"ground": GROUND_TYPES, "seconds": seconds, "done": data["rounds"], "value": str(value)}, sys.stdout)


if __name__ == "__main__":
    main()
