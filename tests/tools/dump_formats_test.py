#!/usr/bin/env python3
"""The inspector's machine-readable forms, each read back by a common reader
and compared with the values and labels in the records' own bytes:

  dump_formats_test.py POINTREC POINTREC_DUMP json     JSON lines by the json
                                                       module, CSV by the csv one
  dump_formats_test.py POINTREC POINTREC_DUMP pandas   CSV by pandas.read_csv
                                                       (skipped without pandas)

POINTREC_WRAPPER, when set, is the emulator command that runs the programs.
"""
import codecs
import csv
import decimal
import io
import json
import os
import struct
import subprocess
import sys
import tempfile

# Lines pointrec converts, with labels of every kind: plain, quoted with
# blanks, with a comma, a double quote, a backslash, a tab, UTF-8, bytes
# that are no UTF-8, empty, ones that read as numbers or as "missing".
LINES = [
    b"12.5,-3.25,Gate7",
    b'-0.001 2 "Main gate"',
    b'0 1 ""',
    b"21474.83647 -21474.83648 edges",
    b"-0.00001 0.00001 a,b",
    b'5 6 a"b',
    b'7 8 "\tq\\"',
    b"1 2 caf\xc3\xa9",
    b"1 2 \xe2\x82\xac\xf0\x9f\x98\x80",
    b"3 4 \x85x\xff",
    b"3 4 \xe2\x82A\xed\xa0\x80\xc0\xaf",
    b"3 4 \xe0\x80\x80\xf0\x80\x80\x80\xf4\x90\x80\x80\xf4\x8f\xbf\xbf",
    b"9 9 007",
    b"9 9 NA",
    b"9 9 nan",
    b'9 9 " lead and trail "',
]


def record(first, second, label):
    return b"\x02" + struct.pack("<iii", len(label) + 14, first, second) + label + b"\0"


# Records that no line gives: line ends in the label, a lone CR among them.
MADE = [record(100000, -100000, b"two\nlines"), record(1, -1, b"cr\ronly"), record(2, -2, b"cr\rlf\r\n"),
        record(0, 0, b'"quoted",')]


def run(program, data, *arguments):
    wrapper = os.environ.get("POINTREC_WRAPPER", "").split()
    result = subprocess.run(wrapper + [program, *arguments], input=data, capture_output=True, timeout=120)
    if result.returncode != 0:
        sys.exit(f"FAIL: {program} {' '.join(arguments)}: status {result.returncode}: {result.stderr[-400:]!r}")
    return result.stdout


def records_of(stream):
    """(first, second, label) of each record, from the bytes themselves."""
    found = []
    at = 0
    while at < len(stream):
        length, first, second = struct.unpack_from("<iii", stream, at + 1)
        found.append((first, second, stream[at + 13 : at + length - 1]))
        at += length
    return found


def escaped_bytes(error):
    """A decoding error handler: each byte that is no UTF-8 as U+00HH."""
    return "".join(chr(byte) for byte in error.object[error.start : error.end]), error.end


codecs.register_error("pointrec_bytes", escaped_bytes)


def scaled(text):
    """A value written with five places, as the record's integer."""
    value = decimal.Decimal(text) * 100000
    if value != value.to_integral_value():
        raise ValueError(f"{text} has more than five places")
    return int(value)


class Checks:
    def __init__(self):
        self.failures = 0

    def equal(self, what, got, expected):
        if got != expected:
            print(f"FAIL: {what}: {got!r}, not {expected!r}")
            self.failures += 1


def inputs(pointrec):
    stream = run(pointrec, b"\n".join(LINES) + b"\n") + b"".join(MADE)
    expected = records_of(stream)
    if len(expected) != len(LINES) + len(MADE):
        sys.exit(f"FAIL: pointrec wrote {len(expected)} records for {len(LINES)} lines")
    return stream, expected


def with_two_files(stream, dump, *arguments):
    """The dump of the stream as two files, the second a copy of the first."""
    with tempfile.TemporaryDirectory() as folder:
        names = [os.path.join(folder, name) for name in ("a.bin", "b.bin")]
        for name in names:
            with open(name, "wb") as file:
                file.write(stream)
        return run(dump, b"", *arguments, *names), names


