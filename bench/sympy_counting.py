"""SymPy's side of counting_bench: the same counts, unrankings and pages.

Reads one JSON object from standard input:
  {"counts": [[kind, n, k, [multiplicities]], ...], "permutations": [[size, rank], ...],
   "pages": [[n, k, ordered, repetition, rows], ...], "rounds": r}
and writes one JSON object:
  {"ground": "gmpy" or "python", "counts": s1, "unranks": s2, "pages": s3}
the seconds of r rounds of each list:
  counts        nP / nC (with replacement for multisets), n**k, and the
                multinomial as nP of the multiset taken whole
  permutations  Permutation.unrank_lex(size, rank): the permutation at a rank
  pages         the first `rows` outcomes of a draw, by variations / subsets
                (itertools order, the engine's rank order) materialised as lists
"""
import itertools
import json
import sys
import time

import sympy
from sympy.combinatorics import Permutation
from sympy.external.gmpy import GROUND_TYPES
from sympy.functions.combinatorial.numbers import nC, nP
from sympy.utilities.iterables import subsets, variations


def count(kind, n, k, multiplicities):
    if kind == "power":
        return sympy.Integer(n) ** k
    if kind == "fallingProduct":
        return nP(n, k)
    if kind == "binomial":
        return nC(n, k)
    if kind == "multisetSelection":
        return nC(n, k, replacement=True)
    multiset = [t for t, m in enumerate(multiplicities) for _ in range(m)]
    return nP(multiset, len(multiset))


def page(n, k, ordered, repetition, rows):
    members = list(range(n))
    if ordered:
        outcomes = variations(members, k, repetition)
    else:
        outcomes = subsets(members, k, repetition)
    return [list(o) for o in itertools.islice(outcomes, rows)]


def timed(rounds, work):
    start = time.perf_counter()
    for _ in range(rounds):
        work()
    return time.perf_counter() - start


def main():
    data = json.load(sys.stdin)
    rounds = data["rounds"]
    counts = data["counts"]
    permutations = data["permutations"]
    pages = data["pages"]
    # Each list once outside the timing, so that caches are warm for both sides.
    for c in counts:
        count(*c)
    out = {
        "ground": GROUND_TYPES,
        "counts": timed(rounds, lambda: [count(*c) for c in counts]),
        "unranks": timed(rounds, lambda: [Permutation.unrank_lex(size, rank) for size, rank in permutations]),
        "pages": timed(rounds, lambda: [page(*p) for p in pages]),
    }
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
