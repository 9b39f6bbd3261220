"""Python's side of data_import_bench: the same table read by the csv module,
its numeric columns typed by fractions.Fraction.

Reads one JSON object from standard input:
  {"text": the delimited text, "delimiter": ",", "numeric": [column indices],
   "rounds": r}
and writes one JSON object:
  {"seconds": the fastest round, "cpu": the fastest round's CPU time,
   "rows": observations, "sums": the exact sum
   of each numeric column, as "n" or "n/d" texts in column order}
A round decodes nothing (the text arrives decoded), reads every record with
csv.reader, drops the header, and turns every field of a numeric column into
a Fraction, keeping the other fields as texts, into a list of rows.
"""
import csv
import io
import json
import sys
import time
from fractions import Fraction


def one_round(text, delimiter, numeric):
    reader = csv.reader(io.StringIO(text, newline=""), delimiter=delimiter)
    next(reader)
    rows = []
    for record in reader:
        rows.append([Fraction(field) if i in numeric else field for i, field in enumerate(record)])
    return rows


def main():
    request = json.load(sys.stdin)
    text, delimiter = request["text"], request["delimiter"]
    numeric = frozenset(request["numeric"])
    best = cpu = None
    rows = []
    for _ in range(request["rounds"]):
        rows = []
        start, start_cpu = time.perf_counter(), time.thread_time()
        rows = one_round(text, delimiter, numeric)
        seconds, seconds_cpu = time.perf_counter() - start, time.thread_time() - start_cpu
        best = seconds if best is None else min(best, seconds)
        cpu = seconds_cpu if cpu is None else min(cpu, seconds_cpu)
    sums = [str(sum((row[i] for row in rows), Fraction(0))) for i in sorted(numeric)]
    json.dump({"seconds": best, "cpu": cpu, "rows": len(rows), "sums": sums}, sys.stdout)


if __name__ == "__main__":
    main()
