#!/usr/bin/env python3
"""The benchmark: pointrec against the floor of the one-byte design (a C
program making exactly the same system calls as one-byte reads and five
writes per record), a Perl script doing the same conversion with buffered
I/O, and a C converter written for speed; and the Windows program under Wine
beside the POSIX build. Every program is checked to write the same records
first. Programs are interleaved run by run so that load from other users of
the machine falls on all of them alike; times are medians.

  bench/run.py [--lines N] [--runs R] [--fast-runs F] [--no-wine] [--wine-pipe-lines N]
"""
import argparse
import datetime
import os
import random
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
WINDOWS_BUILD = os.path.join(ROOT, "build", "windows")
WINDOWS_POINTREC = os.path.join(WINDOWS_BUILD, "pointrec.exe")
WINE_DIR = "/usr/lib/wine"

sys.path.insert(0, os.path.join(ROOT, "tests", "differential"))
import line_model  # noqa: E402


def timed(command, input_path, via_pipe, env=None):
    """Wall and CPU seconds of one run of command alone, its output discarded."""
    with open(input_path, "rb") as source, open(os.devnull, "wb") as sink:
        feeder = None
        if via_pipe:
            feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE)
            stdin = feeder.stdout
        else:
            stdin = source
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=stdin, stdout=sink, stderr=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if feeder:
            feeder.stdout.close()
            feeder.wait()
        if status != 0:
            raise SystemExit(f"{command[-1]} failed with status {status}")
        return wall, usage.ru_utime + usage.ru_stime


def records_of(command, input_path, via_pipe, env=None):
    with open(input_path, "rb") as source:
        if via_pipe:
            result = subprocess.run(command, input=source.read(), capture_output=True, env=env)
        else:
            result = subprocess.run(command, stdin=source, capture_output=True, env=env)
    if result.returncode != 0:
        raise SystemExit(f"{command[-1]} failed with status {result.returncode}")
    return result.stdout


def boundary_input():
    """Lines where the rules change: the model's boundary-heavy generator plus
    the edges written out (rounding at the range ends, 80 digits, CRs inside
    numbers, quotes left open, lines around the 1023-character piece)."""
    rng = random.Random(20261221)
    edges = [
        b"21474.83647 -21474.83648 edge", b"21474.836475 1 over", b"-21474.836485 1 under",
        b"21474.836474,-21474.836484,in", b"0.000005 -0.000005 halves", b"-0.000004 0.0000049 zero",
        b"." + b"0" * 79 + b"5 1 eighty", b"0" * 80 + b" 1 eighty", b"0" * 81 + b" 1 eightyone",
        b"1\r2\r.\r5 3\r4 \"quoted label\"", b"1 2 \"open quote", b"1 2 \"\"", b"1,,2 x", b"+1 2 x",
        b"12.5-3.25 minus", b"1 2 \xe9t\xe9\x85", b"1 2", b"1 2 ", b"1\x002 x", b"1 2 ab\x00cd",
        b"\r\r\r", b"", b"7. .25 dots",
    ]
    for length in (1021, 1022, 1023, 1024, 1025, 2045, 2046, 2047, 3000):
        edges.append(b"1 2 " + b"L" * (length - 4))
        edges.append(b"1 2 " + b"L" * (length - 8) + b"\r\r\r\r")
        edges.append(b"x" * 1019 + b"1 2 piece" + b"\r" * (length % 5))
    data = line_model.generated_input(rng, 20000) + b"\n".join(edges) + b"\n"
    return data + b"5 6 last-line-without-LF"


def check_same_records(programs, generated_path, boundary_path, wine_env):
    """Refuses to go on unless every program writes pointrec's records on the
    generated input and the line model's on the boundary input."""
    ours = records_of([POINTREC], generated_path, False)
    with open(boundary_path, "rb") as source:
        model, _ = line_model.convert(source.read())
    for name, command, on_boundary in programs:
        env = wine_env if command[0].endswith("wine64") else None
        if records_of(command, generated_path, False, env) != ours:
            raise SystemExit(f"{name}: its records on the generated input differ from pointrec's")
        for via_pipe in (False, True) if on_boundary else ():
            if records_of(command, boundary_path, via_pipe, env) != model:
                raise SystemExit(f"{name}: its records on the boundary input from a "
                                 f"{'pipe' if via_pipe else 'file'} differ from the line model's")
    print(f"records checked: {', '.join(name for name, _, _ in programs)} write the same records on the "
          f"generated input; all but Perl match the line model on {os.path.getsize(boundary_path)} bytes of "
          f"boundary lines from a file and from a pipe")


