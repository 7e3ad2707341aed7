#!/usr/bin/env bash
# The record inspector: the sample converts to the expected records and
# dump, and every kind of broken stream is named with a non-zero status.
# POINTREC_WRAPPER, when set, is the emulator command that runs both programs.
set -u
wrapper=(${POINTREC_WRAPPER:-})
pointrec=("${wrapper[@]}" "$1")
dump=("${wrapper[@]}" "$2")
examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"${pointrec[@]}" <"$examples/points.txt" >"$work/points.bin" 2>/dev/null || fail "conversion of the sample"
cmp -s "$work/points.bin" "$examples/points.bin" || fail "the sample's records differ from examples/points.bin"
"${dump[@]}" <"$work/points.bin" >"$work/points.dump" || fail "dump of the sample"
diff -u "$examples/points.dump" "$work/points.dump" || fail "the sample's dump differs from examples/points.dump"

# A mixed input: each converted line dumps as its values and label.
printf '1,2,a\nskip\n-3.5 4.25 "b c"\n\n5\t6\t\x85x\n' | "${pointrec[@]}" 2>/dev/null | "${dump[@]}" >"$work/mixed.dump"
printf '%s\n' '1.00000 2.00000 "a"' '-3.50000 4.25000 "b c"' '5.00000 6.00000 "\x85x"' | diff -u - "$work/mixed.dump" ||
    fail "mixed input"

# name | stream bytes (printf) | what the message must say
while IFS='|' read -r name bytes message; do
    printf "$bytes" >"$work/broken.bin"
    if "${dump[@]}" <"$work/broken.bin" >/dev/null 2>"$work/error"; then
        fail "$name: accepted"
    elif ! grep -q -- "$message" "$work/error"; then
        fail "$name: said '$(cat "$work/error")', not '$message'"
    fi
done <<'CASES'
wrong type byte|\x03\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00|type byte is 3
cut in the fixed fields|\x02\x0e\x00\x00|ends inside the record's fixed fields
cut in the label|\x02\x12\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00ab|no terminating NUL
length too long|\x02\x13\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00ab\x00cdefg|disagrees with a label of 2
length too short|\x02\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00ab\x00|disagrees with a label of 2
length below the fixed bytes|\x02\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00|below the 14 fixed bytes
second record broken|\x02\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x07|record 2 at byte 14
CASES
[ $failures -eq 0 ] && echo "pointrec-dump: all checks passed"
exit $((failures > 0))
