#!/usr/bin/env python3
"""An independent model of the conversion, compared byte for byte with the
built program on generated input.

  line_model.py BINARY --lines N     N generated boundary-heavy lines
  line_model.py BINARY --stress MB   MB megabytes of random bytes and of
                                     near-valid lines (two runs)

POINTREC_WRAPPER, when set, is the emulator command that runs BINARY.
"""
import argparse
import os
import random
import re
import struct
import subprocess
import sys

BLANKS = b"\t\n\v\f\r "
PIECE = 1023  # characters a line buffer holds


def lines_of(data):
    """The lines the program reads: CR dropped, LF ends, long lines in pieces."""
    line = bytearray()
    for byte in data:
        if byte == 0x0A:
            yield bytes(line)
            line = bytearray()
        elif byte != 0x0D:
            line.append(byte)
            if len(line) == PIECE:
                yield bytes(line)
                line = bytearray()
    if line:
        yield bytes(line)


def skip_blanks(text, at):
    while at < len(text) and text[at] in BLANKS:
        at += 1
    return at


def number(text, at):
    """(value or None, end) for a number at `at`, five places, half away from zero."""
    at = skip_blanks(text, at)
    negative = at < len(text) and text[at] == 0x2D
    at += negative
    start = at
    while at < len(text) and 0x30 <= text[at] <= 0x39:
        at += 1
    whole = text[start:at]
    fraction = b""
    if at < len(text) and text[at] == 0x2E:
        at += 1
        start = at
        while at < len(text) and 0x30 <= text[at] <= 0x39:
            at += 1
        fraction = text[start:at]
    digits = len(whole) + len(fraction)
    if digits == 0 or digits > 80:
        return None, at
    padded = fraction + b"000000"
    magnitude = int(whole or b"0") * 100000 + int(padded[:5])
    if padded[5] >= ord("5"):
        magnitude += 1
    value = -magnitude if negative else magnitude
    if not -(2**31) <= value < 2**31:
        return None, at
    return value, at


def label(text, at):
    at = skip_blanks(text, at)
    if at == len(text):
        return None
    if text[at] == 0x22:
        close = text.find(b'"', at + 1)
        return text[at + 1:] if close < 0 else text[at + 1:close]
    end = at
    while end < len(text) and text[end] not in BLANKS:
        end += 1
    return text[at:end]


def record(line):
    text = line.split(b"\0", 1)[0]  # the program's texts end at a NUL
    first, end = number(text, 0)
    if first is None or end >= len(text):
        return None
    second, end = number(text, end + 1)
    if second is None or end >= len(text):
        return None
    name = label(text, end + 1)
    if name is None:
        return None
    return struct.pack("<BIii", 2, len(name) + 14, first, second) + name + b"\0"


def convert(data):
    records = [r for r in map(record, lines_of(data)) if r is not None]
    return b"".join(records), len(records)


# Generation: pieces chosen where the rules change.
def random_number(rng):
    kind = rng.randrange(9)
    sign = "-" if rng.random() < 0.4 else ""
    if kind == 0:  # around the 32-bit range
        return sign + rng.choice(["21474.83647", "21474.83648", "21474.836474", "21474.836475",
                                  "21474.836484", "21474.836485", "99999.999995", "2147483647"])
    if kind == 1:  # the 80-digit limit, leading zeros
        count = rng.choice([78, 79, 80, 81, 82])
        point = rng.randrange(1, count)
        digits = "0" * (count - 1) + str(rng.randrange(1, 10))
        return sign + digits[:point] + "." + digits[point:]
    if kind == 2:  # the rounding digit
        return sign + str(rng.randrange(100)) + "." + "".join(rng.choice("0459") for _ in range(rng.randrange(4, 9)))
    if kind == 3:
        return sign + rng.choice([".", "", ".5", "5.", "+1", "1.2.3", "-", "0"])
    return sign + str(rng.randrange(10**rng.randrange(1, 7))) + ("." + str(rng.randrange(10**5)) if rng.random() < 0.7 else "")


