#!/usr/bin/env bash
# The manual page renders without a single warning.
set -u
warnings=$(groff -ww -t -man -Tutf8 "$1" 2>&1 >/dev/null) || { echo "FAIL: groff failed"; exit 1; }
[ -z "$warnings" ] || { echo "FAIL: $warnings"; exit 1; }
echo "renders cleanly: $1"
