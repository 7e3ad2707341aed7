#!/usr/bin/env bash
# The Windows program imports from KERNEL32.dll and USER32.dll and nothing
# else, and declares the Windows version its imports need: CancelSynchronousIo
# is 6.0 (Vista), so the subsystem version must be 6.0 or later.
set -u
headers=$(x86_64-w64-mingw32-objdump -p "$1")
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort)
echo "$imports"
[ "$imports" = "$(printf 'KERNEL32.dll\nUSER32.dll')" ] || { echo "FAIL: unexpected imports"; exit 1; }
major=$(sed -n 's/^MajorSubsystemVersion\s*//p' <<<"$headers")
echo "subsystem version: $major.$(sed -n 's/^MinorSubsystemVersion\s*//p' <<<"$headers")"
[ -n "$major" ] && [ "$major" -ge 6 ] || { echo "FAIL: subsystem version below 6.0"; exit 1; }
