#!/usr/bin/env bash
# Installs into a temporary prefix, runs the installed programs, and builds
# the Debian package and checks what it holds.
set -u
build=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null || { echo "FAIL: install"; exit 1; }
for file in bin/pointrec bin/pointrec-dump bin/pointrec-check share/man/man1/pointrec.1.gz \
    share/man/man1/pointrec-dump.1.gz share/man/man1/pointrec-check.1.gz \
    share/doc/pointrec/copyright share/doc/pointrec/changelog.gz; do
    [ -e "$work/prefix/$file" ] || { echo "FAIL: $file not installed"; exit 1; }
done
"$work/prefix/bin/pointrec" <"$examples/points.txt" 2>/dev/null | "$work/prefix/bin/pointrec-dump" |
    diff -u "$examples/points.dump" - || { echo "FAIL: the installed programs"; exit 1; }
"$work/prefix/bin/pointrec-check" <"$examples/points.txt" | grep -q '^line 4: no record' ||
    { echo "FAIL: the installed checker"; exit 1; }
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) || { echo "FAIL: cpack"; exit 1; }
package=$(ls "$work"/package/*.deb) || { echo "FAIL: no .deb"; exit 1; }
contents=$(dpkg-deb -c "$package")
for file in ./usr/bin/pointrec ./usr/bin/pointrec-dump ./usr/bin/pointrec-check ./usr/share/man/man1/pointrec.1.gz \
    ./usr/share/man/man1/pointrec-dump.1.gz ./usr/share/man/man1/pointrec-check.1.gz \
    ./usr/share/doc/pointrec/copyright ./usr/share/doc/pointrec/changelog.gz; do
    grep -q " $file\$" <<<"$contents" || { echo "FAIL: $file missing from $(basename "$package")"; exit 1; }
done
dpkg-deb --fsys-tarfile "$package" | tar -xOf - ./usr/share/doc/pointrec/copyright | grep -q '^MIT License$' ||
    { echo "FAIL: the copyright file does not hold the licence"; exit 1; }
# The Debian package checker: errors fail the test, warnings are shown.
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/setup installs it)"; exit 1; }
report=$(lintian "$package" 2>/dev/null) || true
[ -z "$report" ] || echo "$report"
if grep -q '^E:' <<<"$report"; then
    echo "FAIL: lintian reports errors"
    exit 1
fi
echo "installed and packaged: $(basename "$package")"
