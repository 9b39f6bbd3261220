"""SymPy's side of function_analysis_bench: exact ranges and level roots.

Reads one JSON object from standard input:
  {"functions": [{"body": "3*sin(2*x)+1", "domain": "R", "level": "5/2",
                  "window": "[-2*pi,2*pi]"}, ...], "rounds": n}
(bodies and levels in SymPy's own syntax, domains and windows in the
engine's typed syntax: "R", or intervals such as "[0,inf)" joined by ";")
and writes one JSON object:
  {"ground": "gmpy" or "python", "rounds": n, "range_seconds": s1,
   "roots_seconds": s2, "ranges": [...], "roots": [[...], ...]}
where s1 is the time of n rounds of function_range(f, x, domain) over every
function and s2 of solveset(Eq(f, level), x, domain ∩ window), the functions
and sets built once beforehand; "ranges" and "roots" are SymPy's answers (as
text, roots as floating values) for the comparison printed beside the
engine's.
"""
import json
import sys
import time

import sympy
from sympy import Eq, Intersection, Interval, S, Union, solveset
from sympy.calculus.util import function_range
from sympy.external.gmpy import GROUND_TYPES
from sympy.parsing.sympy_parser import convert_xor, parse_expr, standard_transformations

TRANSFORMATIONS = standard_transformations + (convert_xor,)
x = sympy.Symbol("x", real=True)


def read(text):
    return parse_expr(text, local_dict={"x": x, "e": sympy.E}, transformations=TRANSFORMATIONS)


def typed_set(text):
    if text == "R":
        return S.Reals
    pieces = []
    for part in text.split(";"):
        lo, hi = part[1:-1].split(",")
        lo_v = S.NegativeInfinity if lo == "-inf" else read(lo)
        hi_v = S.Infinity if hi == "inf" else read(hi)
        pieces.append(Interval(lo_v, hi_v, part[0] == "(", part[-1] == ")"))
    return Union(*pieces)


def main():
    data = json.load(sys.stdin)
    rounds = data["rounds"]
    functions = [(read(f["body"]), typed_set(f["domain"]), read(f["level"]),
                  Intersection(typed_set(f["domain"]), typed_set(f["window"]))) for f in data["functions"]]

    start = time.perf_counter()
    for _ in range(rounds):
        for f, domain, _, _ in functions:
            function_range(f, x, domain)
    range_seconds = time.perf_counter() - start

    start = time.perf_counter()
    for _ in range(rounds):
        for f, _, level, window in functions:
            solveset(Eq(f, level), x, window)
    roots_seconds = time.perf_counter() - start

    ranges = [str(function_range(f, x, domain)) for f, domain, _, _ in functions]
    roots = []
    for f, _, level, window in functions:
        found = solveset(Eq(f, level), x, window)
        roots.append(sorted(float(r) for r in found) if isinstance(found, sympy.FiniteSet) or found == S.EmptySet
                     else str(found))
    json.dump({"ground": GROUND_TYPES, "rounds": rounds, "range_seconds": range_seconds,
               "roots_seconds": roots_seconds, "ranges": ranges, "roots": roots}, sys.stdout)


if __name__ == "__main__":
    main()
