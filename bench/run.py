#!/usr/bin/env python3
"""The benchmark: pointrec on seven shapes of input (see generate.py), from a
regular file and from a pipe, output to /dev/null, side by side with

  - a C converter written for speed (converter.c, built with cc -O2 and with
    -O3; pointrec is held against the faster of the two),
  - the physical floor (physical_floor.c: 1 MiB reads and a memchr count of
    LF, nothing else), below which no conversion can go,
  - pandas' C CSV reader with numpy packing (pandas_peer.py), on the shapes
    where it writes pointrec's bytes,
  - optionally a second pointrec binary (--baseline, e.g. an older build),

and, on the typical lines, the slow references (the floor of the one-byte
design, floor.c; a Perl script, convert.pl; the Windows program under Wine,
both builds of it where both are configured). Every program is checked to
write the same records first. Programs are interleaved run by run, so that
load from other users of the machine falls on all of them alike; times are
medians, and a ratio is the median of the ratios of runs made side by side.
Then callgrind counts the instructions per input byte on each shape (an
empty input's count subtracted) and where pointrec's go on typical lines.

  bench/run.py [--quick] [--check-only] [--bytes N] [--runs R] [--fast-runs F]
               [--baseline PATH] [--shapes S,...] [--no-slow] [--no-wine]
"""
import argparse
import datetime
import os
import platform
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
# The Windows program in the MSVC dialect (clang-cl), timed beside the
# mingw-w64 one when its build is configured.
CLANG_CL_BUILD = os.path.join(ROOT, "build", "windows-clang-cl")
CLANG_CL_POINTREC = os.path.join(CLANG_CL_BUILD, "pointrec.exe")
WINE_DIR = "/usr/lib/wine"
# The Wine file runs read the typical lines this many times over: on one copy
# Wine's start-up, which moves between runs, weighs as much as the lines, and
# on four the two Windows builds' ratio still moved by a tenth between runs.
WINE_FILE_COPIES = 12
PANDAS_PEER = os.path.join(HERE, "pandas_peer.py")
CONVERTER_LEVELS = ("-O2", "-O3")

sys.path.insert(0, os.path.join(ROOT, "tests", "differential"))
import line_model  # noqa: E402
import generate  # noqa: E402

SEPARATORS = {"short": " ", "wide": "\t"}  # the column separator pandas is told; "," elsewhere
# Why pandas may not read a shape as pointrec does; run.py finds out by trying.
PANDAS_LIMITS = {
    "invalid": "lines that make no record (a comment, a missing label, a number out of range, two "
               "separators in a row) are not passed over: a line with too few or too many fields stops "
               "the reader, a text in a number column makes the column text",
}


def timed(command, input_path, via_pipe, env=None):
    """Wall and CPU seconds of one run of command alone, its output discarded."""
    # Standard error goes to a file, so that a failed run can say what it said.
    with open(input_path, "rb") as source, open(os.devnull, "wb") as sink, tempfile.TemporaryFile() as said:
        feeder = None
        if via_pipe:
            feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE)
            stdin = feeder.stdout
        else:
            stdin = source
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=stdin, stdout=sink, stderr=said, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if feeder:
            feeder.stdout.close()
            feeder.wait()
        if status != 0:
            said.seek(0)
            last = said.read()[-2000:].decode(errors="replace")
            raise SystemExit(f"{' '.join(command)} < {input_path}{' (through a pipe)' if via_pipe else ''} "
                             f"failed with status {status}; its standard error ended:\n{last}")
        return wall, usage.ru_utime + usage.ru_stime


def run_for_records(command, input_path, via_pipe, env=None):
    with open(input_path, "rb") as source:
        if via_pipe:
            return subprocess.run(command, input=source.read(), capture_output=True, env=env)
        return subprocess.run(command, stdin=source, capture_output=True, env=env)


def records_of(command, input_path, via_pipe, env=None):
    result = run_for_records(command, input_path, via_pipe, env)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed with status {result.returncode}")
    return result.stdout


