"""Timing shared by the SymPy peer scripts of the benchmarks."""
import json
import sys
import time


def best_of(run, times=3):
    """The answer of `run()` and the shortest of `times` timed runs, in seconds."""
    best = None
    answer = None
    for _ in range(times):
        begin = time.perf_counter()
        answer = run()
        seconds = time.perf_counter() - begin
        best = seconds if best is None else min(best, seconds)
    return answer, best


def first_call(run):
    """The answer of `run()` and the seconds of that one call.

    SymPy keeps the answers of its functions in a cache keyed by their
    arguments, so a second call on the same expression is a look-up: the
    first call is what a learner's single question costs."""
    begin = time.perf_counter()
    answer = run()
    return answer, time.perf_counter() - begin


def serve(answer):
    """Answers each JSON line read from standard input with the JSON line
    `answer(question)`, flushed at once, until the input ends: the
    "--interleaved" mode of the peer scripts, where the benchmark times both
    sides one case at a time under the same load."""
    while True:
        line = sys.stdin.readline()
        if not line:
            break
        sys.stdout.write(json.dumps(answer(json.loads(line))) + "\n")
        sys.stdout.flush()
