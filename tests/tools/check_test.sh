#!/usr/bin/env bash
# The line checker: the reason it gives for each kind of skipped line, the
# surprises it names, its options and its exit statuses.
# POINTREC_WRAPPER, when set, is the emulator command that runs the program.
set -u
wrapper=(${POINTREC_WRAPPER:-})
check=("${wrapper[@]}" "$1")
source "$(dirname "$0")/checks.sh"

# name | input (printf) | option | status | what standard output must hold (grep -F)
while IFS='|' read -r name input option status expected; do
    printf "$input" >"$work/input"
    "${check[@]}" $option <"$work/input" >"$work/out" 2>"$work/error"
    got=$?
    [ "$got" -eq "$status" ] || fail "$name: status $got, not $status ($(cat "$work/out" "$work/error"))"
    if [ -n "$expected" ] && ! grep -qF -- "$expected" "$work/out"; then
        fail "$name: said '$(cat "$work/out")', not '$expected'"
    fi
done <<'CASES'
every line converts|1 2 a\n\n-3.5,4,"b c"\n||0|
converted lines say nothing by default|1 2 a\n||0|
no number|x 1 2\n||1|line 1: no record, first number: no number (found "x")
a plus sign|+4230+00131 Andorra\n||1|first number: a sign other than "-" (found "+4230+00131")
a plus sign on the second number|1 +2 x\n||1|second number: a sign other than "-"
more than 80 digits|1 0.00000000000000000000000000000000000000000000000000000000000000000000000000000001 x\n||1|second number: more than 80 digits (81)
out of range|21474.836475 0 x\n||1|first number: out of range
the line ends after the first number|7\n||1|no separator: the line ends with the first number
the line ends after the second number|7 8\n||1|no separator: the line ends with the second number
no label|7 8  \t\n||1|no label
the line shown safely|x\t\x85\n||1|: "x\x09\x85"
second line numbered|1 2 a\nx\n||1|line 2: no record
a line of blanks is not empty|  \n||1|line 1: no record, first number: no number, the line ends
an exponent|1.5e-05 2 x\n||0|note, an exponent ("1.5e-05" reads as 1.5
a decimal comma|12,5;-3,25;Gate7\n||0|record 12.00000 5.00000 "-3,25;Gate7"; note, a decimal comma
commas between fields are no decimal comma|1,2,a\n|--all|0|line 1: record 1.00000 2.00000 "a": "1,2,a"
a minus taken as a separator|1990-01-10 x\n||0|note, a minus taken as a separator (the "-" right behind the first number
a byte-order mark|\xef\xbb\xbf1 2 x\n||1|note, a byte-order mark
a byte-order mark only opens the input|1 2 x\n\xef\xbb\xbf1 2 x\n||1|line 2: no record, first number: no number (found "\xef\xbb\xbf1"): 
a NUL ends the text|1 2\0 x\n||1|note, a NUL byte (at character 4
all shows converted lines|1 2 a\n|-a|0|line 1: record 1.00000 2.00000 "a": "1 2 a"
counts per reason|x\ny\n1 2 a\n1|--counts|1|         2  no record, first number: no number
counts of records|x\ny\n1 2 a\n1|-c|1|         1  record
counts of surprises|1.5e5 2 x\n|-c|0|         1  note, an exponent
a CR is dropped|1 2 a\r\n||0|
a wrong argument|1 2 a\n|--bogus|2|
two modes at once|1 2 a\n|--all --counts|2|
CASES

# Lines longer than 1023 characters are read in pieces, each on its own.
long=$(printf 'L%.0s' $(seq 1019))
printf '1 2 %s\n' "$long" >"$work/exact"
"${check[@]}" --all <"$work/exact" >"$work/out"
grep -q '^line 1: record ' "$work/out" && ! grep -q 'piece' "$work/out" ||
    fail "a line of exactly 1023 characters: $(cut -c1-80 "$work/out")"
printf '1 2 %s3 4 x\n5 6 y\n' "$long" >"$work/cut"
"${check[@]}" --all <"$work/cut" >"$work/out"
grep -q '^line 1, piece 1: record 1.00000 2.00000 .*note, a line cut into pieces' "$work/out" &&
    grep -q '^line 1, piece 2: record 3.00000 4.00000 "x"; note, a line cut into pieces' "$work/out" &&
    grep -q '^line 2: record 5.00000 6.00000 "y"' "$work/out" ||
    fail "a line cut into pieces: $(cut -c1-80 "$work/out")"

"${check[@]}" --help >"$work/out" && grep -q -- '--counts' "$work/out" || fail "--help"
"${check[@]}" --version >"$work/out" && grep -q '^pointrec-check (pointrec) [0-9]' "$work/out" || fail "--version"
"${check[@]}" </ >/dev/null 2>"$work/error"
[ $? -eq 2 ] && grep -q 'reading standard input failed' "$work/error" || fail "a directory as input: $(cat "$work/error")"
"${check[@]}" <&- >/dev/null 2>"$work/error"
[ $? -eq 2 ] && grep -q 'reading standard input failed' "$work/error" || fail "a closed input: $(cat "$work/error")"
if [ -w /dev/full ]; then
    printf 'x\n' | "${check[@]}" >/dev/full 2>"$work/error"
    [ $? -eq 2 ] && grep -q 'writing standard output failed' "$work/error" || fail "a full output: $(cat "$work/error")"
fi
finish pointrec-check