def peak_memory(command, input_path):
    """Peak resident bytes of one run, or None. Measured through GNU time: a
    child started from this Python process would count its parent's pages in
    its own peak, since the peak survives exec."""
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    with tempfile.NamedTemporaryFile("r") as report, open(input_path, "rb") as source:
        # The figure goes to a file of its own: a program's own standard error need not end in a line break.
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *command], stdin=source,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        said = report.read().strip()
    return int(said) * 1024 if result.returncode == 0 and said.isdigit() else None


def records_file(path):
    with open(path, "rb") as records:
        return records.read()


def first_difference(ours, theirs):
    for at, (a, b) in enumerate(zip(ours, theirs)):
        if a != b:
            return at
    return min(len(ours), len(theirs))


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


def python_with_pandas():
    """An interpreter that imports pandas and numpy: Debian's python3-pandas
    is for /usr/bin/python3, which need not be the python3 running this."""
    for interpreter in dict.fromkeys((sys.executable, "/usr/bin/python3")):
        if os.access(interpreter, os.X_OK) and subprocess.run(
                [interpreter, "-c", "import pandas, numpy"], capture_output=True).returncode == 0:
            return interpreter
    return None


def broken_promise(shape, data):
    """What the shape's lines fail to be, by the line model, or None."""
    lines = data.split(b"\n")[:-1]
    made = [line_model.record(line.replace(b"\r", b"")) for line in lines]
    skipped = sum(record is None for record in made)
    if shape == "invalid":
        if not 0.25 <= skipped / len(lines) <= 0.35:
            return f"{skipped} of {len(lines)} lines make no record, not about 30%"
        return None
    if skipped:
        return f"{skipped} of {len(lines)} lines make no record"
    checks = {
        "wide": wide_line_holds,
        "short": lambda line, record: len(line) == 5,
        "long-labels": lambda line, record: 80 <= len(record) - 14 <= 400 and b" " in record[13:],
        "long-numbers": lambda line, record: all(
            15 <= len(number) - 1 <= 20 for number in re.findall(rb"[0-9]*\.[0-9]*", line)),
        "crlf": lambda line, record: line.endswith(b"\r") and b"\r" not in line[:-1],
        "typical": lambda line, record: b"\r" not in line,
    }
    for line, record in zip(lines, made):
        if not checks[shape](line, record):
            return f"the line {line[:80]!r} is not of its shape"
    return None


def wide_line_holds(line, record):
    """A wide line: two numbers right-aligned in blanks to their width, then
    the record's label, in UTF-8 with a character past ASCII, and the ignored
    columns, all separated by tabs."""
    columns = line.split(b"\t")
    if len(columns) != 3 + generate.WIDE_IGNORED_COLUMNS:
        return False
    for number in columns[:2]:
        digits = number.lstrip(b" ")
        if (len(number) != generate.WIDE_NUMBER_WIDTH or digits == number
                or not re.fullmatch(rb"-?[0-9]+\.[0-9]+", digits)):
            return False
    label = columns[2]
    try:
        label.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return record[13:-1] == label and max(label) >= 0x80


