"""Records what Python's statistics module (on fractions.Fraction),
collections.Counter and a hand-written binning make of 200 generated tables,
as the table the data calculations' agreement test reads.

Run once with
    /usr/bin/python3 tests/core/data/python_stats.py > tests/cases/data_stats_python.json
(Python 3.11, standard library only); the tests read the table and never run
Python.

Each table has up to 60 rows of three columns, given as the texts a file
would hold: x numeric (integers, decimals, fractions, exponent forms, blanks
for missing values and unreadable texts), g categorical over the levels B,
Zed, a and c3 (blanks and an unknown level now and then) and f Boolean (true,
false, blanks, and yes, which no Boolean token reads). A table carries a
missing-value policy (none, "requireComplete" or "excludeWithCounts"), now
and then a filter keeping some levels of g, the edges of a histogram of x and
the grouping column of a grouped summary.

For each table the record holds what the calculations must answer, or the
refusal they must give, computed here without the engine:
  summary    n, sum (built-in sum), mean (statistics.mean), population and
             sample variance (statistics.pvariance, statistics.variance),
             median (statistics.median), the three quartiles
             (statistics.quantiles with method="inclusive", which is the
             (n - 1)p linear interpolation; n >= 2 only), minimum, maximum;
  frequency  per column the bins in value order: key and count, from a
             collections.Counter of the value keys, with every declared level
             and both truth values present;
  histogram  the count of each bin, binned by hand (the last bin closed);
  groups     per group in key order: key, rows, n, sum, mean, variances and
             median of x.
Numbers are written as "n" or "n/d" (str of a Fraction), like the engine's
number text.
"""
import json
import random
import statistics
from collections import Counter
from fractions import Fraction

SEED = 20261227
TABLES = 200
LEVELS = ["a", "B", "c3", "Zed"]
INVALID_X = ["abc", "1..2", "1,5", "n/a", "--3"]
EXCLUDE = "excludeWithCounts"


def number_text(rng):
    form = rng.randrange(6)
    sign = rng.choice(["", "", "-"])
    if form == 0:
        return sign + str(rng.randrange(0, 50))
    if form == 1:
        return sign + str(rng.randrange(0, 30)) + "." + str(rng.randrange(0, 100)).zfill(rng.randint(1, 3))
    if form == 2:
        return sign + str(rng.randrange(0, 40)) + "/" + str(rng.randrange(1, 13))
    if form == 3:
        return sign + str(rng.randrange(1, 10)) + "." + str(rng.randrange(0, 10)) + rng.choice(["e", "E"]) + \
            rng.choice(["", "-", "+"]) + str(rng.randrange(0, 3))
    if form == 4:
        return sign + "0." + str(rng.randrange(0, 1000)).zfill(3)
    # Repeated values make ties and shared bins.
    return rng.choice(["1", "2", "2.0", "4/2", "5", "-1"])


def gen_x(rng, missing_rate, invalid_rate):
    roll = rng.random()
    if roll < missing_rate:
        return ""
    if roll < missing_rate + invalid_rate:
        return rng.choice(INVALID_X)
    return number_text(rng)


def read_x(text):
    """The cell's reading: ("num", Fraction), ("missing",) or ("invalid",)."""
    if text == "":
        return ("missing",)
    if text in INVALID_X:
        return ("invalid",)
    return ("num", Fraction(text))


def read_g(text):
    if text == "":
        return ("missing",)
    if text in LEVELS:
        return ("cat", text)
    return ("invalid",)


def read_f(text):
    if text == "":
        return ("missing",)
    if text in ("true", "false"):
        return ("bool", text == "true")
    return ("invalid",)


def fr(value):
    return str(value)


def key_of(cell):
    if cell[0] == "num":
        return "n:" + fr(cell[1])
    if cell[0] == "cat":
        return "c:" + cell[1]
    if cell[0] == "bool":
        return "b:" + ("true" if cell[1] else "false")
    return "missing" if cell[0] == "missing" else "unsupported"


def byte_key(text):
    return text.encode("utf-8")


