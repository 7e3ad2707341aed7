#!/usr/bin/env python3
"""The line checker held to the program: over the fuzz corpora and generated
input, the lines pointrec-check calls converted are exactly those that make
records, in order, with the same values and labels as the program's output
bytes (read back by pointrec-dump), and it gives a verdict for every
non-empty line of the program's own cutting (as line_model.py models it).

  check_agreement.py POINTREC POINTREC_CHECK POINTREC_DUMP CORPUS_FOLDER [--lines N]

POINTREC_WRAPPER, when set, is the emulator command that runs the programs.
"""
import argparse
import os
import random
import re
import subprocess
import sys

import line_model

VERDICT = re.compile(rb'^line (\d+)(?:, piece (\d+))?: (record (\S+ \S+ "(?:[^"\\]|\\.)*")|no record, )')


def run(program, data, *arguments):
    return subprocess.run(line_model.wrapper() + [program, *arguments], input=data, capture_output=True, timeout=600)


def agree(programs, data, name):
    pointrec, check, dump = programs
    converted = run(pointrec, data)
    shown = run(dump, converted.stdout)
    verdicts = run(check, data, "--all")
    if converted.returncode != 0 or shown.returncode != 0 or verdicts.returncode not in (0, 1):
        print(f"FAIL {name}: statuses {converted.returncode}, {shown.returncode}, {verdicts.returncode}")
        return False
    records = shown.stdout.splitlines()
    lines = [VERDICT.match(line) for line in verdicts.stdout.split(b"\n")[:-1]]
    if None in lines:
        print(f"FAIL {name}: a verdict that does not read: {verdicts.stdout.splitlines()[lines.index(None)][:120]!r}")
        return False
    claimed = [line.group(4) for line in lines if line.group(4) is not None]
    if claimed != records:
        at = next((i for i in range(min(len(claimed), len(records))) if claimed[i] != records[i]),
                  min(len(claimed), len(records)))
        print(f"FAIL {name}: converted line {at + 1} of the checker differs from record {at + 1} of the program")
        print("  checker:", claimed[at:at + 1])
        print("  program:", records[at:at + 1])
        return False
    pieces = sum(1 for piece in line_model.lines_of(data) if piece)
    skipped = len(lines) - len(claimed)
    if len(lines) != pieces or (verdicts.returncode == 0) != (skipped == 0):
        print(f"FAIL {name}: {len(lines)} verdicts for {pieces} non-empty lines, {skipped} skipped, "
              f"status {verdicts.returncode}")
        return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pointrec")
    parser.add_argument("check")
    parser.add_argument("dump")
    parser.add_argument("corpora")
    parser.add_argument("--lines", type=int, default=5000)
    parser.add_argument("--seed", type=int, default=20261222)
    arguments = parser.parse_args()
    programs = (arguments.pointrec, arguments.check, arguments.dump)
    ok = True
    inputs = 0
    for folder in sorted(os.listdir(arguments.corpora)):
        for name in sorted(os.listdir(os.path.join(arguments.corpora, folder))):
            with open(os.path.join(arguments.corpora, folder, name), "rb") as file:
                ok &= agree(programs, file.read(), f"corpus {folder}/{name}")
            inputs += 1
    rng = random.Random(arguments.seed)
    ok &= agree(programs, line_model.generated_input(rng, arguments.lines), "generated lines")
    ok &= agree(programs, line_model.near_valid(rng, 1 << 20), "near-valid lines")
    ok &= agree(programs, rng.randbytes(1 << 20), "random bytes")
    print(f"{'ok' if ok else 'FAIL'}: {inputs} corpus inputs and three generated ones")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
