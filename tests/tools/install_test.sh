#!/usr/bin/env bash
# Installs into a temporary prefix, runs the installed programs, and builds
# the Debian package and checks what it holds.
set -u
build=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null || { echo "FAIL: install"; exit 1; }
for file in bin/pointrec bin/pointrec-dump share/man/man1/pointrec.1; do
    [ -e "$work/prefix/$file" ] || { echo "FAIL: $file not installed"; exit 1; }
done
"$work/prefix/bin/pointrec" <"$examples/points.txt" 2>/dev/null | "$work/prefix/bin/pointrec-dump" |
    diff -u "$examples/points.dump" - || { echo "FAIL: the installed programs"; exit 1; }
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) || { echo "FAIL: cpack"; exit 1; }
package=$(ls "$work"/package/*.deb) || { echo "FAIL: no .deb"; exit 1; }
contents=$(dpkg-deb -c "$package")
for file in ./usr/bin/pointrec ./usr/bin/pointrec-dump ./usr/share/man/man1/pointrec.1; do
    grep -q " $file\$" <<<"$contents" || { echo "FAIL: $file missing from $(basename "$package")"; exit 1; }
done
echo "installed and packaged: $(basename "$package")"
