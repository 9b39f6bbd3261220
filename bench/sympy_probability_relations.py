"""SymPy's side of probability_relations_bench: relations between two events
and conditioned expectations of the same generated finite models, answered
by sympy.stats.

Run with --interleaved: reads one JSON line {"case": description} per model
(the description of tests/core/probability/families.hpp, enumerated by
sympy_probability.rows) and answers one line
  {"ground": ..., "seconds": s, "intersection": "p/q", "leftGivenRight": "p/q" or null,
   "left": "p/q", "right": "p/q", "gap": "p/q", "means": ["p/q" or null, ...]}
for the model's first two events A and B and each variable X: P(A and B),
P(A | B), P(A), P(B), the independence test's simplified P(A and B) - P(A) P(B),
and E(X | A). `seconds` times the first call for the model after clearing
SymPy's cache. The test's verdict is not written: the benchmark holds each
value to the engine's and draws independence from the gap itself.
"""
import json
import os
import sys
import time

import sympy as sp
from sympy import Rational
from sympy.external.gmpy import GROUND_TYPES
from sympy.stats import E, FiniteRV, P

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sympy_probability import rows, text  # noqa: E402


def answer(d):
    listed = rows(d)
    total = sum(Rational(w) for w, _, _ in listed)
    density = {i: Rational(w) / total for i, (w, _, _) in enumerate(listed) if w != 0}
    outcome = FiniteRV("O", density)

    def event(j):
        held = [i for i in density if listed[i][1][j]]
        return sp.Or(*[sp.Eq(outcome, i) for i in held]) if held else sp.false

    a, b = event(0), event(1)
    both = P(sp.And(a, b)) if a is not sp.false and b is not sp.false else Rational(0)
    pa = P(a) if a is not sp.false else Rational(0)
    pb = P(b) if b is not sp.false else Rational(0)
    reply = {"intersection": text(both), "leftGivenRight": text(P(a, b)) if pb != 0 else None,
             "left": text(pa), "right": text(pb), "gap": text(sp.simplify(both - pa * pb)), "means": []}
    for v in range(len(listed[0][2])):
        if pa == 0:
            reply["means"].append(None)
            continue
        x = sp.Piecewise(*[(listed[i][2][v], sp.Eq(outcome, i)) for i in density])
        reply["means"].append(text(E(x, a)))
    return reply


def interleaved():
    for line in sys.stdin:
        question = json.loads(line)
        sp.core.cache.clear_cache()
        start = time.perf_counter()
        try:
            reply = answer(question["case"])
        except Exception as error:  # a model SymPy cannot answer
            reply = {"error": str(error)}
        reply["seconds"] = time.perf_counter() - start
        reply["ground"] = GROUND_TYPES
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    interleaved()
