"""SymPy's side of probability_bench: the same finite models, answered by sympy.stats.

Run with --interleaved: reads one JSON line per model and answers one line.
A question line is {"case": description}, the compact description of one
generated model (tests/core/probability/families.hpp): its family and
parameters. The script enumerates the model's outcomes itself (itertools),
builds a FiniteRV over outcome indices for the events and one FiniteRV per
random variable, and answers
  {"ground": "gmpy" or "python", "seconds": s, "instructions": n or null,
   "events": ["p/q", ...], "means": [...], "variances": [...]}
where `seconds` times the first call for this model after
sympy.core.cache.clear_cache(), the outcomes' enumeration from the
description included (as the engine's side includes reading its model), and
`instructions` counts that call's instructions under bench/instructions.sh
(null otherwise). A model SymPy cannot answer gets
{"error": text} instead.
"""
import itertools
import json
import sys
import time

import sympy as sp
from sympy import Rational
from sympy.external.gmpy import GROUND_TYPES
from sympy.stats import E, FiniteRV, P, variance

from peer_timing import border, last_call


def draws(n, k, ordered, repetition):
    members = range(n)
    if ordered:
        found = itertools.product(members, repeat=k) if repetition else itertools.permutations(members, k)
    else:
        found = (itertools.combinations_with_replacement(members, k) if repetition
                 else itertools.combinations(members, k))
    return [list(s) for s in found]


def rows(d):
    """(weight, [event holds], [variable values]) for every outcome."""
    family = d["family"]
    out = []
    if family == "atoms":
        values = [Rational(v) for v in d["values"]]
        t = Rational(d["threshold"])
        subset = set(d["subset"])
        for j, w in enumerate(d["weights"]):
            high, listed = values[j] >= t, j in subset
            out.append((w, [high, listed, high or listed, high and not listed], [values[j]]))
    elif family == "coins":
        k, a, b, t = d["k"], d["a"], d["b"], d["threshold"]
        for s in draws(2, k, True, True):
            heads = s.count(0)
            weight = a ** heads * b ** (k - heads)
            many, first = heads >= t, s[0] == 0
            out.append((weight, [many, first, many and not first],
                        [Rational(heads), heads - Rational(k - heads, 2)]))
    elif family == "urn":
        n, k, ordered, t, values = d["n"], d["k"], d["ordered"], d["threshold"], d["values"]
        for s in draws(n, k, ordered, d["repetition"]):
            total = sum(values[m] for m in s)
            one = s.count(0) == 1
            third = s[0] == 1 if ordered else not one
            out.append((1, [one, total > t, third], [Rational(total), Rational(s.count(1))]))
    elif family == "dice":
        m, wx, wy, t = d["m"], d["wx"], d["wy"], d["threshold"]
        for x in range(m):
            for y in range(m):
                top = y == m - 1
                high_top = x + 1 >= t and top
                out.append((wx[x] * wy[y], [x == 0, top, high_top, not high_top], [Rational(x + 1), Rational(y + 1)]))
    elif family == "filtered":
        n, k = d["n"], d["k"]
        for s in draws(n, k, True, True):
            if s.count(0) > 1:
                continue
            last, one = s[k - 1] == 2, s.count(1) == 1
            out.append((1, [last, one, last or one], [Rational(s.count(1))]))
    elif family == "union":
        for _ in range(2):
            out.append((1, [True, False, True], [Rational(1)]))
        for f in range(d["m"]):
            out.append((1, [False, f == 0, f == 0], [Rational(0)]))
    return out


def text(value):
    # P, E and variance answer exact Rationals on these models already: a
    # value is simplified only when it is not one.
    if not value.is_Rational:
        value = sp.nsimplify(value)
    p, q = sp.fraction(value)
    return str(p) if q == 1 else "%s/%s" % (p, q)


def answer(d):
    listed = rows(d)
    total = sum(Rational(w) for w, _, _ in listed)
    masses = [Rational(w) / total for w, _, _ in listed]
    density = {i: m for i, m in enumerate(masses) if m != 0}
    outcome = FiniteRV("O", density)
    events = []
    for j in range(len(listed[0][1])):
        held = [i for i in density if listed[i][1][j]]
        events.append(text(P(sp.Or(*[sp.Eq(outcome, i) for i in held]))) if held else "0")
    means, variances = [], []
    for v in range(len(listed[0][2])):
        law = {}
        for i, m in density.items():
            law[listed[i][2][v]] = law.get(listed[i][2][v], 0) + m
        x = FiniteRV("X%d" % v, law)
        means.append(text(E(x)))
        variances.append(text(variance(x)))
    return {"events": events, "means": means, "variances": variances}


def interleaved():
    for line in sys.stdin:
        question = json.loads(line)
        sp.core.cache.clear_cache()
        border()
        start = time.perf_counter()
        try:
            reply = answer(question["case"])
        except Exception as error:  # a model SymPy cannot answer
            reply = {"error": str(error)}
        reply["seconds"] = time.perf_counter() - start
        border()
        reply["instructions"] = last_call()
        reply["ground"] = GROUND_TYPES
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    interleaved()