def check_records(shapes, checked, peer, boundary_path, wine_env):
    """Refuses to go on unless the shapes' lines are what they claim to be,
    pointrec writes the line model's records on a small input of each shape,
    and every checked program writes pointrec's records on each shape; the
    fast programs must also match the model on the boundary lines from a file
    and from a pipe. Returns the shapes the pandas peer writes pointrec's
    records on, and why it is left out of each other one."""
    for shape, paths in shapes.items():
        data = open(paths["small"], "rb").read()
        broken = broken_promise(shape, data)
        if broken:
            raise SystemExit(f"the {shape} input is not what it should be: {broken}")
        model, _ = line_model.convert(data)
        for via_pipe in (False, True):
            if records_of([POINTREC], paths["small"], via_pipe) != model:
                raise SystemExit(f"pointrec: its records on the small {shape} input differ from the line model's")
    with open(boundary_path, "rb") as source:
        model, _ = line_model.convert(source.read())
    for name, commands, on_boundary in checked:
        any_command = next(iter(commands.values()))
        env = wine_env if any_command[0].endswith("wine64") else None
        for shape in commands:
            if records_of(commands[shape], shapes[shape]["full"], False, env) != records_file(shapes[shape]["ours"]):
                raise SystemExit(f"{name}: its records on the {shape} input differ from pointrec's")
        for via_pipe in (False, True) if on_boundary else ():
            if records_of(any_command, boundary_path, via_pipe, env) != model:
                raise SystemExit(f"{name}: its records on the boundary input from a "
                                 f"{'pipe' if via_pipe else 'file'} differ from the line model's")
    print("records checked: every shape is what it claims by the line model, and pointrec writes the model's "
          "records on a small input of each; "
          + "; ".join(f"{name} writes pointrec's records on {', '.join(commands)}"
                      for name, commands, _ in checked if name != "pointrec")
          + f"; all but Perl match the line model on {os.path.getsize(boundary_path)} bytes of boundary lines "
            f"from a file and from a pipe")
    readable, left_out = {}, {}
    for shape, paths in shapes.items():
        if not peer:
            left_out[shape] = "no interpreter here imports pandas and numpy (scripts/setup bench installs them)"
            continue
        command = peer + ["--separator", SEPARATORS.get(shape, ",")]
        result = run_for_records(command, paths["full"], False)
        if result.returncode != 0:
            said = result.stderr.decode(errors="replace").strip().splitlines()
            found = f"it failed with status {result.returncode} ({said[-1] if said else 'no message'})"
        elif result.stdout != records_file(paths["ours"]):
            ours = records_file(paths["ours"])
            found = (f"its records differ from pointrec's from byte {first_difference(ours, result.stdout)} "
                     f"of {len(ours)}")
        else:
            readable[shape] = command
            continue
        left_out[shape] = f"{found}; {PANDAS_LIMITS.get(shape, 'it does not read these lines as pointrec does')}"
    print(f"pandas writes pointrec's records on: {', '.join(readable) or 'none'}")
    for shape, why in left_out.items():
        print(f"pandas left out of {shape}: {why}")
    return readable


