#!/usr/bin/env bash
# The program links the C library and nothing of the C++ runtime.
set -u
binary=$1
libraries=$(ldd "$binary") || exit 1
echo "$libraries"
if grep -E 'libstdc\+\+|libgcc_s|libm\.' <<<"$libraries"; then
    echo "FAIL: the program links a runtime beyond the C library"
    exit 1
fi
grep -q 'libc\.so' <<<"$libraries" || { echo "FAIL: no C library in the list"; exit 1; }
