#!/usr/bin/env bash
# The Windows package: a .zip that holds pointrec.exe and the licence.
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null) || { echo "FAIL: cpack"; exit 1; }
package=$(ls "$work"/*.zip) || { echo "FAIL: no .zip"; exit 1; }
for file in pointrec.exe LICENSE.txt; do
    unzip -l "$package" | grep -qE "[ /]$file\$" || { echo "FAIL: $file missing from $(basename "$package")"; exit 1; }
done
echo "packaged: $(basename "$package")"