def run_callgrind(command, input_path, via_pipe, out):
    valgrind = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + command
    with open(input_path, "rb") as source:
        feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE) if via_pipe else None
        subprocess.run(valgrind, stdin=feeder.stdout if feeder else source, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        if feeder:
            feeder.stdout.close()
            feeder.wait()


def callgrind_total(command, input_path, via_pipe):
    """Every instruction a run executes, start-up and the C library's included."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        run_callgrind(command, input_path, via_pipe, out)
        with open(out) as counts:
            for line in counts:
                if line.startswith(("summary:", "totals:")):
                    return int(line.split()[1])
    raise SystemExit(f"callgrind wrote no total for {' '.join(command)}")


def instructions_per_byte(command, input_path, empty_path, via_pipe):
    """Instructions per input byte, the run on an empty input subtracted, so
    that starting the program is not counted."""
    return ((callgrind_total(command, input_path, via_pipe) - callgrind_total(command, empty_path, via_pipe))
            / os.path.getsize(input_path))


def callgrind_profile(command, input_path, via_pipe):
    """Instructions per function, from callgrind_annotate: [(count, function, object)]."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        run_callgrind(command, input_path, via_pipe, out)
        report = subprocess.run(["callgrind_annotate", "--threshold=100", out], capture_output=True,
                                text=True, check=True).stdout
    functions = []
    for line in report.splitlines():
        # The object is the last bracket: a name may hold one of its own ("[clone .constprop.0]").
        match = re.match(r"\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+[^:]*:(.+?)\s+\[([^\[\]]+)\]$", line)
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
    # The name without its argument list ("(anonymous namespace)::" is no argument list).
    own = [(count, re.sub(r"\(.*", "", name.replace("(anonymous namespace)::", "")))
           for count, name, where in functions if where == binary and name]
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


def compile_c(scratch, name, source, *flags, optimisation="-O2"):
    binary = os.path.join(scratch, name)
    subprocess.run(["cc", optimisation, *flags, "-o", binary, os.path.join(HERE, source)], check=True)
    return binary


def median_ratio(samples, numerator, denominator):
    """The median over the runs made side by side of numerator's wall time over denominator's."""
    times = {run: wall for run, wall, _ in samples.get(denominator, [])}
    ratios = [wall / times[run] for run, wall, _ in samples.get(numerator, []) if times.get(run, 0) > 0]
    return statistics.median(ratios) if ratios else None


def shown(value, digits=2):
    return "-" if value is None else f"{value:.{digits}f}"


def shown_ratio(value):
    """Two decimals, or two significant digits for the small ratios to the slow programs."""
    return "-" if value is None else f"{value:.2f}" if value >= 0.1 else f"{value:.2g}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bytes", type=int, help=f"bytes per shape (default {generate.DEFAULT_BYTES}, "
                        "3000000 with --quick)")
    parser.add_argument("--runs", type=int, help="runs of the slow programs: pandas, Perl, the one-byte floor, "
                        "Wine from a pipe (default 3, 2 with --quick)")
    parser.add_argument("--fast-runs", type=int, help="runs of pointrec, the C converter, the physical floor and "
                        "the baseline, which take a fraction of a second each and so need more runs for a steady "
                        "median (default 21, 7 with --quick; at least --runs)")
    parser.add_argument("--shapes", default=",".join(generate.SHAPES), help="the shapes to run, comma-separated")
    parser.add_argument("--baseline", help="a second pointrec binary to time side by side, e.g. an older build")
    parser.add_argument("--no-slow", action="store_true",
                        help="leave out Perl, the one-byte floor and the Windows program under Wine")
    parser.add_argument("--no-wine", action="store_true", help="leave out the Windows program under Wine")
    parser.add_argument("--wine-pipe-lines", type=int, default=100000,
                        help="lines for the Wine pipe runs, which read a byte at a time")
    parser.add_argument("--wine-file-runs", type=int, default=9,
                        help="runs of the Windows program and pointrec from a file of the typical lines "
                        f"{WINE_FILE_COPIES} times over (default 9, at most --fast-runs)")
    parser.add_argument("--quick", action="store_true", help="small inputs, few runs, no slow programs, no "
                        "profile build: about a minute")
    parser.add_argument("--check-only", action="store_true", help="generate and check, time nothing")
    arguments = parser.parse_args()
    quick = arguments.quick
    size = arguments.bytes or (3000000 if quick else generate.DEFAULT_BYTES)
    runs = arguments.runs or (2 if quick else 3)
    fast_runs = max(runs, arguments.fast_runs or (7 if quick else 21))
    shape_names = arguments.shapes.split(",")
    for shape in shape_names:
        if shape not in generate.SHAPES:
            raise SystemExit(f"no shape {shape}: the shapes are {', '.join(generate.SHAPES)}")
    slow = not (arguments.no_slow or quick) and "typical" in shape_names
    baseline = os.path.abspath(arguments.baseline) if arguments.baseline else None

    build("native")
    use_wine = slow and not arguments.no_wine
    if use_wine and os.path.exists(os.path.join(WINDOWS_BUILD, "CMakeCache.txt")):
        build("windows")  # an older program would be measured otherwise
    if use_wine and not os.path.exists(WINDOWS_POINTREC):
        print(f"Wine runs skipped: {os.path.relpath(WINDOWS_POINTREC, ROOT)} is not built "
              f"(cmake --preset windows && cmake --build --preset windows)")
        use_wine = False
    if use_wine and not os.access(os.path.join(WINE_DIR, "wine64"), os.X_OK):
        print(f"Wine runs skipped: no {WINE_DIR}/wine64")
        use_wine = False
    use_clang_cl = use_wine and os.path.exists(os.path.join(CLANG_CL_BUILD, "CMakeCache.txt"))
    if use_clang_cl:
        build("windows-clang-cl")

    scratch = tempfile.mkdtemp()
    wine = None
    try:
        shapes = {}
        for shape in shape_names:
            paths = {"full": os.path.join(scratch, f"{shape}.txt"),
                     "small": os.path.join(scratch, f"{shape}-small.txt")}
            data = generate.shape_input(shape, size)
            with open(paths["full"], "wb") as out:
                out.write(data)
            if shape == "typical" and slow:
                plan_path = os.path.join(scratch, "plan.bin")
                with open(plan_path, "wb") as out:
                    out.write(generate.floor_plan(data))
            with open(paths["small"], "wb") as out:
                out.write(generate.shape_input(shape, 200000))
            paths["lines"] = data.count(b"\n")
            shapes[shape] = paths
        for paths in shapes.values():
            # On disk: the records of every shape held here would count in each child's peak memory.
            paths["ours"] = paths["full"] + ".records"
            with open(paths["ours"], "wb") as out:
                out.write(records_of([POINTREC], paths["full"], False))
        empty_path = os.path.join(scratch, "empty.txt")
        open(empty_path, "wb").close()
        boundary_path = os.path.join(scratch, "boundary.txt")
        with open(boundary_path, "wb") as out:
            out.write(boundary_input())

        # Each optimisation level of the C converter is timed; pointrec is held against the faster.
        converters = {f"C converter {level}": compile_c(scratch, f"converter{level}", "converter.c",
                                                         optimisation=level) for level in CONVERTER_LEVELS}
        # Lines across block ends are rare with 1 MiB blocks; 13-byte blocks make them common.
        converter_small_blocks = compile_c(scratch, "converter-small-blocks", "converter.c", "-DBLOCK=13")
        physical_floor = compile_c(scratch, "physical-floor", "physical_floor.c")
        perl = ["perl", os.path.join(HERE, "convert.pl")]
        interpreter = python_with_pandas()
        peer = [interpreter, PANDAS_PEER] if interpreter else None

        if use_wine:
            wine = Wine(scratch)
            wine.start()
        windows = [wine.loader, WINDOWS_POINTREC] if wine else None
        windows_clang_cl = [wine.loader, CLANG_CL_POINTREC] if wine and use_clang_cl else None

        every_shape = lambda command: {shape: command for shape in shapes}  # noqa: E731
        checked = [("pointrec", every_shape([POINTREC]), True)]
        checked += [(name, every_shape([binary]), True) for name, binary in converters.items()]
        checked.append(("C converter with 13-byte blocks", every_shape([converter_small_blocks]), True))
        if baseline:
            checked.append(("baseline", every_shape([baseline]), True))
        if slow:
            checked.append(("Perl", {"typical": perl}, False))
        if wine:
            checked.append(("Windows program under Wine", {"typical": windows}, True))
        if windows_clang_cl:
            checked.append(("Windows program (clang-cl) under Wine", {"typical": windows_clang_cl}, True))
        pandas_commands = check_records(shapes, checked, peer, boundary_path, wine.env if wine else None)
        if arguments.check_only:
            return

        # (name, its command on each shape it runs on, fast or slow)
        programs = [("pointrec", every_shape([POINTREC]), True)]
        programs += [(name, every_shape([binary]), True) for name, binary in converters.items()]
        programs.append(("physical floor", every_shape([physical_floor]), True))
        if baseline:
            programs.append(("baseline", every_shape([baseline]), True))
        programs.append(("pandas", pandas_commands, False))
        if slow:
            floor = compile_c(scratch, "floor", "floor.c")
            programs += [("one-byte floor", {"typical": [floor, plan_path]}, False), ("Perl", {"typical": perl}, False)]

        inputs = ", ".join(f"{shape} {os.path.getsize(paths['full'])} bytes ({paths['lines']} lines)"
                           for shape, paths in shapes.items())
        print(f"inputs: {inputs}; "
              f"output to /dev/null; median of {runs} runs ({fast_runs} for "
              f"{', '.join(name for name, _, fast in programs if fast)}), "
              f"programs interleaved run by run")
        print(f"machine: {machine_name()}")
        print(f"pointrec: {POINTREC} of commit {commit_of(ROOT)}" + (f"; baseline: {baseline}" if baseline else ""))
        if wine:
            print(f"Wine: {wine.version()}; the Wine pipe runs read {arguments.wine_pipe_lines} lines; Windows "
                  f"programs: {os.path.relpath(WINDOWS_POINTREC, ROOT)} (mingw-w64)"
                  + (f" and {os.path.relpath(CLANG_CL_POINTREC, ROOT)} (clang-cl)" if windows_clang_cl else ""))
        print()

        wine_pipe_path = os.path.join(scratch, "wine-pipe.txt")
        wine_file_path = os.path.join(scratch, "wine-file.txt")
        wine_file_runs = min(fast_runs, arguments.wine_file_runs)
        if wine:
            typical_bytes = open(shapes["typical"]["full"], "rb").read()
            with open(wine_pipe_path, "wb") as out:
                out.write(b"".join(typical_bytes.splitlines(keepends=True)[:arguments.wine_pipe_lines]))
            with open(wine_file_path, "wb") as out:
                out.write(typical_bytes * WINE_FILE_COPIES)
        samples = {}

        def sample(key, run, command, path, via_pipe, env=None):
            samples.setdefault(key, []).append((run, *timed(command, path, via_pipe, env)))

        for run in range(fast_runs):
            for shape, paths in shapes.items():
                for source in ("file", "pipe"):
                    for name, commands, fast in programs:
                        if shape in commands and (fast or run < runs):
                            sample((name, shape, source), run, commands[shape], paths["full"], source == "pipe")
            if wine and run < wine_file_runs:
                # The programs one after the other on the same input, and each on an empty one; the
                # two Windows builds take turns at going first.
                builds = [("Wine", windows)] + ([("Wine clang-cl", windows_clang_cl)] if windows_clang_cl else [])
                for name, command in builds[::-1] if run % 2 else builds:
                    sample((name, "wine-file", "file"), run, command, wine_file_path, False, wine.env)
                    sample((name, "empty", "file"), run, command, empty_path, False, wine.env)
                sample(("pointrec", "wine-file", "file"), run, [POINTREC], wine_file_path, False)
                sample(("pointrec", "empty", "file"), run, [POINTREC], empty_path, False)
            if run >= runs:
                continue
            # Start-up on an empty input, for the Wine per-line figures and pandas' import.
            if not wine:
                sample(("pointrec", "empty", "file"), run, [POINTREC], empty_path, False)
            sample(("pointrec", "empty", "pipe"), run, [POINTREC], empty_path, True)
            if peer:
                sample(("pandas", "empty", "file"), run, peer, empty_path, False)
            if wine:
                sample(("Wine", "wine-pipe", "pipe"), run, windows, wine_pipe_path, True, wine.env)
                sample(("pointrec", "wine-pipe", "pipe"), run, [POINTREC], wine_pipe_path, True)
                sample(("Wine", "empty", "pipe"), run, windows, empty_path, True, wine.env)
        median = {key: tuple(statistics.median(s[i] for s in runs_of) for i in (1, 2))
                  for key, runs_of in samples.items()}

        peaks = {(name, shape): peak_memory(commands[shape], shapes[shape]["full"])
                 for name, commands, _ in programs for shape in commands}
        print("Every program, wall and CPU time (median), peak memory (from a file, GNU time); the ratio is "
              "pointrec's wall time over "
              "the program's, the median of the runs side by side:")
        print()
        print("| shape | input | program | wall s | CPU s | peak MB | pointrec / program |")
        print("|---|---|---|---|---|---|---|")
        for shape in shapes:
            for source in ("file", "pipe"):
                for name, _, _ in programs:
                    if (name, shape, source) in median:
                        wall, cpu = median[(name, shape, source)]
                        peak = peaks[(name, shape)]
                        ratio = None if name == "pointrec" else median_ratio(
                            samples, ("pointrec", shape, source), (name, shape, source))
                        print(f"| {shape} | {source} | {name} | {wall:.3f} | {cpu:.3f} | "
                              f"{shown(peak and peak / 1e6, 1)} | "
                              f"{shown_ratio(ratio)} |")
        if peer:
            print()
            print(f"pandas on an empty input (starting Python and importing pandas): "
                  f"{median[('pandas', 'empty', 'file')][0]:.3f} s")
        print()
        references = ["C converter"] + [name for name in ("physical floor", "pandas", "baseline")
                                        if any(name == program for program, _, _ in programs)]
        print("Summary: pointrec's time and its ratio to each reference's (median of the runs side by side); "
              "the C converter's is the faster build's on that input (lower median wall time), named in brackets:")
        print()
        print("| shape | input | pointrec | " + " | ".join(f"/ {name}" for name in references) + " |")
        print("|---|---|---|" + "---|" * len(references))
        for shape in shapes:
            for source in ("file", "pipe"):
                faster = min(converters, key=lambda name: median[(name, shape, source)][0])
                cells = []
                for name in references:
                    against = faster if name == "C converter" else name
                    cell = shown_ratio(median_ratio(samples, ("pointrec", shape, source), (against, shape, source)))
                    cells.append(f"{cell} ({faster.split()[-1]})" if name == "C converter" else cell)
                print(f"| {shape} | {source} | {median[('pointrec', shape, source)][0]:.3f} s | "
                      + " | ".join(cells) + " |")
        if slow:
            print()
            print("The slow references on the typical lines:")
            print()
            print("| input | one-byte floor | pointrec / one-byte floor | Perl | pointrec / Perl |")
            print("|---|---|---|---|---|")
            for source in ("file", "pipe"):
                cells = []
                for name in ("one-byte floor", "Perl"):
                    cells += [f"{median[(name, 'typical', source)][0]:.2f} s",
                              shown_ratio(median_ratio(samples, ("pointrec", "typical", source),
                                                       (name, "typical", source)))]
                print(f"| {source} | " + " | ".join(cells) + " |")

        if wine:
            print()
            print("Cost per line: (wall time on the input - wall time on an empty input) / lines; "
                  f"Wine's start-up is not counted. From a file: the typical lines {WINE_FILE_COPIES} times over, "
                  f"medians of {wine_file_runs} runs; from a pipe: medians of {runs} runs.")
            print()
            print("| input | lines | Windows under Wine, wall s (empty) | POSIX, wall s (empty) "
                  "| Wine µs/line | POSIX µs/line | Wine / POSIX per line |")
            print("|---|---|---|---|---|---|---|")
            for source, lines, key in (("file", shapes["typical"]["lines"] * WINE_FILE_COPIES, "wine-file"),
                                       ("pipe", arguments.wine_pipe_lines, "wine-pipe")):
                wine_wall = median[("Wine", key, source)][0]
                wine_empty = median[("Wine", "empty", source)][0]
                posix_wall = median[("pointrec", key, source)][0]
                posix_empty = median[("pointrec", "empty", source)][0]
                wine_cost = (wine_wall - wine_empty) / lines
                posix_cost = (posix_wall - posix_empty) / lines
                print(f"| {'regular file' if source == 'file' else 'pipe (one-byte reads under Wine)'} | "
                      f"{lines} | {wine_wall:.3f} ({wine_empty:.3f}) | {posix_wall:.3f} ({posix_empty:.3f}) | "
                      f"{wine_cost * 1e6:.3f} | {posix_cost * 1e6:.3f} | {shown_ratio(wine_cost / posix_cost)} |")
                if source == "file" and windows_clang_cl:
                    clang_wall = median[("Wine clang-cl", key, source)][0]
                    clang_empty = median[("Wine clang-cl", "empty", source)][0]
                    clang_cost = (clang_wall - clang_empty) / lines
                    print(f"| regular file, the clang-cl build | {lines} | {clang_wall:.3f} ({clang_empty:.3f}) | "
                          f"{posix_wall:.3f} ({posix_empty:.3f}) | {clang_cost * 1e6:.3f} | {posix_cost * 1e6:.3f} | "
                          f"{shown_ratio(clang_cost / posix_cost)} |")
            if windows_clang_cl:
                print()
                print(f"The clang-cl build over the mingw-w64 build per line under Wine, from a file (the median of "
                      f"the {wine_file_runs} runs' ratios, each program's empty run of that round subtracted): "
                      f"{shown_ratio(per_line_ratio(samples, 'Wine clang-cl', 'Wine'))}")
            # Under Wine a Unix pipe cannot be peeked, so the program reads it a byte at a time.
            wine.stop()
            wine = None

        instructions_by_shape(shapes, converters, empty_path)
        profile_typical_lines(scratch, converters, profile_breakdown=not quick)
    finally:
        if wine:
            wine.stop()
        shutil.rmtree(scratch)


