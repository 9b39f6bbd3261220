"""SymPy's side of function_parser_bench: the same function texts parsed.

Reads one JSON object from standard input:
  {"texts": ["2*sin(x - pi/3) + 1", ...], "rounds": n}
and writes one JSON object:
  {"ground": "gmpy" or "python", "seconds": s, "parsed": k, "failed": [index, ...]}
where s is the time of n rounds over every text with sympy.parse_expr (the
standard transformations, "^" as a power and implicit multiplication, as a
learner's notation needs), and k the texts parsed in all.
"""
import json
import sys
import time

from sympy.external.gmpy import GROUND_TYPES
from sympy.parsing.sympy_parser import (convert_xor, implicit_multiplication_application, parse_expr,
                                        standard_transformations)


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
    json.dump({"ground": GROUND_TYPES, "seconds": seconds, "parsed": rounds * len(kept), "failed": failed},
              sys.stdout)


if __name__ == "__main__":
    main()
