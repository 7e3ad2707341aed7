#!/usr/bin/env bash
# The Windows package: a .zip that holds pointrec.exe.
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null) || { echo "FAIL: cpack"; exit 1; }
package=$(ls "$work"/*.zip) || { echo "FAIL: no .zip"; exit 1; }
unzip -l "$package" | grep -q 'pointrec\.exe$' || { echo "FAIL: pointrec.exe missing from $(basename "$package")"; exit 1; }
echo "packaged: $(basename "$package")"