def per_line_ratio(samples, numerator, denominator):
    """The median over the rounds of the Wine file runs of one program's cost
    per line over another's, each less its own run on an empty input."""
    def costs(name):
        empty = {run: wall for run, wall, _ in samples[(name, "empty", "file")]}
        return {run: wall - empty[run] for run, wall, _ in samples[(name, "wine-file", "file")]}
    over, under = costs(numerator), costs(denominator)
    return statistics.median(over[run] / under[run] for run in over if under.get(run, 0) > 0)


def instructions_by_shape(shapes, converters, empty_path):
    """callgrind's count of every instruction a run executes, start-up and
    the C library's included, less the count on an empty input, per input
    byte, on the small input of each shape."""
    print()
    print("Instructions per input byte (callgrind; every instruction of the run, the C library's included, less "
          "those of a run on an empty input), on the 200 KB input of each shape:")
    print()
    print("| shape | bytes | pointrec, file | pointrec, pipe | " + " | ".join(f"{name}, file" for name in converters)
          + " |")
    print("|---|---|---|---|" + "---|" * len(converters))
    for shape, paths in shapes.items():
        cells = [instructions_per_byte([POINTREC], paths["small"], empty_path, via_pipe) for via_pipe in (False, True)]
        cells += [instructions_per_byte([binary], paths["small"], empty_path, False) for binary in converters.values()]
        print(f"| {shape} | {os.path.getsize(paths['small'])} | " + " | ".join(f"{cell:.1f}" for cell in cells) + " |")


