"""Writes tests/cases/function_natural_domains.json: school functions with the
set of real inputs on which SymPy finds them defined and continuous.

Run once from the repository root when the list changes:
    python3 tests/core/functions/natural_domains.py
It needs SymPy (written with 1.14). The C++ test reads the file and never
runs Python.

Each row is [notation, domain]: the function in the engine's typed notation
(input x), and SymPy's continuous_domain over the reals in the engine's typed
domain syntax (intervals joined by ";", ends such as "-inf" or "sqrt(2)").
Every function listed is one whose natural domain the engine decides, so a
row the engine leaves undecided is a fault too.
"""
import json
import os

import sympy
from sympy import Interval, Union, S

FUNCTIONS = [
    "3x-2",
    "x^2-4x+1",
    "1/x",
    "1/(x-2)",
    "1/(x^2-4)",
    "1/(x^2+1)",
    "1/(x^2-2x+1)",
    "(x+1)/(x-1)",
    "1/(2x^2-x-1)",
    "1/(x^2-2)",
    "sqrt(x)",
    "sqrt(x-3)",
    "sqrt(2x+4)",
    "sqrt(3-x)",
    "log(x)",
    "log(x-1)",
    "log(2-x)",
    "log(3x+6)",
    "asin(x)",
    "acos(x/2)",
    "asin(2x-1)",
    "sqrt(x)*log(x)",
    "1/x+sqrt(x+1)",
    "log(x)/x",
    "exp(x)",
    "2^x",
    "abs(x-1)",
    "sin(x)+cos(x)",
    "atan(x)",
    "sqrt(x^2)",
    "sqrt(x+2)/(x-1)",
    "log(5-x)+sqrt(x)",
]

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "cases", "function_natural_domains.json")
x = sympy.Symbol("x", real=True)


def sympy_form(text):
    import re

    t = text.replace("^", "**")
    t = re.sub(r"(\d)([a-z(])", r"\1*\2", t)
    return sympy.sympify(t, locals={"x": x, "log": sympy.log, "abs": sympy.Abs})


def value(v):
    if v == S.Infinity:
        return "inf"
    if v == S.NegativeInfinity:
        return "-inf"
    return str(v).replace("**", "^").replace(" ", "")


def typed(domain):
    if domain == S.Reals:
        return "R"
    if domain == S.EmptySet:
        return "empty"
    parts = domain.args if isinstance(domain, Union) else (domain,)
    out = []
    for p in parts:
        if not isinstance(p, Interval):
            raise SystemExit(f"no typed form for {domain}")
        out.append(("(" if p.left_open else "[") + value(p.start) + "," + value(p.end) + (")" if p.right_open else "]"))
    return ";".join(out)


def main():
    from sympy.calculus.util import continuous_domain

    rows = [[f, typed(continuous_domain(sympy_form(f), x, S.Reals))] for f in FUNCTIONS]
    with open(OUT, "w", encoding="utf-8") as out:
        out.write("[\n" + ",\n".join(json.dumps(r, ensure_ascii=False) for r in rows) + "\n]\n")


if __name__ == "__main__":
    main()
