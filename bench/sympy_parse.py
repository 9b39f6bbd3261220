"""SymPy's side of function_parser_bench: the same function texts parsed.

Answers one JSON line per line asked (the benchmark starts it with the
argument "--interleaved", as it does the other session scripts; it has no
other mode). First
  {"texts": ["2*sin(x - pi/3) + 1", ...], "rounds": n}
answered
  {"ground": "gmpy" or "python", "seconds": s, "parsed": k, "failed": [index, ...]}
where s is the time of n rounds over every text with sympy.parse_expr (the
standard transformations, "^" as a power and implicit multiplication, as a
learner's notation needs), and k the texts parsed in all; its readings are
kept. Then {"points": ["p/q", ...]} (drawn by the benchmark after the texts
were answered) is answered {"values": [[value or null, ...], ...]}: for each
text, what SymPy's reading of it is worth at each of the points (null where
it has no real value, and for a text it could not read), the one form in
which the benchmark sets SymPy's reading beside the engine's.
"""
import time

import sympy

from sympy.external.gmpy import GROUND_TYPES

from peer_timing import serve
from sympy.parsing.sympy_parser import (convert_xor, implicit_multiplication_application, parse_expr,
                                        standard_transformations)


def main():
    transformations = standard_transformations + (convert_xor, implicit_multiplication_application)
    x = sympy.Symbol("x")
    reads = []

    def answer(question):
        if "points" in question:
            values = []
            for read in reads:
                row = []
                for point in question["points"]:
                    value = None if read is None else complex(read.subs(x, sympy.Rational(point)).evalf(30))
                    row.append(value.real if value is not None and abs(value.imag) < 1e-12 else None)
                values.append(row)
            return {"values": values}
        texts = question["texts"]
        rounds = question["rounds"]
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
        reads[:] = [None if i in failed else parse_expr(text, transformations=transformations)
                    for i, text in enumerate(texts)]
        return {"ground": GROUND_TYPES, "seconds": seconds, "parsed": rounds * len(kept), "failed": failed}

    serve(answer)


if __name__ == "__main__":
    main()
