"""Python's side of data_import_bench: the same table read by the csv module,
its numeric columns typed by fractions.Fraction.

Kept running beside the benchmark and asked one JSON line at a time (see
peer_timing.serve), so that both sides are timed round by round, alternately:
  {"load": path, "delimiter": ",", "numeric": [column indices]}
reads the file's bytes (untimed: the engine is handed its bytes in memory
too) and answers {"bytes": count};
  {"round": true}
runs one round and answers {"seconds", "cpu", "rows", "sums"}: the round's
wall and CPU time, the observations and the exact sum of each numeric column
as "n" or "n/d" texts in column order.
A round decodes the bytes as strict UTF-8 (the engine checks the same bytes'
UTF-8 before reading them), reads every record with csv.reader, drops the
header, and turns every field of a numeric column into a Fraction, keeping
the other fields as texts, into a list of rows.
"""
import csv
import io
import time
from fractions import Fraction

from peer_timing import serve


def one_round(data, delimiter, numeric):
    text = data.decode("utf-8")
    reader = csv.reader(io.StringIO(text, newline=""), delimiter=delimiter)
    next(reader)
    rows = []
    for record in reader:
        rows.append([Fraction(field) if i in numeric else field for i, field in enumerate(record)])
    return rows


def main():
    held = {}

    def answer(question):
        if "load" in question:
            with open(question["load"], "rb") as file:
                held["data"] = file.read()
            held["delimiter"] = question["delimiter"]
            held["numeric"] = frozenset(question["numeric"])
            return {"bytes": len(held["data"])}
        numeric = held["numeric"]
        start, start_cpu = time.perf_counter(), time.thread_time()
        rows = one_round(held["data"], held["delimiter"], numeric)
        seconds, cpu = time.perf_counter() - start, time.thread_time() - start_cpu
        sums = [str(sum((row[i] for row in rows), Fraction(0))) for i in sorted(numeric)]
        return {"seconds": seconds, "cpu": cpu, "rows": len(rows), "sums": sums}

    serve(answer)


if __name__ == "__main__":
    main()
