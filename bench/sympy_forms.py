"""SymPy's side of forms_bench: steps checked by the forms of their lines.

Reads one JSON object from standard input:
  {"steps": [{"relation": "on" | "through", "line": [left, right], "point": [p, q]}
            | {"relation": "implies", "system": [[l1, r1], [l2, r2]], "line": [left, right]}
            | {"relation": "graph", "premise": [left, right], "line": [left, right]}, ...]}
(SymPy expressions in the letters x and y) and writes one JSON object:
  {"ground": "gmpy" or "python", "each": [seconds, ...],
   "answers": ["same" | "differs" | "undecided", ...]}
"on" and "through" substitute the point into the line; "implies" solves the
system with linsolve and substitutes its one solution ("undecided" unless
there is exactly one); "graph" solves both equations for y and compares the
expanded solutions ("undecided" unless each has exactly one). Each step is
timed alone, best of three; input is parsed before the clock runs.
"""
import json
import sys

import sympy
from sympy.external.gmpy import GROUND_TYPES

from peer_timing import best_of


def main():
    data = json.load(sys.stdin)
    x, y = sympy.symbols("x y")
    names = {"x": x, "y": y}

    def read(pair):
        return sympy.sympify(pair[0], locals=names) - sympy.sympify(pair[1], locals=names)

    steps = []
    for step in data["steps"]:
        parsed = {"relation": step["relation"], "line": read(step["line"])}
        if "point" in step:
            parsed["point"] = {x: sympy.Integer(step["point"][0]), y: sympy.Integer(step["point"][1])}
        if "system" in step:
            parsed["system"] = [read(e) for e in step["system"]]
        if "premise" in step:
            parsed["premise"] = read(step["premise"])
        steps.append(parsed)

    def holds(expr, at):
        return "same" if sympy.simplify(expr.subs(at)) == 0 else "differs"

    def decide(step):
        relation = step["relation"]
        if relation in ("on", "through"):
            return holds(step["line"], step["point"])
        if relation == "implies":
            solutions = list(sympy.linsolve(step["system"], x, y))
            if len(solutions) != 1 or not all(v.is_number for v in solutions[0]):
                return "undecided"
            return holds(step["line"], {x: solutions[0][0], y: solutions[0][1]})
        first = sympy.solve(step["premise"], y)
        second = sympy.solve(step["line"], y)
        if len(first) != 1 or len(second) != 1:
            return "undecided"
        return "same" if sympy.expand(first[0] - second[0]) == 0 else "differs"

    answers = []
    each = []
    for step in steps:
        answer, seconds = best_of(lambda: decide(step))
        answers.append(answer)
        each.append(seconds)
    json.dump({"ground": GROUND_TYPES, "each": each, "answers": answers}, sys.stdout)


if __name__ == "__main__":
    main()
