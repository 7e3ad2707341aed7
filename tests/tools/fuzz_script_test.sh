#!/usr/bin/env bash
# scripts/fuzz keeps the input that made a target fail, says where, and goes
# on with the other targets. Run on a copy of the script, with stand-ins for
# CMake and for the libFuzzer targets: fuzz_run fails on a given input the
# way libFuzzer does, the others pass.
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/build/fuzz/tests/fuzz" "$work/bin"
cp "$source/scripts/fuzz" "$tree/scripts/fuzz"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
for name in line run format text records scans; do
    cat >"$tree/build/fuzz/tests/fuzz/fuzz_$name" <<STUB
#!/usr/bin/env bash
for argument; do
    case \$argument in -artifact_prefix=*) prefix=\${argument#-artifact_prefix=} ;; esac
done
if [ $name = run ]; then
    printf 'the failing input\\n\\x00\\xff' >"\${prefix}crash-0123abcd"
    echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow" >&2
    echo "artifact_prefix='\$prefix'; Test unit written to \${prefix}crash-0123abcd" >&2
    exit 1
fi
echo "Done 100 runs in 1 second(s)" >&2
STUB
    chmod +x "$tree/build/fuzz/tests/fuzz/fuzz_$name"
done
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

PATH=$work/bin:$PATH "$tree/scripts/fuzz" 1 >"$work/output" 2>&1
status=$?
[ $status -eq 1 ] || fail "status $status, not 1"
kept=$tree/build/fuzz-crashes/run/crash-0123abcd
if [ ! -f "$kept" ]; then
    fail "the failing input is not kept in build/fuzz-crashes/run/"
elif ! printf 'the failing input\n\x00\xff' | cmp -s - "$kept"; then
    fail "the kept input differs from the one that failed"
fi
grep -q "^kept: build/fuzz-crashes/run/crash-0123abcd (20 bytes)" "$work/output" ||
    fail "the output does not say where the input is kept"
grep -q "^== fuzz_text" "$work/output" || fail "the targets after the failing one did not run"
if [ $failures -gt 0 ]; then
    cat "$work/output"
    exit 1
fi
echo "scripts/fuzz keeps failing inputs"
