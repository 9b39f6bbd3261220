"""SymPy's side of function_analysis_bench: exact ranges and level roots.

Reads one JSON object from standard input:
  {"functions": [{"body": "3*sin(2*x)+1", "domain": "R", "level": "5/2",
                  "window": "[-2*pi,2*pi]"}, ...], "rounds": n}
(bodies and levels in SymPy's own syntax, domains and windows in the
engine's typed syntax: "R", or intervals such as "[0,inf)" joined by ";")
and writes one JSON object:
  {"ground": "gmpy" or "python", "rounds": n, "range_times": [s, ...],
   "roots_times": [s, ...], "ranges": [...], "range_pieces": [...],
   "roots": [[...], ...]}
where range_times holds, for each function, the median seconds of n cold
calls of function_range(f, x, domain) (SymPy's cache cleared before each) and
roots_times the same of solveset(Eq(f, level), x, domain ∩ window), the
functions and sets built once beforehand; "ranges" and "roots" are SymPy's answers (as
text, roots as floating values, or as text when SymPy's set is not a list).
"range_pieces" writes each range in the benchmark's one form, the engine's
too: its intervals as [lower, upper, lower closed, upper closed], the ends as
floating values (null for an infinite one), or the text alone when SymPy's
range is not a union of intervals.
"""
import json
import statistics
import sys
import time

import sympy
from sympy import Eq, Intersection, Interval, S, Union, solveset
from sympy.calculus.util import function_range
from sympy.core.cache import clear_cache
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


def pieces(found):
    """A range as the list of its intervals, each [lower, upper, lower closed,
    upper closed] with floating ends (None when infinite); its text when it
    is not a union of intervals."""
    parts = found.args if isinstance(found, Union) else (found,)
    if not all(isinstance(p, Interval) for p in parts):
        return str(found)

    def end(value):
        return None if value in (S.Infinity, S.NegativeInfinity) else float(value)

    return [[end(p.start), end(p.end), not p.left_open, not p.right_open] for p in parts]


def main():
    data = json.load(sys.stdin)
    rounds = data["rounds"]
    functions = [(read(f["body"]), typed_set(f["domain"]), read(f["level"]),
                  Intersection(typed_set(f["domain"]), typed_set(f["window"]))) for f in data["functions"]]

    # Each case cold: SymPy's cache cleared before every call, the median of
    # `rounds` calls per case.
    def cold(work):
        times = []
        for _ in range(rounds):
            clear_cache()
            start = time.perf_counter()
            work()
            times.append(time.perf_counter() - start)
        return statistics.median(times)

    range_times = [cold(lambda f=f, domain=domain: function_range(f, x, domain)) for f, domain, _, _ in functions]
    roots_times = [cold(lambda f=f, level=level, window=window: solveset(Eq(f, level), x, window))
                   for f, _, level, window in functions]

    found_ranges = [function_range(f, x, domain) for f, domain, _, _ in functions]
    ranges = [str(r) for r in found_ranges]
    roots = []
    for f, _, level, window in functions:
        found = solveset(Eq(f, level), x, window)
        roots.append(sorted(float(r) for r in found) if isinstance(found, sympy.FiniteSet) or found == S.EmptySet
                     else str(found))
    json.dump({"ground": GROUND_TYPES, "rounds": rounds, "range_times": range_times,
               "roots_times": roots_times, "ranges": ranges,
               "range_pieces": [pieces(r) for r in found_ranges], "roots": roots}, sys.stdout)


if __name__ == "__main__":
    main()
