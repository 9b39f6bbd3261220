"""SymPy's side of check_conclusion_bench: a premise and a concluded line, equivalent or not.

Reads one JSON object from standard input:
  {"pairs": [["equation" | "expression", "left1", "right1", "left2", "right2"], ...],
   "points": ["p/q", ...]}
(SymPy expressions in the letter x; the right sides of expressions are "0") and
writes one JSON object:
  {"ground": "gmpy" or "python", "each": [seconds, ...], "products": [product, ...]}
Equations are decided by solveset over the reals (the two solution sets
compared, a Complement where they are written differently), expressions by
expanding their difference. Each pair is timed alone, best of three; input is
parsed before the clock runs. What the timed work made is written after the
timing, for the benchmark to check: an equation's product is {"sets": [set1,
set2]}, the two solution sets as bench/sympy_sets.py writes them (None for a
set that is not explicit); an expression's is {"values": ["p/q", ...]}, the
expanded difference at each point. SymPy's own verdict is never written.

With the argument "--interleaved" the script answers one JSON line per line
asked instead, so that the benchmark can time both sides pair by pair under
the same load: first {"pairs": [...]} as above, answered {"ground": ...};
then {"pair": i} for each pair it wants, answered {"seconds": ...} with an
equation's "sets"; an expression pair's expanded difference is kept, and
{"points": ["p/q", ...]} (drawn by the benchmark after the pair was
answered) is answered {"values": [...]}, the kept difference at each point.
"""
import json
import sys

import sympy
from sympy.external.gmpy import GROUND_TYPES

from peer_timing import best_of, serve
from sympy_sets import written


def decider(data):
    """The pairs read, the function doing one pair's work, and the function
    writing what that work made."""
    x = sympy.Symbol("x", real=True)
    names = {"x": x}
    pairs = [(p[0],) + tuple(sympy.sympify(t, locals=names) for t in p[1:]) for p in data["pairs"]]
    points = [sympy.Rational(point) for point in data.get("points", [])]
    explicit = (sympy.FiniteSet, sympy.EmptySet.__class__, sympy.Interval, sympy.Union, sympy.Complement)

    def work(kind, l1, r1, l2, r2):
        if kind == "expression":
            return sympy.expand(l1 - l2)
        s1 = sympy.solveset(sympy.Eq(l1, r1), x, domain=sympy.S.Reals)
        s2 = sympy.solveset(sympy.Eq(l2, r2), x, domain=sympy.S.Reals)
        if isinstance(s1, explicit) and isinstance(s2, explicit) and s1 != s2:
            # Sets written differently may still be equal: compared as the
            # verdict needs, timed as before; the sets are the product.
            sympy.Union(sympy.Complement(s1, s2), sympy.Complement(s2, s1))
        return s1, s2

    def product(kind, made):
        if kind == "expression":
            return {"values": [str(made.subs(x, point)) for point in points]}
        return {"sets": [written(made[0]), written(made[1])]}

    return pairs, work, product


def interleaved():
    state = {}

    def answer(question):
        if "pairs" in question:
            state["pairs"], state["work"], state["product"] = decider(question)
            return {"ground": GROUND_TYPES}
        if "points" in question:
            x = sympy.Symbol("x", real=True)
            return {"values": [str(state["made"].subs(x, sympy.Rational(point))) for point in question["points"]]}
        pair = state["pairs"][question["pair"]]
        made, seconds = best_of(lambda: state["work"](*pair))
        if pair[0] == "expression":
            state["made"] = made
            return {"seconds": seconds}
        return dict(state["product"](pair[0], made), seconds=seconds)

    serve(answer)


def main():
    if sys.argv[1:] == ["--interleaved"]:
        interleaved()
        return
    pairs, work, product = decider(json.load(sys.stdin))
    products = []
    each = []
    for pair in pairs:
        made, seconds = best_of(lambda: work(*pair))
        products.append(product(pair[0], made))
        each.append(seconds)
    json.dump({"ground": GROUND_TYPES, "each": each, "products": products}, sys.stdout)


if __name__ == "__main__":
    main()
