#!/usr/bin/env python3
"""Writes the benchmark's inputs, one shape of line each, reproducibly (the
same bytes for the same shape and size), and for the floor of the one-byte
design the plan it follows: two bytes per line read, 0 for a line without a
record, else the label's length + 1.

  generate.py SHAPE INPUT [--bytes N] [--plan PLAN]

Shapes:
  typical       12.34567,-456.789,gate123 with a tenth of the labels quoted
  short         1 2 x: one digit, one digit, one letter, blank-separated
  long-labels   two numbers and a quoted label of 80 to 400 characters with blanks
  long-numbers  numbers of 15 to 20 digits
  crlf          the typical lines ended by CR LF
  invalid       the typical lines with 30% of lines that make no record
  wide          tab-separated: two numbers right-aligned in blanks, a UTF-8
                label and 14 columns behind it that make no difference
"""
import argparse
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "differential"))
import line_model  # noqa: E402

DEFAULT_BYTES = 30 * 1000 * 1000
WORDS = ("north", "south", "gate", "tower", "river", "crossing", "old", "mill", "road", "station", "bridge",
         "market", "east", "west", "hill", "well", "church", "farm", "lane", "corner")
LETTERS = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"


def typical(rng):
    first = "%d.%d" % (rng.randrange(-20000, 20000), rng.randrange(100000))
    second = "%d.%03d" % (rng.randrange(-20000, 20000), rng.randrange(1000))
    label = '"north gate %d"' % rng.randrange(1000) if rng.randrange(10) == 0 else "gate%d" % rng.randrange(100000)
    return ("%s,%s,%s" % (first, second, label)).encode()


SHORT_LINES = [b"%d %d %c" % (first, second, letter) for first in range(10) for second in range(10)
               for letter in LETTERS]


def short(rng):
    return rng.choice(SHORT_LINES)