def profile_typical_lines(scratch, converters, profile_breakdown):
    """Instructions per input byte on 20,000 typical lines (callgrind) and system calls per line (strace)."""
    small_path = os.path.join(scratch, "callgrind.txt")
    data = b"".join(generate.shape_input("typical", 600000).splitlines(keepends=True)[:20000])
    with open(small_path, "wb") as out:
        out.write(data)
    small_size = len(data)
    print()
    for via_pipe in (False, True):
        source = "pipe" if via_pipe else "file"
        own, everything, _ = own_code_breakdown(small_path, via_pipe, 10)
        print(f"callgrind, 20000 typical lines ({small_size} bytes) from a {source}: {own:.1f} instructions per "
              f"input byte in pointrec's own code ({everything:.1f} with the C library and start-up)")
    if profile_breakdown:
        # Link-time optimisation folds the hot path into one function; the
        # same code built without it shows where the instructions go.
        profile_build = os.path.join(ROOT, "build", "profile")
        subprocess.run(["cmake", "-S", ROOT, "-B", profile_build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DPOINTREC_LTO=OFF", "-DPOINTREC_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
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
    for name, converter in converters.items():
        functions = callgrind_profile([converter], small_path, False)
        converter_own = sum(count for count, _, where in functions if where == os.path.realpath(converter))
        print(f"callgrind, the {name} on the same lines from a file: {converter_own / small_size:.1f} "
              f"instructions per input byte in its own code "
              f"({sum(count for count, _, _ in functions) / small_size:.1f} with the C library and start-up)")
    if shutil.which("strace"):
        for via_pipe in (False, True):
            calls = system_calls_per_line(small_path, via_pipe, 20000)
            print(f"system calls per input line from a {'pipe' if via_pipe else 'file'} "
                  f"(strace -c, 20000 lines): {calls:.3f}")


def commit_of(directory):
    result = subprocess.run(["git", "-C", directory, "log", "-1", "--format=%h %s"], capture_output=True, text=True)
    dirty = subprocess.run(["git", "-C", directory, "status", "--porcelain", "--untracked-files=no"],
                           capture_output=True, text=True).stdout.strip()
    return (result.stdout.strip()[:60] or "unknown") + (" (with changes not committed)" if dirty else "")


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
    compilers = [subprocess.run([name, "--version"], capture_output=True, text=True).stdout.split("\n")[0]
                 for name in ("cc", "c++")]
    return (f"{os.cpu_count()} cores, {processor}, {system}, Linux {platform.release()}, cc: {compilers[0]}, "
            f"c++: {compilers[1]}, {datetime.date.today().isoformat()}")


if __name__ == "__main__":
    main()
