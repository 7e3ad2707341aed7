#!/usr/bin/env bash
# The Windows package: a .zip that holds what a Windows user needs, each
# program's .exe, the licence and a text for Windows users (in CR LF lines,
# for Notepad), and nothing meant for developers: the programs stripped.
# Arguments: the Windows build folder, then the programs.
set -u
build=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null) || fail "cpack"
package=$(ls "$work"/*.zip) || fail "no .zip"
unzip -q "$package" -d "$work/unpacked" || fail "unzip"
folder=$(ls -d "$work"/unpacked/*/) || fail "no folder in $(basename "$package")"
expected=(LICENSE.txt README.txt)
for program; do
    expected+=("$program.exe")
done
held=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$held" = "$wanted" ] || fail "$(basename "$package") holds: $(echo $held); wanted: $(echo $wanted)"
for text in LICENSE.txt README.txt; do
    ! grep -qv $'\r$' "$folder/$text" || fail "$text has lines without CR LF"
done
grep -q '^MIT License' "$folder/LICENSE.txt" || fail "LICENSE.txt does not hold the licence"
for program; do
    grep -q "$program.exe" "$folder/README.txt" || fail "README.txt does not name $program.exe"
done
# Stripped: no debug sections (the mingw-w64 runtime the companions link brings nine).
for program; do
    sections=$(objdump -h "$folder/$program.exe") || fail "objdump cannot read $program.exe"
    grep -q 'file format pei-x86-64' <<<"$sections" || fail "$program.exe is no x86-64 program file"
    debug=$(awk '$2 ~ /^\.debug/ { print $2 }' <<<"$sections")
    [ -z "$debug" ] || fail "$program.exe carries debug sections: $(echo $debug)"
done
echo "packaged: $(basename "$package"): $(echo $held)"
