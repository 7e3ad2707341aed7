#!/usr/bin/env bash
# scripts/run needs only what building the program needs: on a PATH that
# holds the compiler, CMake, make and the shell's helpers and nothing else,
# scripts/setup finds nothing missing and succeeds without installing, while
# the test legs' group still names what it lacks there.
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in bash awk g++ cmake make; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

missing=$(PATH=$work/bin "$source/scripts/setup" --check 2>&1)
[ -z "$missing" ] || fail "building the program is said to need: $missing"
# Nothing missing, so nothing is installed, as root or not.
output=$(PATH=$work/bin "$source/scripts/setup" 2>&1) || fail "scripts/setup failed: $output"
missing=$(PATH=$work/bin "$source/scripts/setup" --check tests 2>&1)
for package in valgrind python3 groff-base lintian dpkg-dev; do
    grep -qw -- "$package" <<<"$missing" || fail "the tests group does not name $package as missing: '$missing'"
done
[ $failures -eq 0 ] && echo "scripts/run needs: g++ cmake make"
exit $((failures > 0))