def callgrind_profile(command, input_path, via_pipe):
    """Instructions per function, from callgrind_annotate: [(count, function, object)]."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        valgrind = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + command
        with open(input_path, "rb") as source:
            feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE) if via_pipe else None
            subprocess.run(valgrind, stdin=feeder.stdout if feeder else source, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
            if feeder:
                feeder.stdout.close()
                feeder.wait()
        report = subprocess.run(["callgrind_annotate", "--threshold=100", out], capture_output=True,
                                text=True, check=True).stdout
    functions = []
    for line in report.splitlines():
        match = re.match(r"\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+[^:]*:(.+?)\s+\[(.+)\]$", line)
        if match:
            functions.append((int(match.group(1).replace(",", "")), match.group(2),
                              os.path.realpath(match.group(3))))
    return functions


def own_code_breakdown(input_path, via_pipe, top, program=POINTREC):
    """pointrec's own instructions (not the C library's or the kernel's) per
    input byte, in total and for its top functions."""
    size = os.path.getsize(input_path)
    binary = os.path.realpath(program)
    functions = callgrind_profile([program], input_path, via_pipe)
    own = [(count, re.sub(r"\(.*", "", name)) for count, name, where in functions if where == binary and name]
    total = sum(count for count, _ in own)
    everything = sum(count for count, _, _ in functions)
    return total / size, everything / size, [(name, count / size, count / total) for count, name in own[:top]]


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


class Wine:
    """A private prefix in a temporary folder, with a server kept up for the
    runs so that no run pays for starting one."""

    def __init__(self, scratch):
        self.env = dict(os.environ, WINEPREFIX=os.path.join(scratch, "wine-prefix"), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.loader = os.path.join(WINE_DIR, "wine64")
        self.server = os.path.join(WINE_DIR, "wineserver")

    def run(self, command):
        subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def start(self):
        os.makedirs(self.env["WINEPREFIX"])
        self.run([self.loader, "wineboot", "--init"])
        self.run([self.server, "-w"])
        self.run([self.server, "-p"])
        # Wine's own services start now, not inside a timed run.
        self.run([self.loader, "wineboot"])

    def stop(self):
        self.run([self.server, "-k"])
        self.run([self.server, "-w"])

    def version(self):
        return subprocess.run([self.loader, "--version"], capture_output=True, text=True,
                              env=self.env).stdout.strip()


def build(preset):
    subprocess.run(["cmake", "--preset", preset], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", preset, "--target", "pointrec", "-j", "6"], cwd=ROOT,
                   check=True, stdout=subprocess.DEVNULL)


def generate(path, lines, plan=os.devnull):
    subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), path, plan, str(lines)], check=True)


def ratio(numerator, denominator):
    return f"{numerator / denominator:.3f}" if denominator > 0 else "n/a"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--fast-runs", type=int, default=21,
                        help="runs of pointrec and the C converter, which take a fraction of a second each "
                             "and so need more runs for a steady median (at least --runs)")
    parser.add_argument("--no-wine", action="store_true", help="leave out the Windows program under Wine")
    parser.add_argument("--wine-pipe-lines", type=int, default=100000,
                        help="lines for the Wine pipe runs, which read a byte at a time (at most --lines)")
    arguments = parser.parse_args()
    wine_pipe_lines = min(arguments.wine_pipe_lines, arguments.lines)

    build("native")
    use_wine = not arguments.no_wine
    if use_wine and os.path.exists(os.path.join(WINDOWS_BUILD, "CMakeCache.txt")):
        build("windows")  # an older program would be measured otherwise
    if use_wine and not os.path.exists(WINDOWS_POINTREC):
        print(f"Wine runs skipped: {os.path.relpath(WINDOWS_POINTREC, ROOT)} is not built "
              f"(cmake --preset windows && cmake --build --preset windows)")
        use_wine = False
    if use_wine and not os.access(os.path.join(WINE_DIR, "wine64"), os.X_OK):
        print(f"Wine runs skipped: no {WINE_DIR}/wine64")
        use_wine = False

    scratch = tempfile.mkdtemp()
    wine = None
    try:
        input_path = os.path.join(scratch, "input.txt")
        plan_path = os.path.join(scratch, "plan.bin")
        small_path = os.path.join(scratch, "small.txt")
        wine_pipe_path = os.path.join(scratch, "wine-pipe.txt")
        empty_path = os.path.join(scratch, "empty.txt")
        generate(input_path, arguments.lines, plan_path)
        generate(small_path, 20000)
        generate(wine_pipe_path, wine_pipe_lines)
        open(empty_path, "wb").close()
        boundary_path = os.path.join(scratch, "boundary.txt")
        with open(boundary_path, "wb") as out:
            out.write(boundary_input())

        floor = os.path.join(scratch, "floor")
        converter = os.path.join(scratch, "converter")
        converter_small_blocks = os.path.join(scratch, "converter-small-blocks")
        subprocess.run(["cc", "-O2", "-o", floor, os.path.join(HERE, "floor.c")], check=True)
        subprocess.run(["cc", "-O2", "-o", converter, os.path.join(HERE, "converter.c")], check=True)
        # Lines across block ends are rare with 1 MiB blocks; 13-byte blocks make them common.
        subprocess.run(["cc", "-O2", "-DBLOCK=13", "-o", converter_small_blocks,
                        os.path.join(HERE, "converter.c")], check=True)
        perl = ["perl", os.path.join(HERE, "convert.pl")]

        if use_wine:
            wine = Wine(scratch)
            wine.start()
        windows = [wine.loader, WINDOWS_POINTREC] if wine else None

        checked = [("pointrec", [POINTREC], True), ("Perl", perl, False), ("C converter", [converter], True),
                   ("C converter with 13-byte blocks", [converter_small_blocks], True)]
        if wine:
            checked.append(("Windows program under Wine", windows, True))
        check_same_records(checked, input_path, boundary_path, wine.env if wine else None)

        size = os.path.getsize(input_path)
        print(f"input: {arguments.lines} generated lines, {size} bytes, output to /dev/null; "
              f"median of {arguments.runs} runs ({max(arguments.runs, arguments.fast_runs)} for pointrec and the C "
              f"converter), programs interleaved run by run")
        print(f"machine: {machine_name()}")
        if wine:
            print(f"Wine: {wine.version()}; the Wine pipe runs read {wine_pipe_lines} lines")
        print()

        names = {"pointrec": [POINTREC], "floor": [floor, plan_path], "Perl": perl, "C converter": [converter]}
        samples = {}

        def sample(key, command, path, via_pipe, env=None):
            samples.setdefault(key, []).append(timed(command, path, via_pipe, env))

        for _ in range(arguments.runs):
            for via_pipe in (False, True):
                source = "pipe" if via_pipe else "file"
                for name, command in names.items():
                    sample((name, source), command, input_path, via_pipe)
                    if name != "floor":  # the floor follows a plan for one input only
                        sample((name, source, "empty"), command, empty_path, via_pipe)
                if wine:
                    env = wine.env
                    if via_pipe:
                        sample(("Wine", "pipe"), windows, wine_pipe_path, True, env)
                        sample(("pointrec", "pipe", "Wine's input"), [POINTREC], wine_pipe_path, True)
                    else:
                        sample(("Wine", "file"), windows, input_path, False, env)
                    sample(("Wine", source, "empty"), windows, empty_path, via_pipe, env)
        # The two fast programs again, side by side, until each has its fast runs.
        for _ in range(max(0, arguments.fast_runs - arguments.runs)):
            for via_pipe in (False, True):
                source = "pipe" if via_pipe else "file"
                for name in ("pointrec", "C converter"):
                    sample((name, source), names[name], input_path, via_pipe)
        median = {key: (statistics.median(s[0] for s in runs), statistics.median(s[1] for s in runs))
                  for key, runs in samples.items()}

        print("| input | program | wall s | CPU s | empty input, wall s |")
        print("|---|---|---|---|---|")
        for source in ("file", "pipe"):
            for name in names:
                wall, cpu = median[(name, source)]
                empty = median.get((name, source, "empty"))
                print(f"| {source} | {name} | {wall:.3f} | {cpu:.3f} | "
                      f"{f'{empty[0]:.3f}' if empty else '-'} |")
        print()
        print("For the README (wall time, median; pointrec's time as a ratio of each reference's):")
        print()
        print("| input | pointrec | pointrec / floor | pointrec / Perl | pointrec / C converter | floor | Perl "
              "| C converter |")
        print("|---|---|---|---|---|---|---|---|")
        for source, label in (("file", "regular file"), ("pipe", "pipe")):
            ours = median[("pointrec", source)][0]
            others = [median[(name, source)][0] for name in ("floor", "Perl", "C converter")]
            print(f"| {label} | {ours:.3f} s | " + " | ".join(ratio(ours, other) for other in others) + " | "
                  + " | ".join(f"{other:.3f} s" for other in others) + " |")

        if wine:
            print()
            print("Cost per line: (wall time on the input - wall time on an empty input) / lines; "
                  "Wine's start-up is not counted.")
            print()
            print("| input | lines | Windows under Wine, wall s (empty) | POSIX, wall s (empty) "
                  "| Wine µs/line | POSIX µs/line | Wine / POSIX per line |")
            print("|---|---|---|---|---|---|---|")
            for source, lines, posix_key in (("file", arguments.lines, ("pointrec", "file")),
                                             ("pipe", wine_pipe_lines, ("pointrec", "pipe", "Wine's input"))):
                wine_wall = median[("Wine", source)][0]
                wine_empty = median[("Wine", source, "empty")][0]
                posix_wall = median[posix_key][0]
                posix_empty = median[("pointrec", source, "empty")][0]
                wine_cost = (wine_wall - wine_empty) / lines
                posix_cost = (posix_wall - posix_empty) / lines
                print(f"| {'regular file' if source == 'file' else 'pipe (one-byte reads under Wine)'} | "
                      f"{lines} | {wine_wall:.3f} ({wine_empty:.3f}) | {posix_wall:.3f} ({posix_empty:.3f}) | "
                      f"{wine_cost * 1e6:.3f} | {posix_cost * 1e6:.3f} | {ratio(wine_cost, posix_cost)} |")
            # Under Wine a Unix pipe cannot be peeked, so the program reads it a byte at a time.
        if wine:
            wine.stop()
            wine = None

        print()
        small_size = os.path.getsize(small_path)
        for via_pipe in (False, True):
            source = "pipe" if via_pipe else "file"
            own, everything, _ = own_code_breakdown(small_path, via_pipe, 10)
            print(f"callgrind, 20000 lines ({small_size} bytes) from a {source}: {own:.1f} instructions per "
                  f"input byte in pointrec's own code ({everything:.1f} with the C library and start-up)")
        # Link-time optimisation folds the hot path into one function; the
        # same code built without it shows where the instructions go.
        profile_build = os.path.join(ROOT, "build", "profile")
        subprocess.run(["cmake", "-S", ROOT, "-B", profile_build, "-DCMAKE_BUILD_TYPE=Release", "-DPOINTREC_LTO=OFF",
                        "-DPOINTREC_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", profile_build, "--target", "pointrec", "-j", "4"], check=True,
                       stdout=subprocess.DEVNULL)
        for via_pipe in (False, True):
            source = "pipe" if via_pipe else "file"
            own, _, top = own_code_breakdown(small_path, via_pipe, 10, os.path.join(profile_build, "pointrec"))
            print()
            print(f"where it goes, from a {source}, built without link-time optimisation so that the functions "
                  f"stay apart ({own:.1f} instructions per byte in all):")
            print()
            print("| function | instructions per input byte | share of own code |")
            print("|---|---|---|")
            for name, per_byte, share in top:
                print(f"| `{name}` | {per_byte:.2f} | {share * 100:.1f}% |")
        print()
        functions = callgrind_profile([converter], small_path, False)
        converter_own = sum(count for count, _, where in functions if where == os.path.realpath(converter))
        print(f"callgrind, the C converter on the same 20000 lines from a file: {converter_own / small_size:.1f} "
              f"instructions per input byte in its own code "
              f"({sum(count for count, _, _ in functions) / small_size:.1f} with the C library and start-up)")
        if shutil.which("strace"):
            for via_pipe in (False, True):
                calls = system_calls_per_line(small_path, via_pipe, 20000)
                print(f"system calls per input line from a {'pipe' if via_pipe else 'file'} "
                      f"(strace -c, 20000 lines): {calls:.3f}")
    finally:
        if wine:
            wine.stop()
        shutil.rmtree(scratch)


def machine_name():
    processor = "unknown processor"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    processor = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    system = ""
    try:
        with open("/etc/os-release") as release:
            for line in release:
                if line.startswith("PRETTY_NAME="):
                    system = line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    compiler = subprocess.run(["cc", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    return f"{os.cpu_count()} cores, {processor}, {system}, {compiler}, {datetime.date.today().isoformat()}"


if __name__ == "__main__":
    main()