def numbers_or_refusal(cells, policy, name, frequency=False):
    """What `values` (or the frequency table) does with a column's cells."""
    invalid = sum(1 for c in cells if c[0] == "invalid")
    missing = sum(1 for c in cells if c[0] == "missing")
    if invalid:
        if frequency:
            return None, {"code": "invalid_cell", "message": "Correct or explicitly exclude invalid values."}
        return None, {"code": "invalid_cell",
                      "message": "Correct or explicitly exclude %d invalid values in %s." % (invalid, name)}
    if missing and policy != EXCLUDE:
        if frequency:
            return None, {"code": "missing_policy_required", "message": "Choose a missing-value policy."}
        return None, {"code": "missing_policy_required",
                      "message": "%s has %d missing values. Choose whether this analysis excludes them." % (name, missing)}
    return cells, None


def describe(values):
    n = len(values)
    out = {"n": n, "sum": fr(sum(values, Fraction(0)))}
    if n == 0:
        return out
    data = list(values)
    out["mean"] = fr(statistics.mean(data))
    out["varianceN"] = fr(statistics.pvariance(data))
    out["median"] = fr(statistics.median(data))
    out["minimum"] = fr(min(data))
    out["maximum"] = fr(max(data))
    if n >= 2:
        out["varianceSample"] = fr(statistics.variance(data))
        out["quartiles"] = [fr(q) for q in statistics.quantiles(data, n=4, method="inclusive")]
    return out


def frequency(cells, declared):
    counter = Counter(key_of(c) for c in cells if c[0] not in ("missing", "invalid"))
    values = {key_of(c): c for c in cells if c[0] not in ("missing", "invalid")}
    for cell in declared:
        counter.setdefault(key_of(cell), 0)
        values.setdefault(key_of(cell), cell)

    def order(k):
        cell = values[k]
        if cell[0] == "num":
            return (0, cell[1], b"")
        if cell[0] == "bool":
            return (0, int(cell[1]), b"")
        return (0, 0, byte_key(cell[1]))

    keys = sorted(counter, key=order)
    return [{"key": k, "count": counter[k]} for k in keys]


def histogram(pairs, edges_text):
    """Hand-written binning of (row id, value) pairs in selection order."""
    edges = [Fraction(e) for e in edges_text]
    if len(edges) < 2 or len(edges) > 65 or any(edges[i] >= edges[i + 1] for i in range(len(edges) - 1)):
        return None, {"code": "invalid_bins", "message": "Choose 2\u201365 strictly increasing edges."}
    counts = [0] * (len(edges) - 1)
    for row_id, value in pairs:
        placed = False
        for i in range(len(edges) - 1):
            last = i == len(edges) - 2
            if edges[i] <= value and (value < edges[i + 1] or (last and value == edges[i + 1])):
                counts[i] += 1
                placed = True
                break
        if not placed:
            return None, {"code": "uncovered_observation",
                          "message": "Histogram edges do not cover row %s." % row_id}
    return counts, None


def groups(rows, column, include_missing, policy):
    declared = [("cat", l) for l in LEVELS] if column == "g" else [("bool", False), ("bool", True)]
    members = {key_of(c): [] for c in declared}
    excluded = 0
    for row in rows:
        cell = row[column]
        if cell[0] == "invalid":
            return None, {"code": "invalid_group", "message": "Correct or exclude invalid group keys."}
        if cell[0] == "missing" and not include_missing:
            excluded += 1
            continue
        members.setdefault(key_of(cell), []).append(row)
    out = []
    for k in sorted(members, key=byte_key):
        cells, refusal = numbers_or_refusal([r["x"] for r in members[k]], policy, "Height")
        if refusal:
            return None, refusal
        entry = describe([c[1] for c in cells if c[0] == "num"])
        entry["key"] = k
        entry["rows"] = len(members[k])
        out.append(entry)
    return {"groups": out, "excludedMissingKeys": excluded}, None


