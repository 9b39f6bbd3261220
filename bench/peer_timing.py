"""Timing shared by the SymPy peer scripts of the benchmarks."""
import glob
import json
import os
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


# Instruction counts under bench/instructions.sh (callgrind, which writes what
# it counted at each call of getppid to a file "<prefix>.<pid>.<n>"): see
# bench/support/instructions.hpp, the benchmarks' side of the same.
CALLGRIND_OUT = os.environ.get("LUMARO_CALLGRIND_OUT") or None


def border():
    """The border of a timed call: just before it and just after it."""
    if CALLGRIND_OUT:
        os.getppid()


def last_call():
    """The instructions between this process's last two borders; None when
    not counting or when callgrind's file cannot be read."""
    if not CALLGRIND_OUT:
        return None
    start = f"{CALLGRIND_OUT}.{os.getpid()}."
    dumps = [int(path[len(start):]) for path in glob.glob(start + "*") if path[len(start):].isdigit()]
    if not dumps:
        return None
    with open(start + str(max(dumps)), encoding="utf-8") as counted:
        for line in counted:
            if line.startswith("summary: "):
                return int(line[9:])
    return None
