"""Python's side of data_stats_bench: the same 10,000-row table described with
the statistics module on fractions.Fraction, collections.Counter and a
hand-written binning.

Reads one JSON object from standard input:
  {"x": [number texts, "" for a missing value], "g": [level identities],
   "edges": [number texts], "rounds": r}
and writes one JSON object with, for each analysis, the fastest round's wall
and CPU seconds and its results as "n" or "n/d" texts:
  summary    sum, mean, pvariance, variance, the three quartiles by
             statistics.quantiles(method="inclusive"), minimum, maximum, the
             box plot's fences and outlier count, and both standard
             deviations as floats;
  quantiles  statistics.quantiles(method="inclusive") alone;
  frequency  a Counter of the values, the bins in value order and the exact
             relative frequencies of the first 64;
  histogram  the values binned by hand between exact edges (last bin closed),
             with exact frequencies and densities;
  groups     the summary of each group of g, groups in byte order.
The texts are turned into Fractions once, before any round: the import is
timed by another benchmark.
"""
import json
import math
import statistics
import sys
import time
from collections import Counter
from fractions import Fraction


def summary(values):
    data = sorted(values)
    n = len(data)
    total = sum(data, Fraction(0))
    mean = statistics.mean(data)
    pvar = statistics.pvariance(data, mean)
    var = statistics.variance(data, mean)
    q1, median, q3 = statistics.quantiles(data, n=4, method="inclusive")
    iqr = q3 - q1
    low, high = q1 - iqr * 3 / 2, q3 + iqr * 3 / 2
    outliers = [v for v in data if v < low or v > high]
    return {"n": n, "sum": str(total), "mean": str(mean), "varianceN": str(pvar), "varianceSample": str(var),
            "q1": str(q1), "median": str(median), "q3": str(q3), "minimum": str(data[0]), "maximum": str(data[-1]),
            "lowerFence": str(low), "upperFence": str(high), "outliers": len(outliers),
            "sdN": math.sqrt(pvar), "sdSample": math.sqrt(var)}


def quantiles(values):
    return [str(q) for q in statistics.quantiles(values, n=4, method="inclusive")]


def frequency(values):
    counter = Counter(values)
    keys = sorted(counter)
    total = len(values)
    page = [(str(k), counter[k], str(Fraction(counter[k], total))) for k in keys[:64]]
    return {"totalBins": len(keys), "first": page[0][0], "firstCount": page[0][1]}


def histogram(values, edges):
    counts = [0] * (len(edges) - 1)
    last = len(edges) - 2
    for v in values:
        for i in range(len(edges) - 1):
            if edges[i] <= v and (v < edges[i + 1] or (i == last and v == edges[i + 1])):
                counts[i] += 1
                break
        else:
            raise ValueError("uncovered")
    n = len(values)
    bins = []
    for i, c in enumerate(counts):
        f = Fraction(c, n)
        bins.append((c, str(f), str(f / (edges[i + 1] - edges[i]))))
    return {"counts": counts}


def groups(values, keys):
    members = {}
    for v, k in zip(values, keys):
        members.setdefault(k, []).append(v)
    return {k: summary(members[k])["mean"] for k in sorted(members, key=lambda k: k.encode())}


def timed(work, rounds):
    best = cpu = None
    result = None
    for _ in range(rounds):
        start, start_cpu = time.perf_counter(), time.thread_time()
        result = work()
        wall, used = time.perf_counter() - start, time.thread_time() - start_cpu
        best = wall if best is None else min(best, wall)
        cpu = used if cpu is None else min(cpu, used)
    return {"seconds": best, "cpu": cpu, "result": result}


def main():
    request = json.load(sys.stdin)
    rounds = request["rounds"]
    present = [(Fraction(x), g) for x, g in zip(request["x"], request["g"]) if x != ""]
    values = [v for v, _ in present]
    keys = [g for _, g in present]
    edges = [Fraction(e) for e in request["edges"]]
    out = {
        "summary": timed(lambda: summary(values), rounds),
        "quantiles": timed(lambda: quantiles(values), rounds),
        "frequency": timed(lambda: frequency(values), rounds),
        "histogram": timed(lambda: histogram(values, edges), rounds),
        "groups": timed(lambda: groups(values, keys), rounds),
    }
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
