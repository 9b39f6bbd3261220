"""SymPy's side of function_exact_bench: exact values and comparisons.

Reads one JSON object from standard input:
  {"values": ["2*sin(pi/6)", ...], "pairs": [["pi", "355/113"], ...], "rounds": n}
and writes one JSON object:
  {"ground": "gmpy" or "python", "rounds": n,
   "evaluate_seconds": s1, "sign_seconds": s2, "eq_seconds": s3, "signs": ["less", ...],
   "equalities": ["equal", ...], "values": [float or null, ...]}
where s1 is the time of n rounds of parse_expr over every value text (SymPy
evaluates as it builds: sin(pi/6) becomes 1/2, no nsimplify), s2 the time of n
rounds of sign(a - b) over every pair and s3 of Eq(a, b).simplify(), the pair
values built once beforehand. "signs" gives SymPy's sign answer per pair
("less", "equal", "greater", or "undecided" when sign stays unevaluated),
"equalities" what Eq(a, b).simplify() answers per pair ("equal" for true,
"different" for false, "undecided" when it stays an equation, else the text
of what it gave) and "values" each value text as SymPy evaluated it, in
floats (null when it has none), all taken after the timing for the benchmark
to compare with the engine's. Under bench/instructions.sh "evaluate_instructions",
"sign_instructions" and "eq_instructions" count the same three timed loops
(null when not counting).
"""
import json
import sys
import time

from peer_timing import border, last_call
from sympy import Eq, false, sign, true
from sympy.core.relational import Relational
from sympy.external.gmpy import GROUND_TYPES
from sympy.parsing.sympy_parser import convert_xor, parse_expr, standard_transformations

TRANSFORMATIONS = standard_transformations + (convert_xor,)


def read(text):
    return parse_expr(text, transformations=TRANSFORMATIONS)


def named(s):
    if s == 1:
        return "greater"
    if s == -1:
        return "less"
    if s == 0:
        return "equal"
    return "undecided"


def equality(answer):
    if answer is true:
        return "equal"
    if answer is false:
        return "different"
    if isinstance(answer, Relational):
        return "undecided"
    return str(answer)


def number(value):
    try:
        return float(value.evalf(30))
    except (TypeError, ValueError):
        return None


def main():
    data = json.load(sys.stdin)
    rounds = data["rounds"]
    values = data["values"]
    pairs = [(read(a), read(b)) for a, b in data["pairs"]]

    border()
    start = time.perf_counter()
    for _ in range(rounds):
        for text in values:
            read(text)
    evaluate_seconds = time.perf_counter() - start
    border()
    evaluate_instructions = last_call()

    border()
    start = time.perf_counter()
    for _ in range(rounds):
        for a, b in pairs:
            sign(a - b)
    sign_seconds = time.perf_counter() - start
    border()
    sign_instructions = last_call()

    border()
    start = time.perf_counter()
    for _ in range(rounds):
        for a, b in pairs:
            Eq(a, b).simplify()
    eq_seconds = time.perf_counter() - start
    border()
    eq_instructions = last_call()

    json.dump({"ground": GROUND_TYPES, "rounds": rounds, "evaluate_seconds": evaluate_seconds,
               "sign_seconds": sign_seconds, "eq_seconds": eq_seconds,
               "evaluate_instructions": evaluate_instructions, "sign_instructions": sign_instructions,
               "eq_instructions": eq_instructions,
               "signs": [named(sign(a - b)) for a, b in pairs],
               "equalities": [equality(Eq(a, b).simplify()) for a, b in pairs],
               "values": [number(read(text)) for text in values]}, sys.stdout)


if __name__ == "__main__":
    main()