def check_json(pointrec, dump, checks):
    stream, expected = inputs(pointrec)
    out = run(dump, stream, "--json")
    lines = out.split(b"\n")
    checks.equal("JSON: the output ends with a line end", lines[-1], b"")
    objects = []
    for number, line in enumerate(lines[:-1], 1):
        try:
            objects.append(json.loads(line, parse_float=decimal.Decimal))
        except ValueError as error:
            checks.equal(f"JSON line {number} reads", f"{error}: {line!r}", "a JSON object")
    checks.equal("JSON: objects", len(objects), len(expected))
    for number, (got, (first, second, label)) in enumerate(zip(objects, expected), 1):
        checks.equal(f"JSON record {number}: keys", list(got), ["first", "second", "label"])
        checks.equal(f"JSON record {number}: first", scaled(str(got["first"])), first)
        checks.equal(f"JSON record {number}: second", scaled(str(got["second"])), second)
        checks.equal(f"JSON record {number}: label", got["label"], label.decode("utf-8", "pointrec_bytes"))
    # Valid UTF-8 stands as it is; only a byte that is none is escaped.
    checks.equal("JSON: UTF-8 as it is", b'"label": "caf\xc3\xa9"' in out, True)
    checks.equal("JSON: a byte that is no UTF-8", b'"label": "\\u0085x\\u00ff"' in out, True)
    out, names = with_two_files(stream, dump, "--json")
    objects = [json.loads(line) for line in out.splitlines()]
    checks.equal("JSON of two files: objects", len(objects), 2 * len(expected))
    checks.equal("JSON of two files: keys", list(objects[0]), ["file", "first", "second", "label"])
    checks.equal("JSON of two files: files", [item["file"] for item in objects], [names[0]] * len(expected) + [names[1]] * len(expected))

    # The CSV by the standard library's reader: RFC 4180's quoting.
    out = run(dump, stream, "--csv")
    rows = list(csv.reader(io.StringIO(out.decode("latin-1"), newline="")))
    checks.equal("CSV: header", rows[0], ["first", "second", "label"])
    checks.equal("CSV: rows", len(rows) - 1, len(expected))
    for number, (row, (first, second, label)) in enumerate(zip(rows[1:], expected), 1):
        checks.equal(f"CSV record {number}", (scaled(row[0]), scaled(row[1]), row[2].encode("latin-1")),
                     (first, second, label))
    # Label bytes stand as they are: no escapes.
    checks.equal("CSV: bytes as they are", b"\n3.00000,4.00000,\x85x\xff\n" in out, True)
    checks.equal("CSV: a quote doubled", b'\n5.00000,6.00000,"a""b"\n' in out, True)


def check_pandas(pointrec, dump, checks, pandas):
    stream, expected = inputs(pointrec)
    # Labels stay text ("007", "NA" and "" among them); Latin-1 gives each byte back.
    options = dict(dtype={"label": str}, keep_default_na=False, encoding="latin-1")
    frame = pandas.read_csv(io.BytesIO(run(dump, stream, "--csv")), **options)
    checks.equal("pandas: columns", list(frame.columns), ["first", "second", "label"])
    checks.equal("pandas: rows", len(frame), len(expected))
    for number, (row, (first, second, label)) in enumerate(zip(frame.itertuples(index=False), expected), 1):
        checks.equal(f"pandas record {number}", (round(row.first * 100000), round(row.second * 100000),
                                                 row.label.encode("latin-1")), (first, second, label))
    out, names = with_two_files(stream, dump, "--csv")
    frame = pandas.read_csv(io.BytesIO(out), **options)
    checks.equal("pandas, two files: columns", list(frame.columns), ["file", "first", "second", "label"])
    checks.equal("pandas, two files: files", list(frame["file"]), [names[0]] * len(expected) + [names[1]] * len(expected))


def import_pandas():
    """pandas, or None. Debian's python3-pandas is for Debian's own python3,
    which another python3 first on the path does not see: tried once."""
    try:
        import pandas

        return pandas
    except ImportError:
        debian = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(debian) and os.path.exists(debian) and \
                "POINTREC_PANDAS_TRIED" not in os.environ:
            os.environ["POINTREC_PANDAS_TRIED"] = "1"
            os.execv(debian, [debian, *sys.argv])
        return None


def main():
    pointrec, dump, part = sys.argv[1:4]
    checks = Checks()
    if part == "json":
        check_json(pointrec, dump, checks)
    else:
        pandas = import_pandas()
        if pandas is None:
            print("SKIP: pandas cannot be imported (Debian's python3-pandas; scripts/setup tests installs it)")
            return 77
        check_pandas(pointrec, dump, checks, pandas)
    if checks.failures == 0:
        print(f"pointrec-dump: the {part} checks passed on {len(LINES) + len(MADE)} records")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
