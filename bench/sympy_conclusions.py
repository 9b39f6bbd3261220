"""SymPy's side of check_conclusion_bench: a premise and a concluded line, equivalent or not.

Reads one JSON object from standard input:
  {"pairs": [["equation" | "expression", "left1", "right1", "left2", "right2"], ...]}
(SymPy expressions in the letter x; the right sides of expressions are "0") and
writes one JSON object:
  {"ground": "gmpy" or "python", "each": [seconds, ...],
   "answers": ["same" | "differs" | "undecided", ...]}
Equations are decided by solveset over the reals (the two solution sets equal
or not; "undecided" when either set is not explicit), expressions by expanding
their difference. Each pair is timed alone, best of three; input is parsed
before the clock runs.

With the argument "--interleaved" the script answers one JSON line per line
asked instead, so that the benchmark can time both sides pair by pair under
the same load: first {"pairs": [...]} as above, answered {"ground": ...}; then
{"pair": i} for each pair it wants, answered {"answer": ..., "seconds": ...}.
"""
import json
import sys

import sympy
from sympy.external.gmpy import GROUND_TYPES

from peer_timing import best_of, serve


def decider(data):
    """The pairs read, and the function deciding one of them."""
    x = sympy.Symbol("x", real=True)
    names = {"x": x}
    pairs = [(p[0],) + tuple(sympy.sympify(t, locals=names) for t in p[1:]) for p in data["pairs"]]
    explicit = (sympy.FiniteSet, sympy.EmptySet.__class__, sympy.Interval, sympy.Union, sympy.Complement)

    def decide(kind, l1, r1, l2, r2):
        if kind == "expression":
            return "same" if sympy.expand(l1 - l2) == 0 else "differs"
        s1 = sympy.solveset(sympy.Eq(l1, r1), x, domain=sympy.S.Reals)
        s2 = sympy.solveset(sympy.Eq(l2, r2), x, domain=sympy.S.Reals)
        if not isinstance(s1, explicit) or not isinstance(s2, explicit):
            return "undecided"
        if s1 == s2:
            return "same"
        difference = sympy.Union(sympy.Complement(s1, s2), sympy.Complement(s2, s1))
        return "same" if difference == sympy.S.EmptySet else "differs"

    return pairs, decide


def interleaved():
    state = {}

    def answer(question):
        if "pairs" in question:
            state["pairs"], state["decide"] = decider(question)
            return {"ground": GROUND_TYPES}
        pair = state["pairs"][question["pair"]]
        answer, seconds = best_of(lambda: state["decide"](*pair))
        return {"answer": answer, "seconds": seconds}

    serve(answer)


def main():
    if sys.argv[1:] == ["--interleaved"]:
        interleaved()
        return
    pairs, decide = decider(json.load(sys.stdin))
    answers = []
    each = []
    for pair in pairs:
        answer, seconds = best_of(lambda: decide(*pair))
        answers.append(answer)
        each.append(seconds)
    json.dump({"ground": GROUND_TYPES, "each": each, "answers": answers}, sys.stdout)


if __name__ == "__main__":
    main()
