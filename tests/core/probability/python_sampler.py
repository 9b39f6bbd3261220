#!/usr/bin/python3
"""Writes tests/cases/probability_sampler_python.json: the trial sampler's
byte stream, uniform integers, ticket tables and drawn trials computed with
Python's hashlib and fractions alone, for the engine's sampler tests.

    /usr/bin/python3 tests/core/probability/python_sampler.py > tests/cases/probability_sampler_python.json
"""
import hashlib
import json
from fractions import Fraction
from math import gcd

DOMAIN = b"lumaro-probability-trials-v1"


def block(seed: bytes, stream: int, counter: int) -> bytes:
    message = DOMAIN + b"\x00" + seed + stream.to_bytes(8, "big") + counter.to_bytes(8, "big")
    assert len(message) == 61
    return hashlib.sha256(message).digest()


class Stream:
    def __init__(self, seed: bytes, stream: int):
        self.seed, self.stream, self.counter, self.buffer = seed, stream, 0, b""
        self.read = 0
        self.attempts = 0

    def byte(self) -> int:
        if not self.buffer:
            self.buffer = block(self.seed, self.stream, self.counter)
            self.counter += 1
        b, self.buffer = self.buffer[0], self.buffer[1:]
        self.read += 1
        return b

    def integer(self, bound: int) -> int:
        if bound == 1:
            return 0
        w = (bound - 1).bit_length()
        k = (w + 7) // 8
        mask = (1 << (w % 8)) - 1 if w % 8 else 0xFF
        while True:
            self.attempts += 1
            raw = [self.byte() for _ in range(k)]
            raw[0] &= mask
            x = int.from_bytes(bytes(raw), "big")
            if x < bound:
                return x


def tickets(masses):
    lcm = 1
    for m in masses:
        lcm = lcm * m.denominator // gcd(lcm, m.denominator)
    counts = [m.numerator * (lcm // m.denominator) for m in masses]
    g = 0
    for c in counts:
        g = gcd(g, c)
    bounds, total = [], 0
    for c in counts:
        total += c // g
        bounds.append(total)
    return bounds, total


def pick(bounds, x):
    for j, b in enumerate(bounds):
        if x < b:
            return j
    raise AssertionError


SEEDS = ["00000000000000000000000000000000", "0f9a3c5e7b1d2f4a6c8e0b1d3f5a7c9e",
         "ffffffffffffffffffffffffffffffff", "0123456789abcdef0123456789abcdef"]

blocks = []
for s in SEEDS:
    seed = bytes.fromhex(s)
    for stream, counter in [(0, 0), (0, 1), (1, 0), (5, 3), (2**64 - 1, 0), (123456789, 2**63)]:
        blocks.append({"seed": s, "stream": str(stream), "counter": str(counter),
                       "digest": block(seed, stream, counter).hex()})

integers = []
for s in SEEDS:
    seed = bytes.fromhex(s)
    for stream in [0, 7, 99999]:
        for bound in [1, 2, 6, 7, 256, 257, 1000, 65536, 2**64 - 59, 2**64 + 13, 6**40, 2**255 + 19]:
            st = Stream(seed, stream)
            values = [st.integer(bound) for _ in range(5)]
            integers.append({"seed": s, "stream": stream, "bound": str(bound),
                             "values": [str(v) for v in values], "bytes": st.read, "attempts": st.attempts})

ticket_tables = []
for masses in [["1/2", "1/3", "1/6"], ["2/5", "2/5", "1/5"], ["1/2", "1/2"], ["1"],
               ["1/7", "2/7", "4/7"], ["1/3", "1/4", "5/12"], ["3/10", "7/30", "7/15"]]:
    fs = [Fraction(m) for m in masses]
    assert sum(fs) == 1
    bounds, total = tickets(fs)
    ticket_tables.append({"masses": masses, "bounds": [str(b) for b in bounds], "total": str(total)})

# Whole runs: the outcome index drawn at each trial index. Rank sampling over
# n equally likely outcomes, and ticket sampling over given masses.
draws = []
for s in SEEDS[:2]:
    seed = bytes.fromhex(s)
    for n in [6, 36, 2]:
        draws.append({"seed": s, "law": "rank", "size": n, "start": 0,
                      "indices": [Stream(seed, i).integer(n) for i in range(200)]})
    for masses in [["1/2", "1/3", "1/6"], ["1/10", "3/10", "3/5"]]:
        bounds, total = tickets([Fraction(m) for m in masses])
        draws.append({"seed": s, "law": "tickets", "masses": masses, "start": 1000,
                      "indices": [pick(bounds, Stream(seed, i).integer(total)) for i in range(1000, 1200)]})

print(json.dumps({"blocks": blocks, "integers": integers, "tickets": ticket_tables, "draws": draws}, indent=1))
