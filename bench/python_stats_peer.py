"""Python's side of data_stats_bench: the same 10,000-row tables described with
the statistics module on fractions.Fraction, collections.Counter and a
hand-written binning.

Kept running beside the benchmark and asked one JSON line at a time (see
peer_timing.serve), so that both sides are timed case by case, alternately,
under the same load:
  {"name": t, "load": {"x": [number texts, "" for a missing value],
   "g": [level identities], "edges": [number texts]}}
keeps a table under the name t (its texts turned into Fractions once: the
import is timed by another benchmark) and answers {"loaded": count};
  {"name": t, "analysis": a}
runs one analysis once and answers its wall and CPU seconds, its instructions
under bench/instructions.sh (null otherwise) and its results as "n" or "n/d"
texts, {"seconds", "cpu", "instructions", "result"}:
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
"""
import math
import statistics
import time
from collections import Counter
from fractions import Fraction

from peer_timing import border, last_call, serve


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


def timed(work):
    border()
    start, start_cpu = time.perf_counter(), time.thread_time()
    result = work()
    wall, used = time.perf_counter() - start, time.thread_time() - start_cpu
    border()
    return {"seconds": wall, "cpu": used, "instructions": last_call(), "result": result}


def main():
    tables = {}

    def answer(question):
        if "load" in question:
            given = question["load"]
            present = [(Fraction(x), g) for x, g in zip(given["x"], given["g"]) if x != ""]
            tables[question["name"]] = {
                "values": [v for v, _ in present],
                "keys": [g for _, g in present],
                "edges": [Fraction(e) for e in given["edges"]],
            }
            return {"loaded": len(present)}
        t = tables[question["name"]]
        values, keys, edges = t["values"], t["keys"], t["edges"]
        work = {
            "summary": lambda: summary(values),
            "quantiles": lambda: quantiles(values),
            "frequency": lambda: frequency(values),
            "histogram": lambda: histogram(values, edges),
            "groups": lambda: groups(values, keys),
        }[question["analysis"]]
        return timed(work)

    serve(answer)


if __name__ == "__main__":
    main()
