"""Timing shared by the SymPy peer scripts of the benchmarks."""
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
