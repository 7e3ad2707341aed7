#!/usr/bin/env bash
# The Windows program imports from KERNEL32.dll and USER32.dll and nothing else.
set -u
imports=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | sort)
echo "$imports"
[ "$imports" = "$(printf 'KERNEL32.dll\nUSER32.dll')" ] || { echo "FAIL: unexpected imports"; exit 1; }
