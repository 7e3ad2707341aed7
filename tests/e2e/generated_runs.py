#!/usr/bin/env python3
"""Runs of the built program on generated input.

  generated_runs.py split --megabytes MB --parts N BINARY
      The input split at line boundaries (with split -l), each part converted
      on its own and all at once: the outputs, concatenated, must be the
      output of the whole input, and the parts' counts must add up to its count.
  generated_runs.py same [--wrapper W] [--kilobytes KB] BINARY BINARY
      Both programs on one input: the same status, output and standard error.
"""
import argparse
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

# Lines of every kind the scanner knows, so that a part boundary falls next to
# each of them: records, skipped lines, CR LF, blank lines, long lines taken
# in pieces, high bytes and NUL.
SHAPES = [
    lambda r: b"%d.%05d,%d.%d,P%d\n" % (r.randint(-21474, 21474), r.randint(0, 99999), r.randint(-99, 99),
                                       r.randint(0, 9), r.randint(0, 10**6)),
    lambda r: b"-.%d %d \"quoted label %d\"\r\n" % (r.randint(0, 999), r.randint(0, 9999), r.randint(0, 99)),
    lambda r: b"%d\t%d\t\x85\xe9\xff%d trailing words\n" % (r.randint(0, 9), r.randint(0, 9), r.randint(0, 9)),
    lambda r: b"1 2 " + b"L" * r.randint(1000, 2600) + b"\n",
    lambda r: b"7 8 a\x00b\n",
    lambda r: b"99999 1 out-of-range\n",
    lambda r: b"1,,2 skipped\n",
    lambda r: b"just words\n",
    lambda r: b"\n",
    lambda r: b"\r\n",
]
WEIGHTS = [40, 20, 10, 1, 2, 2, 2, 2, 2, 2]


def generate(size, seed):
    rng = random.Random(seed)
    chunks = []
    total = 0
    while total < size:
        line = rng.choices(SHAPES, WEIGHTS)[0](rng)
        chunks.append(line)
        total += len(line)
    # The last line has no LF: the last part must convert it all the same.
    return b"".join(chunks).rstrip(b"\n") + b" 5 6 last"


def records_in(output):
    """The number of records in a stream, checking each record's framing."""
    count = 0
    at = 0
    while at < len(output):
        if output[at] != 2 or at + 5 > len(output):
            raise ValueError("malformed record at byte %d" % at)
        (length,) = struct.unpack_from("<I", output, at + 1)
        if length < 14 or at + length > len(output) or output[at + length - 1] != 0:
            raise ValueError("malformed record at byte %d" % at)
        at += length
        count += 1
    return count


def summary_count(error):
    # The count is written with thousands separators.
    counts = re.findall(rb"([\d,]+) records? written", error)
    if len(counts) != 1:
        raise ValueError("no summary in %r" % error[-200:])
    return int(counts[0].replace(b",", b""))


def start(command, input_path):
    with open(input_path, "rb") as source:
        return subprocess.Popen(command, stdin=source, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def finish(process):
    output, error = process.communicate()
    return process.returncode, output, error


def split_test(args):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        whole_path = os.path.join(work, "whole")
        data = generate(args.megabytes * 1000 * 1000, seed=15)
        with open(whole_path, "wb") as whole:
            whole.write(data)
        line_count = data.count(b"\n") + 1
        lines_per_part = -(-line_count // args.parts)
        subprocess.run(["split", "-l", str(lines_per_part), whole_path, os.path.join(work, "part.")], check=True)
        parts = sorted(name for name in os.listdir(work) if name.startswith("part."))
        if len(parts) != args.parts:
            failures.append("split made %d parts, not %d" % (len(parts), args.parts))

        # The whole and every part at the same time, as on many cores.
        running = [start([args.binary], whole_path)] + [start([args.binary], os.path.join(work, p)) for p in parts]
        results = [finish(process) for process in running]
        (whole_status, whole_output, whole_error), part_results = results[0], results[1:]

        whole_records = records_in(whole_output)
        if whole_status != 0:
            failures.append("the whole input: status %d" % whole_status)
        if summary_count(whole_error) != whole_records:
            failures.append("the whole input: summary %d for %d records" % (summary_count(whole_error), whole_records))
        total = 0
        for name, (status, output, error) in zip(parts, part_results):
            if status != 0:
                failures.append("%s: status %d" % (name, status))
            if summary_count(error) != records_in(output):
                failures.append("%s: summary %d for %d records" % (name, summary_count(error), records_in(output)))
            total += summary_count(error)
        joined = b"".join(output for _, output, _ in part_results)
        if joined != whole_output:
            at = next((i for i, (a, b) in enumerate(zip(joined, whole_output)) if a != b),
                      min(len(joined), len(whole_output)))
            failures.append("the parts' outputs (%d bytes) differ from the whole's (%d bytes) from byte %d" %
                            (len(joined), len(whole_output), at))
        if total != whole_records:
            failures.append("the parts' counts add up to %d, the whole's is %d" % (total, whole_records))
        print("%d bytes, %d lines in %d parts: %d records, %d bytes of output" %
              (len(data), line_count, len(parts), whole_records, len(whole_output)))
    return failures


def same_test(args):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        input_path = os.path.join(work, "input")
        with open(input_path, "wb") as source:
            source.write(generate(args.kilobytes * 1000, seed=2))
        wrapper = [args.wrapper] if args.wrapper else []
        first, second = (finish(start(wrapper + [binary], input_path)) for binary in args.binaries)
        records = records_in(first[1])
        if first[0] != 0 or records == 0:
            failures.append("%s: status %d, %d records" % (args.binaries[0], first[0], records))
        for what, a, b in zip(("status", "standard output", "standard error"), first, second):
            if a != b:
                failures.append("%s differs" % what)
        print("%d records, %d bytes of output from each" % (records, len(first[1])))
    return failures


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    split = commands.add_parser("split")
    split.add_argument("--megabytes", type=int, default=20)
    split.add_argument("--parts", type=int, default=7)
    split.add_argument("binary")
    same = commands.add_parser("same")
    same.add_argument("--wrapper")
    same.add_argument("--kilobytes", type=int, default=200)
    same.add_argument("binaries", nargs=2)
    args = parser.parse_args()
    failures = split_test(args) if args.command == "split" else same_test(args)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