def long_label(rng):
    length = rng.randrange(80, 401)
    label = " ".join(rng.choices(WORDS, k=length // 3))[:length]
    return ('%d.%03d,%d.%03d,"%s"' % (rng.randrange(-20000, 20000), rng.randrange(1000),
                                      rng.randrange(-20000, 20000), rng.randrange(1000), label)).encode()


def long_number(rng):
    """15 to 20 digits in all, the whole part of 1 to 5 of them, in range."""
    digits = rng.randrange(15, 21)
    whole_digits = rng.randrange(1, 6)
    whole = rng.randrange(10 ** (whole_digits - 1) if whole_digits > 1 else 0, min(10**whole_digits, 21474))
    places = digits - len(str(whole))
    return "%s%d.%0*d" % ("-" if rng.randrange(2) else "", whole, places, rng.randrange(10**places))


def long_numbers(rng):
    return ("%s,%s,gate%d" % (long_number(rng), long_number(rng), rng.randrange(100000))).encode()


def crlf(rng):
    return typical(rng) + b"\r"


# Lines that make no record, each for a different reason; the generator
# checks every one against the line model, since the rules are lax enough
# (any character is a separator) that a broken-looking line may still read.
INVALID = (
    lambda rng: b"",
    lambda rng: b"# a comment line, %d" % rng.randrange(1000),
    lambda rng: b"x,y,label",
    lambda rng: b"%d.%d,%d.%d" % (rng.randrange(1000), rng.randrange(100), rng.randrange(1000), rng.randrange(100)),
    lambda rng: b"%d.5,1.25,far" % rng.randrange(21475, 99999),
    lambda rng: b"1.25,-%d.5,far" % rng.randrange(21475, 99999),
    lambda rng: b"%d.5,,2.5,gap" % rng.randrange(1000),
    lambda rng: b"%d.5,2.5,  " % rng.randrange(1000),
    lambda rng: b"+%d.5,2.5,plus" % rng.randrange(1000),
    lambda rng: b"n/a,%d.5,gate" % rng.randrange(1000),
)


def invalid(rng):
    if rng.random() >= 0.3:
        return typical(rng)
    made = rng.choice(INVALID)(rng)
    if line_model.record(made) is not None:
        raise SystemExit(f"generate.py: the invalid line {made!r} makes a record")
    return made


# A wide export: the two numbers right-aligned in columns of blanks, a label
# in UTF-8 and the columns a record leaves out behind it.
WIDE_NUMBER_WIDTH = 14
WIDE_IGNORED_COLUMNS = 14
PLACES = ("Zürich", "Kraków", "São_Paulo", "Malmö", "Ærøskøbing", "Αθήνα", "Москва", "東京", "İzmir", "Łódź",
          "Besançon", "Reykjavík", "Øresund", "Škofja_Loka", "Málaga", "Köln", "Tromsø", "Hà_Nội")


def ignored_columns(rng):
    return [
        "2026-%02d-%02d" % (rng.randrange(1, 13), rng.randrange(1, 29)),
        "%02d:%02d:%02d" % (rng.randrange(24), rng.randrange(60), rng.randrange(60)),
        str(rng.randrange(100000)),
        "%.2f" % rng.uniform(0, 1000),
        rng.choice(("yes", "no", "")),
        "A%d" % rng.randrange(1000),
        rng.choice(WORDS),
        str(rng.randrange(-500, 500)),
        "%.4f" % rng.uniform(-1, 1),
        rng.choice(("EUR", "USD", "NOK", "PLN", "JPY")),
        "%d%%" % rng.randrange(101),
        rng.choice(PLACES),
        "0x%04x" % rng.randrange(65536),
        str(rng.randrange(10)),
    ]


def wide(rng):
    first = "%d.%05d" % (rng.randrange(-20000, 20000), rng.randrange(100000))
    second = "%d.%03d" % (rng.randrange(-20000, 20000), rng.randrange(1000))
    label = "%s-%d" % (rng.choice(PLACES), rng.randrange(1000))
    columns = [first.rjust(WIDE_NUMBER_WIDTH), second.rjust(WIDE_NUMBER_WIDTH), label] + ignored_columns(rng)
    assert len(columns) == 3 + WIDE_IGNORED_COLUMNS
    return "\t".join(columns).encode("utf-8")


SHAPES = {"typical": typical, "short": short, "long-labels": long_label, "long-numbers": long_numbers,
          "crlf": crlf, "invalid": invalid, "wide": wide}


def shape_input(shape, size=DEFAULT_BYTES):
    """The shape's lines, each ended by LF, up to the first line end at or past size bytes."""
    rng = random.Random("pointrec bench " + shape)
    make = SHAPES[shape]
    lines = []
    total = 0
    while total < size:
        line = make(rng) + b"\n"
        lines.append(line)
        total += len(line)
    return b"".join(lines)


def floor_plan(data):
    pieces = data.split(b"\n")
    if pieces[-1] == b"":
        pieces.pop()
    if b"\r" in data or max(map(len, pieces), default=0) >= line_model.PIECE:
        pieces = line_model.lines_of(data)  # the model's reading, a byte at a time
    plan = bytearray()
    for piece in pieces:
        made = line_model.record(piece)
        plan += struct.pack("<H", 0 if made is None else len(made) - 13)
    return bytes(plan)


def main():
    parser = argparse.ArgumentParser(description="Writes one of the benchmark's inputs.")
    parser.add_argument("shape", choices=sorted(SHAPES))
    parser.add_argument("input")
    parser.add_argument("--bytes", type=int, default=DEFAULT_BYTES, help="about this many bytes (default 30 MB)")
    parser.add_argument("--plan", help="also write the plan of the floor of the one-byte design here")
    arguments = parser.parse_args()
    data = shape_input(arguments.shape, arguments.bytes)
    with open(arguments.input, "wb") as out:
        out.write(data)
    if arguments.plan:
        with open(arguments.plan, "wb") as out:
            out.write(floor_plan(data))


if __name__ == "__main__":
    main()
