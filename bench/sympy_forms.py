"""SymPy's side of forms_bench: steps checked by the forms of their lines.

Answers one JSON line per line asked (the benchmark starts it with the
argument "--interleaved", as it does the other session scripts; it has no
other mode). First
  {"steps": [{"relation": "on" | "through", "line": [left, right], "point": [p, q]}
            | {"relation": "implies", "system": [[l1, r1], [l2, r2]], "line": [left, right]}
            | {"relation": "graph", "premise": [left, right], "line": [left, right]}, ...]}
(SymPy expressions in the letters x and y), answered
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
  graph        {"solved": true or false}, whether each equation has exactly
               one solution for y; the two solutions are kept
Then {"points": ["p/q", ...]} (drawn by the benchmark after the steps were
answered) is answered {"values": [[[y at each point], [y at each point]] or
null, ...]}, step by step: a graph step's two kept solutions worth so much at
each x of "points" (null for the other steps and an unsolved graph).
"""

import sympy
from sympy.external.gmpy import GROUND_TYPES

from peer_timing import best_of, serve


def made_steps(data):
    """The steps of `data` each timed: the answer's "each" and "products",
    and what each step made."""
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
        return {"solved": made is not None}

    products = []
    each = []
    kept = []
    for step in steps:
        made, seconds = best_of(lambda: work(step))
        products.append(product(step, made))
        each.append(seconds)
        kept.append(made if step["relation"] == "graph" else None)
    return each, products, kept


def main():
    x = sympy.Symbol("x")
    kept = []

    def answer(question):
        if "points" in question:
            points = [sympy.Rational(point) for point in question["points"]]
            return {"values": [None if made is None else [[str(solved.subs(x, point)) for point in points]
                                                          for solved in made] for made in kept]}
        each, products, made = made_steps(question)
        kept[:] = made
        return {"ground": GROUND_TYPES, "each": each, "products": products}

    serve(answer)


if __name__ == "__main__":
    main()
