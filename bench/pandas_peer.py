#!/usr/bin/python3
"""The conversion as a data user writes it: pandas' C CSV reader for the
text, numpy to pack the records (type 2, total length, the two values times
100000 rounded half away from zero, little-endian, the label and a NUL).

It reads well-formed columns only: every line two numbers and one label
(and as many columns behind it as every other line), one separator
character throughout, quotes only around a whole label, no
line that should be passed over. bench/run.py checks that it writes
pointrec's bytes on each input before timing it there.

  pandas_peer.py [--separator C] < input > output
"""
import argparse
import sys

import numpy
import pandas

HEADER = numpy.dtype([("type", "u1"), ("length", "<u4"), ("first", "<i4"), ("second", "<i4")])  # 13 bytes


def fixed_point(values):
    """Five decimal places, half away from zero."""
    return (numpy.sign(values) * numpy.floor(numpy.abs(values) * 100000 + 0.5)).astype("<i4")


def pack(table):
    count = len(table)
    if count == 0:
        return numpy.empty(0, numpy.uint8)
    labels = table["label"]
    label_sizes = labels.str.len().to_numpy(numpy.int64)
    # Latin-1 maps each byte to one character and back, so labels pass unchanged.
    label_bytes = numpy.frombuffer(("\0".join(labels) + "\0").encode("latin-1"), numpy.uint8)
    headers = numpy.empty(count, HEADER)
    headers["type"] = 2
    headers["length"] = label_sizes + 14
    headers["first"] = fixed_point(table["first"].to_numpy(numpy.float64))
    headers["second"] = fixed_point(table["second"].to_numpy(numpy.float64))
    starts = numpy.concatenate(([0], numpy.cumsum(label_sizes + 14)[:-1]))
    records = numpy.empty(int((label_sizes + 14).sum()), numpy.uint8)
    records[(starts[:, None] + numpy.arange(HEADER.itemsize)).ravel()] = headers.view(numpy.uint8)
    # Each label with its NUL lands behind its own header and every header before it.
    label_shift = numpy.repeat(HEADER.itemsize * numpy.arange(1, count + 1), label_sizes + 1)
    records[numpy.arange(len(label_bytes)) + label_shift] = label_bytes
    return records


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--separator", default=",")
    arguments = parser.parse_args()
    try:
        # The first three columns, of however many a line has.
        table = pandas.read_csv(sys.stdin.buffer, sep=arguments.separator, header=None, usecols=[0, 1, 2],
                                names=["first", "second", "label"], dtype={"label": str},
                                float_precision="round_trip", na_filter=False, encoding="latin-1", engine="c")
    except pandas.errors.EmptyDataError:
        return
    sys.stdout.buffer.write(pack(table).data)


if __name__ == "__main__":
    main()
