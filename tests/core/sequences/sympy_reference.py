#!/usr/bin/env python3
"""Records SymPy's answers for the terms and sums of a few sequences.

Each sequence is written twice: as the learner would type it (read by the
engine's own parser in the test) and as SymPy's recurrence or explicit rule.
Terms come from rsolve's closed form (or the explicit rule), sums from
summation(), so none of the engine's code takes part in the reference.
Run once from the repository root; the test reads only the JSON it writes:

    python3 tests/core/sequences/sympy_reference.py > tests/cases/sequences_sympy.json
"""
import json
import sys

import sympy as sp

n, m = sp.symbols("n m", integer=True)
a = sp.Function("a")
k = sp.Rational(3, 4)


def text(value):
    value = sp.nsimplify(sp.simplify(value), rational=True)
    if not value.is_Rational:
        raise ValueError(f"not an exact rational: {value}")
    return str(value.p) if value.q == 1 else f"{value.p}/{value.q}"


def exact(expr, at):
    return text(sp.expand(sp.radsimp(sp.expand(expr.subs(n, at)))))


RECURRENCES = [
    # (engine text, first, SymPy recurrence in a(n), initial values, term indices, sum windows)
    ("a_0 = 0; a_n = a_{n-1} + n^2", 0, a(n) - a(n - 1) - n**2, {a(0): 0}, [0, 1, 2, 9, 100, 1000], [(0, 11), (5, 20)]),
    ("a_0 = 0; a_{n+1} = 2a_n + 1", 0, a(n + 1) - 2 * a(n) - 1, {a(0): 0}, [0, 1, 5, 64, 200], [(0, 64), (3, 7)]),
    ("a_0 = 1; a_1 = 1; a_{n+2} = a_{n+1} + a_n", 0, a(n + 2) - a(n + 1) - a(n), {a(0): 1, a(1): 1},
     [0, 1, 2, 10, 90, 300], [(0, 30), (10, 5)]),
    ("a_0 = 2; a_n = -a_{n-1}/2 + n", 0, a(n) + a(n - 1) / 2 - n, {a(0): 2}, [0, 1, 2, 3, 17, 60], [(0, 12), (4, 9)]),
    ("a_0 = 1; a_1 = 2; a_n = 4a_{n-1} - 4a_{n-2}", 0, a(n) - 4 * a(n - 1) + 4 * a(n - 2), {a(0): 1, a(1): 2},
     [0, 1, 2, 7, 100], [(0, 40)]),
    ("a_0 = 0; a_1 = 1; a_n = 5a_{n-1} - 6a_{n-2}", 0, a(n) - 5 * a(n - 1) + 6 * a(n - 2), {a(0): 0, a(1): 1},
     [0, 1, 2, 3, 50, 150], [(0, 50), (20, 20)]),
    ("a_1 = 1; a_n = n a_{n-1}", 1, a(n) - n * a(n - 1), {a(1): 1}, [1, 2, 5, 20, 57], [(1, 20)]),
    ("a_0 = 1/3; a_n = a_{n-1}/3 + 1", 0, a(n) - a(n - 1) / 3 - 1, {a(0): sp.Rational(1, 3)}, [0, 1, 2, 12, 120],
     [(0, 15), (3, 10)]),
    ("a_3 = 5; a_{n+1} = a_n + 2n + 1", 3, a(n + 1) - a(n) - 2 * n - 1, {a(3): 5}, [3, 4, 5, 40, 2000], [(3, 30), (10, 100)]),
]

EXPLICIT = [
    # (engine text, first, rule in n, term indices, sum windows)
    ("a_n = n^3", 1, n**3, [1, 2, 3, 10, 4000], [(1, 4096), (7, 13)]),
    ("a_n = 1/(n*(n+1))", 1, 1 / (n * (n + 1)), [1, 2, 3, 99], [(1, 100), (5, 10)]),
    ("a_n = (2/3)^n", 0, sp.Rational(2, 3) ** n, [0, 1, 2, 30], [(0, 40), (2, 8)]),
    ("a_n = (-1)^n n^2", 0, (-1) ** n * n**2, [0, 1, 2, 3, 101], [(0, 101), (4, 7)]),
    ("a_n = (n^2 + 1)/(n + 2)", 0, (n**2 + 1) / (n + 2), [0, 1, 2, 3, 77], [(0, 25)]),
    ("a_n = k n + 1/2; k = 3/4", 0, k * n + sp.Rational(1, 2), [0, 1, 2, 1000], [(0, 60), (9, 3)]),
    ("a_n = (n - 1)(n - 2)(n - 3)/6 - 2^(n - 10)", 10, (n - 1) * (n - 2) * (n - 3) / 6 - 2 ** (n - 10), [10, 11, 12, 100],
     [(10, 50)]),
]


def main():
    cases = []
    for written, first, equation, initial, indices, windows in RECURRENCES:
        closed = sp.rsolve(equation, a(n), initial)
        if closed is None:
            raise ValueError(f"rsolve found no closed form for {written}")
        cases.append({
            "text": written, "kind": "recurrence", "first": first, "closedForm": str(closed),
            "terms": [{"index": i, "value": exact(closed, i)} for i in indices],
            "sums": [{"from": f, "count": c, "value": text(sum(sp.expand(sp.radsimp(sp.expand(closed.subs(n, i))))
                                                                for i in range(f, f + c)))}
                     for f, c in windows],
        })
    for written, first, rule, indices, windows in EXPLICIT:
        cases.append({
            "text": written, "kind": "explicit", "first": first, "closedForm": str(rule),
            "terms": [{"index": i, "value": exact(rule, i)} for i in indices],
            "sums": [{"from": f, "count": c, "value": text(sp.summation(rule, (n, f, f + c - 1)))} for f, c in windows],
        })
    json.dump({"generator": "tests/core/sequences/sympy_reference.py", "sympy": sp.__version__, "sequences": cases},
              sys.stdout, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
