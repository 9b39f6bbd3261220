"""SymPy's side of counting_bench: the same counts, unrankings and pages, each
case timed cold.

Reads one JSON object from standard input:
  {"counts": [[kind, n, k, [multiplicities]], ...], "permutations": [[size, rank], ...],
   "pages": [[n, k, ordered, repetition, rows, offset], ...], "repeats": r}
and writes one JSON object:
  {"ground": "gmpy" or "python", "counts": [s, ...], "unranks": [s, ...], "pages": [s or null, ...],
   "count_answers": ["decimal", ...], "unrank_answers": [[index, ...], ...],
   "page_answers": [[[index, ...], ...] or null, ...]}
the median seconds, over r repeats, of one call on each case, SymPy's cache
cleared before every call, so that no call finds what an earlier one computed
(the engine keeps nothing between calls either), and under
bench/instructions.sh the median instructions of the same calls,
"counts_instructions", "unranks_instructions", "pages_instructions" (null
when not counting):
  counts        nP / nC (with replacement for multisets), n**k, and the
                multinomial as nP of the multiset taken whole
  permutations  Permutation.unrank_lex(size, rank): the permutation at a rank
  pages         `rows` outcomes of a draw from `offset` on, by variations /
                subsets (itertools order, the engine's rank order) materialised
                as lists; SymPy has no way to start a listing at an offset but
                to walk past every outcome before it, so a page beyond
                10**7 outcomes is not timed (null)
and SymPy's answers to the same (made once more, after the timing), for the
benchmark to set beside the engine's.
"""
import itertools
import json
import statistics
import sys
import time

import sympy
from peer_timing import border, last_call
from sympy.combinatorics import Permutation
from sympy.core.cache import clear_cache
from sympy.external.gmpy import GROUND_TYPES
from sympy.functions.combinatorial.numbers import nC, nP
from sympy.utilities.iterables import subsets, variations

WALKED_AT_MOST = 10**7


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


def page(n, k, ordered, repetition, rows, offset):
    members = list(range(n))
    if ordered:
        outcomes = variations(members, k, repetition)
    else:
        outcomes = subsets(members, k, repetition)
    return [list(o) for o in itertools.islice(outcomes, offset, offset + rows)]


def cold(repeats, work, counted):
    """The median seconds of `repeats` cold calls; their median instructions
    appended to `counted` (None when not counting)."""
    times = []
    instructions = []
    for _ in range(repeats):
        clear_cache()
        border()
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
        border()
        call = last_call()
        if call is not None:
            instructions.append(call)
    counted.append(statistics.median(instructions) if instructions else None)
    return statistics.median(times)


def main():
    data = json.load(sys.stdin)
    repeats = data["repeats"]
    counted = {"counts": [], "unranks": [], "pages": []}

    def listed(p):
        if p[5] <= WALKED_AT_MOST:
            return cold(repeats, lambda: page(*p), counted["pages"])
        counted["pages"].append(None)
        return None

    out = {
        "ground": GROUND_TYPES,
        "counts": [cold(repeats, lambda c=c: count(*c), counted["counts"]) for c in data["counts"]],
        "unranks": [cold(repeats, lambda p=p: Permutation.unrank_lex(*p), counted["unranks"])
                    for p in data["permutations"]],
        "pages": [listed(p) for p in data["pages"]],
    }
    for key, medians in counted.items():
        out[key + "_instructions"] = medians
    out["count_answers"] = [str(count(*c)) for c in data["counts"]]
    out["unrank_answers"] = [Permutation.unrank_lex(*p).array_form for p in data["permutations"]]
    out["page_answers"] = [page(*p) if p[5] <= WALKED_AT_MOST else None for p in data["pages"]]
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