def one_table(rng, index):
    size = rng.choice([0, 1, 2, 3, 4, 5] + [rng.randint(6, 60)] * 6)
    missing_rate = rng.choice([0, 0, 0.1, 0.3])
    invalid_rate = rng.choice([0, 0, 0, 0, 0.03])
    x = [gen_x(rng, missing_rate, invalid_rate) for _ in range(size)]
    g = [rng.choice(LEVELS + LEVELS + [""] * (missing_rate > 0) + ["q"] * (invalid_rate > 0 and rng.random() < 0.3))
         for _ in range(size)]
    f = [rng.choice(["true", "false", "true"] + [""] * (missing_rate > 0) + ["yes"] * (invalid_rate > 0))
         for _ in range(size)]
    policy = rng.choice([None, "requireComplete", EXCLUDE, EXCLUDE, EXCLUDE])
    keep = sorted(rng.sample(LEVELS, rng.randint(1, 3))) if rng.random() < 0.3 else None
    rows = [{"id": "t%d:row:%d" % (index, i), "x": read_x(x[i]), "g": read_g(g[i]), "f": read_f(f[i])}
            for i in range(size)]

    # Edges around the values, sometimes leaving one out, now and then broken.
    numbers = sorted(c["x"][1] for c in rows if c["x"][0] == "num")
    low = (numbers[0] if numbers else Fraction(0)) - rng.choice([0, 0, 1, Fraction(1, 2)])
    high = (numbers[-1] if numbers else Fraction(10)) + rng.choice([0, 0, 1, Fraction(1, 3)])
    if rng.random() < 0.1:
        high -= Fraction(1, 7)
    count = rng.randint(2, 9)
    if high <= low:
        high = low + 1
    edges = [low + (high - low) * Fraction(i, count - 1) for i in range(count)]
    if rng.random() < 0.05:
        edges = [edges[0]] if rng.random() < 0.5 else edges[::-1]
    edges_text = [fr(e) for e in edges]

    record = {"x": x, "g": g, "f": f, "policy": policy, "keep": keep, "edges": edges_text,
              "groupColumn": rng.choice(["g", "f"]), "includeMissingGroup": rng.random() < 0.5}

    # The selection.
    if keep is not None:
        flagged = [r["id"] for r in rows if r["g"][0] == "invalid"]
        if flagged:
            record["refused"] = {"code": "invalid_filter_value",
                                 "message": "Correct or explicitly exclude invalid filter operands in rows " +
                                            ", ".join(flagged[:32]) + "."}
            return record
        selected = [r for r in rows if r["g"][0] == "cat" and r["g"][1] in keep]
        record["filterFalse"] = sum(1 for r in rows if r["g"][0] == "cat" and r["g"][1] not in keep)
        record["filterUnknown"] = sum(1 for r in rows if r["g"][0] == "missing")
    else:
        selected = rows
    record["selected"] = len(selected)

    cells, refusal = numbers_or_refusal([r["x"] for r in selected], policy, "Height")
    if refusal:
        record["summary"] = {"refused": refusal}
        record["histogram"] = {"refused": refusal}
    else:
        record["summary"] = describe([c[1] for c in cells if c[0] == "num"])
        pairs = [(r["id"], r["x"][1]) for r in selected if r["x"][0] == "num"]
        counts, bad = histogram(pairs, edges_text)
        record["histogram"] = {"refused": bad} if bad else {"counts": counts}

    record["frequency"] = {}
    declared = {"x": [], "g": [("cat", l) for l in LEVELS], "f": [("bool", False), ("bool", True)]}
    for column in ("x", "g", "f"):
        cells, refusal = numbers_or_refusal([r[column] for r in selected], policy, "", frequency=True)
        record["frequency"][column] = {"refused": refusal} if refusal else {"bins": frequency(cells, declared[column])}

    grouped, refusal = groups(selected, record["groupColumn"], record["includeMissingGroup"], policy)
    record["groups"] = {"refused": refusal} if refusal else grouped
    return record


def main():
    rng = random.Random(SEED)
    tables = [one_table(rng, i) for i in range(TABLES)]
    json.dump(tables, __import__("sys").stdout, ensure_ascii=False, indent=None, separators=(",", ":"))
    print()


if __name__ == "__main__":
    main()
