#!/usr/bin/env python3
"""The benchmark: pointrec against the floor of its design (a C program
making exactly the same system calls) and a Perl script doing the same
conversion with buffered I/O. Prints a table; times are medians.

  bench/run.py [--lines N] [--runs R]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
POINTREC = os.path.join(ROOT, "build", "native", "pointrec")


def timed(command, input_path, via_pipe):
    """Wall and CPU seconds of one run of command alone, its output discarded."""
    with open(input_path, "rb") as source, open(os.devnull, "wb") as sink:
        feeder = None
        if via_pipe:
            feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE)
            stdin = feeder.stdout
        else:
            stdin = source
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=stdin, stdout=sink, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if feeder:
            feeder.stdout.close()
            feeder.wait()
        if status != 0:
            raise SystemExit(f"{command[0]} failed with status {status}")
        return wall, usage.ru_utime + usage.ru_stime


def median_times(command, input_path, via_pipe, runs):
    samples = [timed(command, input_path, via_pipe) for _ in range(runs)]
    return statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples)


def own_instructions_per_byte(input_path):
    """Instructions executed in pointrec's own code (not the C library or the
    kernel) per input byte, counted by callgrind."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        with open(input_path, "rb") as source:
            subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", POINTREC],
                           stdin=source, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        report = subprocess.run(["callgrind_annotate", "--threshold=100", out], capture_output=True,
                                text=True, check=True).stdout
    own = 0
    binary = os.path.realpath(POINTREC)
    for line in report.splitlines():
        match = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+.*\[(.+)\]$", line)
        if match and os.path.realpath(match.group(2)) == binary:
            own += int(match.group(1).replace(",", ""))
    return own / os.path.getsize(input_path)


def system_calls_per_line(input_path, via_pipe, lines):
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "strace")
        command = ["strace", "-c", "-o", log, POINTREC]
        if via_pipe:
            shell = f"cat {input_path} | {' '.join(command)} > /dev/null 2>&1"
        else:
            shell = f"{' '.join(command)} < {input_path} > /dev/null 2>&1"
        subprocess.run(["sh", "-c", shell], check=True)
        # The closing line: "100.00 seconds usecs/call calls [errors] total".
        total = open(log).read().strip().splitlines()[-1].split()
        return int(total[3]) / lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=5)
    arguments = parser.parse_args()
    subprocess.run(["cmake", "--preset", "native"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "native", "--target", "pointrec"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    scratch = tempfile.mkdtemp()
    try:
        input_path = os.path.join(scratch, "input.txt")
        plan_path = os.path.join(scratch, "plan.bin")
        small_path = os.path.join(scratch, "small.txt")
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), input_path, plan_path,
                        str(arguments.lines)], check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), small_path, os.devnull, "20000"],
                       check=True)
        floor = os.path.join(scratch, "floor")
        subprocess.run(["cc", "-O2", "-o", floor, os.path.join(HERE, "floor.c")], check=True)
        perl = ["perl", os.path.join(HERE, "convert.pl")]

        # The references must do the same job: the same records.
        with open(input_path, "rb") as source:
            ours = subprocess.run([POINTREC], stdin=source, capture_output=True).stdout
        with open(input_path, "rb") as source:
            theirs = subprocess.run(perl, stdin=source, capture_output=True).stdout
        if ours != theirs:
            raise SystemExit("the Perl script's records differ from pointrec's")

        size = os.path.getsize(input_path)
        print(f"input: {arguments.lines} lines, {size} bytes; median of {arguments.runs} runs")
        print(f"machine: {os.cpu_count()} cores, {platform_name()}")
        print()
        print("| input | program | wall s | CPU s | wall / floor | wall / Perl |")
        print("|---|---|---|---|---|---|")
        for via_pipe in (False, True):
            source = "pipe" if via_pipe else "file"
            results = {
                "pointrec": median_times([POINTREC], input_path, via_pipe, arguments.runs),
                "floor (C, same system calls)": median_times([floor, plan_path], input_path, via_pipe,
                                                             arguments.runs),
                "Perl, buffered": median_times(perl, input_path, via_pipe, arguments.runs),
            }
            floor_wall = results["floor (C, same system calls)"][0]
            perl_wall = results["Perl, buffered"][0]
            for name, (wall, cpu) in results.items():
                print(f"| {source} | {name} | {wall:.2f} | {cpu:.2f} | {wall / floor_wall:.2f} | "
                      f"{wall / perl_wall:.2f} |")
        print()
        print(f"instructions in pointrec's own code per input byte (callgrind, 20000 lines from a file): "
              f"{own_instructions_per_byte(small_path):.1f}")
        if shutil.which("strace"):
            for via_pipe in (False, True):
                calls = system_calls_per_line(small_path, via_pipe, 20000)
                print(f"system calls per input line from a {'pipe' if via_pipe else 'file'} "
                      f"(strace -c, 20000 lines): {calls:.2f}")
    finally:
        shutil.rmtree(scratch)


def platform_name():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


if __name__ == "__main__":
    main()
