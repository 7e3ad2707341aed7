#!/usr/bin/env python3
"""Writes a reproducible benchmark input (mixed lines, most of them valid)
and the plan the floor program follows: two bytes per line read, 0 for a
line without a record, else the label's length + 1.

  generate.py INPUT PLAN [LINES]
"""
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "differential"))
import line_model  # noqa: E402


def line(rng):
    kind = rng.randrange(20)
    if kind == 0:
        return b"# a comment line that does not parse"
    if kind == 1:
        return b""
    if kind == 2:
        return b"%d %d" % (rng.randrange(1000), rng.randrange(1000))  # no label
    first = "%d.%d" % (rng.randrange(-20000, 20000), rng.randrange(100000))
    second = "%d.%03d" % (rng.randrange(-20000, 20000), rng.randrange(1000))
    label = "gate%d" % rng.randrange(100000) if kind < 16 else '"north gate %d"' % rng.randrange(1000)
    separator = rng.choice([",", " ", "\t", ", "])
    ending = "\r" if kind == 3 else ""
    return (first + separator + second + separator + label + ending).encode()


def main():
    input_path, plan_path = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000000
    rng = random.Random(2026)
    data = b"".join(line(rng) + b"\n" for _ in range(count))
    with open(input_path, "wb") as out:
        out.write(data)
    plan = bytearray()
    for piece in line_model.lines_of(data):
        made = line_model.record(piece)
        plan += struct.pack("<H", 0 if made is None else len(made) - 13)
    with open(plan_path, "wb") as out:
        out.write(plan)


if __name__ == "__main__":
    main()
