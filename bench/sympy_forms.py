"""SymPy's side of forms_bench: steps checked by the forms of their lines.

Reads one JSON object from standard input:
  {"steps": [{"relation": "on" | "through", "line": [left, right], "point": [p, q]}
            | {"relation": "implies", "system": [[l1, r1], [l2, r2]], "line": [left, right]}
            | {"relation": "graph", "premise": [left, right], "line": [left, right]}, ...],
   "points": ["p/q", ...]}
(SymPy expressions in the letters x and y) and writes one JSON object:
  {"ground": "gmpy" or "python", "each": [seconds, ...], "products": [product, ...]}
"on" and "through" substitute the point into the line and simplify; "implies"
solves the system with linsolve and substitutes its one solution; "graph"
solves both equations for y and expands the difference of the solutions.
Each step is timed alone, best of three; input is parsed before the clock
runs. What the timed work made is written after the timing, for the
benchmark to check against its own lines (SymPy's verdict is never written):
  on, through  {"value": "p/q"}, the line's left less its right at the point
  implies      {"solution": ["p/q", "p/q"] or null, "value": "p/q" or null},
               the system's one solution (null unless there is exactly one)
               and the line's left less its right there
  graph        {"values": [[y at each point], [y at each point]] or null},
               the two equations solved for y, worth so much at each x of
               "points" (null unless each has exactly one solution)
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
    points = [sympy.Rational(point) for point in data.get("points", [])]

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

    def work(step):
        relation = step["relation"]
        if relation in ("on", "through"):
            return sympy.simplify(step["line"].subs(step["point"]))
        if relation == "implies":
            solutions = list(sympy.linsolve(step["system"], x, y))
            if len(solutions) != 1 or not all(v.is_number for v in solutions[0]):
                return None
            return solutions[0], sympy.simplify(step["line"].subs({x: solutions[0][0], y: solutions[0][1]}))
        first = sympy.solve(step["premise"], y)
        second = sympy.solve(step["line"], y)
        if len(first) != 1 or len(second) != 1:
            return None
        # The two solutions compared, as a verdict would need; the solutions
        # themselves are the product checked.
        sympy.expand(first[0] - second[0])
        return first[0], second[0]

    def product(step, made):
        relation = step["relation"]
        if relation in ("on", "through"):
            return {"value": str(made)}
        if relation == "implies":
            if made is None:
                return {"solution": None, "value": None}
            return {"solution": [str(v) for v in made[0]], "value": str(made[1])}
        if made is None:
            return {"values": None}
        return {"values": [[str(solved.subs(x, point)) for point in points] for solved in made]}

    products = []
    each = []
    for step in steps:
        made, seconds = best_of(lambda: work(step))
        products.append(product(step, made))
        each.append(seconds)
    json.dump({"ground": GROUND_TYPES, "each": each, "products": products}, sys.stdout)


if __name__ == "__main__":
    main()
