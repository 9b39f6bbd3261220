"""SymPy's side of sequence_bench: the same windows and closed forms.

Answers one JSON line per line asked (the benchmark starts it with the
argument "--interleaved", as it does the other session scripts; it has no
other mode). First
  {"windows": [{"kind", "first", "rule", "seeds"}], "rows": r,
   "proofs": [{"method", "first", "equation", "initial", "candidate"}], "rounds": k}
answered
  {"ground": "gmpy" or "python",
   "windows": {"seconds", "done", "lastSums"},
   "proofs": {"seconds", "done"}}
with the closed forms kept; then {"after": [j, ...]} (places drawn by the
benchmark after the first answer) answered {"each": [[value, ...] or null,
...]}.
Windows: r rows of each sequence with exact Rationals (term, difference,
running sum), k rounds. Proofs: rsolve for a recurrence (initial values as
"index:value" pairs) or summation of the rule, and the closed form
simplified, once each (SymPy's solving is slow enough that one round is a
fair measure); "each" gives the simplified form's exact values ("p/q") j
places after the first index (a sum: of j terms), for the benchmark to
compare with the sequence's own, or null when it reaches no closed form.
SymPy is not asked whether its form is the candidate. Under
bench/instructions.sh, "instructions" in "windows" and in "proofs" counts
the same timed work (null when not counting).
"""
import time

import sympy as sp
from peer_timing import border, last_call, serve
from sympy.external.gmpy import GROUND_TYPES

n, m = sp.symbols("n m", integer=True)
a = sp.Function("a")
earlier = sp.symbols("a1:9")


def window(sequence, rows):
    first = sequence["first"]
    rule = sp.sympify(sequence["rule"], locals={"n": n, **{f"a{i + 1}": earlier[i] for i in range(8)}})
    terms = []
    if sequence["kind"] == "explicit":
        for i in range(first, first + rows):
            terms.append(rule.subs(n, i))
    else:
        terms = [sp.Rational(s) for s in sequence["seeds"]]
        while len(terms) < rows:
            i = first + len(terms)
            values = {n: i}
            for k in range(1, len(sequence["seeds"]) + 1):
                values[earlier[k - 1]] = terms[-k]
            terms.append(rule.subs(values))
    sums, total, differences = [], sp.Integer(0), []
    for j, t in enumerate(terms):
        total += t
        sums.append(total)
        differences.append(None if j == 0 else t - terms[j - 1])
    return terms, differences, sums


def prove(claim):
    """The simplified closed form, and the variable of its index (None when
    SymPy reaches none)."""
    if claim["method"] == "rsolve":
        equation = sp.sympify(claim["equation"], locals={"a": a, "n": n})
        initial = {}
        for pair in claim["initial"].split(","):
            index, value = pair.split(":")
            initial[a(int(index))] = sp.Rational(value)
        closed = sp.rsolve(equation, a(n), initial)
        return (None if closed is None else sp.simplify(closed)), n
    rule = sp.sympify(claim["equation"], locals={"n": n})
    first = claim["first"]
    total = sp.summation(rule, (n, first, first + m - 1))
    return sp.simplify(total), m


def values(claim, form, variable, after):
    """The closed form's exact values j places after the first index (a sum's
    of j terms), after the timing."""
    if form is None:
        return None
    places = [claim["first"] + j for j in after] if variable == n else after
    out = []
    for place in places:
        value = sp.nsimplify(form.subs(variable, place))
        out.append(str(value.p) if value.is_Rational and value.q == 1 else
                   f"{value.p}/{value.q}" if value.is_Rational else str(value))
    return out


def main():
    kept = []

    def answer(question):
        if "after" in question:
            return {"each": [values(claim, form, variable, question["after"]) for claim, (form, variable) in kept]}
        rows, rounds = question["rows"], question["rounds"]
        border()
        start = time.perf_counter()
        for _ in range(rounds):
            results = [window(sequence, rows) for sequence in question["windows"]]
        window_seconds = time.perf_counter() - start
        border()
        window_instructions = last_call()
        last_sums = []
        for terms, _, sums in results:
            last = sums[-1]
            last_sums.append(str(last.p) if last.q == 1 else f"{last.p}/{last.q}")
        border()
        start = time.perf_counter()
        forms = [prove(claim) for claim in question["proofs"]]
        proof_seconds = time.perf_counter() - start
        border()
        proof_instructions = last_call()
        kept[:] = list(zip(question["proofs"], forms))
        return {"ground": GROUND_TYPES,
                "windows": {"seconds": window_seconds, "done": rounds * len(question["windows"]),
                            "lastSums": last_sums, "instructions": window_instructions},
                "proofs": {"seconds": proof_seconds, "done": len(question["proofs"]),
                           "instructions": proof_instructions}}

    serve(answer)


if __name__ == "__main__":
    main()
