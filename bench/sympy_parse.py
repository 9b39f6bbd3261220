"""SymPy's side of function_parser_bench: the same function texts parsed.

Reads one JSON object from standard input:
  {"texts": ["2*sin(x - pi/3) + 1", ...], "rounds": n}
and writes one JSON object:
  {"ground": "gmpy" or "python", "seconds": s, "parsed": k, "failed": [index, ...],
   "points": [x, ...], "values": [[value or null, ...], ...]}
where s is the time of n rounds over every text with sympy.parse_expr (the
standard transformations, "^" as a power and implicit multiplication, as a
learner's notation needs), and k the texts parsed in all. "values" holds, for
each text, what SymPy's reading of it is worth at each of the points (null
where it has no real value, and for a text it could not read), worked out
after the timing: the one form in which the benchmark sets SymPy's reading
beside the engine's.
"""
import json
import sys
import time

import sympy

from sympy.external.gmpy import GROUND_TYPES
from sympy.parsing.sympy_parser import (convert_xor, implicit_multiplication_application, parse_expr,
                                        standard_transformations)


# Where both readings are evaluated: away from the texts' poles and the ends
# of their domains.
POINTS = ["7/10", "13/10", "29/10", "51/10"]


def main():
    data = json.load(sys.stdin)
    texts = data["texts"]
    rounds = data["rounds"]
    transformations = standard_transformations + (convert_xor, implicit_multiplication_application)
    failed = []
    for i, text in enumerate(texts):
        try:
            parse_expr(text, transformations=transformations)
        except Exception:  # a text SymPy cannot read is left out of the timing
            failed.append(i)
    kept = [t for i, t in enumerate(texts) if i not in failed]
    start = time.perf_counter()
    for _ in range(rounds):
        for text in kept:
            parse_expr(text, transformations=transformations)
    seconds = time.perf_counter() - start
    x = sympy.Symbol("x")
    values = []
    for i, text in enumerate(texts):
        read = None if i in failed else parse_expr(text, transformations=transformations)
        row = []
        for point in POINTS:
            value = None if read is None else complex(read.subs(x, sympy.Rational(point)).evalf(30))
            row.append(value.real if value is not None and abs(value.imag) < 1e-12 else None)
        values.append(row)
    json.dump({"ground": GROUND_TYPES, "seconds": seconds, "parsed": rounds * len(kept), "failed": failed,
               "points": POINTS, "values": values}, sys.stdout)


if __name__ == "__main__":
    main()