def random_label(rng):
    kind = rng.randrange(6)
    chars = "abcXYZ09_-" if kind < 3 else 'ab "\t\x85\xe9\xff\x9f'
    body = "".join(rng.choice(chars) for _ in range(rng.randrange(0, 12)))
    if kind == 4:
        return '"' + body + '"' + rng.choice(["", " tail", "x"])
    if kind == 5:
        return '"' + body
    return body


def random_line(rng):
    separators = [",", " ", "\t", ", ", "-", '"', "x", ",,", "", "\r"]
    line = (rng.choice(["", " ", "\t"]) + random_number(rng) + rng.choice(separators) + random_number(rng)
            + rng.choice(separators) + random_label(rng) + rng.choice(["", " rest", "\r", "\0x", "  "]))
    if rng.random() < 0.05:  # lines around the piece length
        line += "L" * rng.choice([1000, 1015, 1019, 1020, 1023, 1024, 1030, 2050])
    if rng.random() < 0.05:
        position = rng.randrange(len(line) + 1)
        line = line[:position] + rng.choice(["\r", "\0", "\x85"]) + line[position:]
    return line.encode("latin-1")


def generated_input(rng, count):
    return b"".join(random_line(rng) + rng.choice([b"\n", b"\r\n"]) for _ in range(count))


def near_valid(rng, size):
    chunks = []
    total = 0
    while total < size:
        line = random_line(rng)
        if rng.random() < 0.3:  # a few random bytes flipped
            mutable = bytearray(line)
            for _ in range(rng.randrange(1, 3)):
                if mutable:
                    mutable[rng.randrange(len(mutable))] = rng.randrange(256)
            line = bytes(mutable)
        chunks.append(line + b"\n")
        total += len(line) + 1
    return b"".join(chunks)


def summary_count(error_text):
    """The count in the summary: the only number on the last line of standard error."""
    last = error_text.rstrip(b"\r\n").rsplit(b"\n", 1)[-1]
    numbers = re.findall(rb"[0-9][0-9,]*", last)
    if len(numbers) != 1:
        raise AssertionError(f"no single count in the summary line {last!r}")
    return int(numbers[0].replace(b",", b""))


def parse_records(stream):
    """Every record parses back: type, length, NUL-terminated label."""
    at = 0
    count = 0
    while at < len(stream):
        if stream[at] != 2 or at + 14 > len(stream):
            raise AssertionError(f"bad record start at {at}")
        (length,) = struct.unpack_from("<I", stream, at + 1)
        if at + length > len(stream) or stream[at + length - 1] != 0 or 0 in stream[at + 13:at + length - 1]:
            raise AssertionError(f"bad record of length {length} at {at}")
        at += length
        count += 1
    return count


def wrapper():
    """The emulator command a cross-built program runs under, if any."""
    return os.environ.get("POINTREC_WRAPPER", "").split()


def check(binary, data, name):
    result = subprocess.run(wrapper() + [binary], input=data, capture_output=True, timeout=600)
    if result.returncode != 0:
        print(f"FAIL {name}: exit status {result.returncode}")
        return False
    expected, count = convert(data)
    if result.stdout != expected:
        mine = result.stdout
        at = next((i for i in range(min(len(mine), len(expected))) if mine[i] != expected[i]),
                  min(len(mine), len(expected)))
        print(f"FAIL {name}: output differs from the model at byte {at}")
        print("  program:", mine[max(0, at - 20):at + 20])
        print("  model:  ", expected[max(0, at - 20):at + 20])
        return False
    if summary_count(result.stderr) != count or parse_records(result.stdout) != count:
        print(f"FAIL {name}: summary or records disagree with {count} records")
        return False
    print(f"ok {name}: {len(data)} bytes, {count} records")
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--lines", type=int, default=0)
    parser.add_argument("--stress", type=int, default=0, help="megabytes")
    parser.add_argument("--seed", type=int, default=20261221)
    arguments = parser.parse_args()
    rng = random.Random(arguments.seed)
    ok = True
    if arguments.lines:
        ok &= check(arguments.binary, generated_input(rng, arguments.lines), "generated lines")
    if arguments.stress:
        size = arguments.stress * 1024 * 1024
        ok &= check(arguments.binary, rng.randbytes(size), "random bytes")
        ok &= check(arguments.binary, near_valid(rng, size), "near-valid lines")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
