#!/usr/bin/env bash
# The record inspector: the sample converts to the expected records and
# dump, every kind of broken stream is named with a non-zero status, records
# show as they arrive with memory that does not grow with the stream, failed
# transfers are reported, and --text gives lines that convert back.
# POINTREC_WRAPPER, when set, is the emulator command that runs both programs.
set -u
wrapper=(${POINTREC_WRAPPER:-})
pointrec=("${wrapper[@]}" "$1")
dump=("${wrapper[@]}" "$2")
examples=$3
source "$(dirname "$0")/checks.sh"

"${pointrec[@]}" <"$examples/points.txt" >"$work/points.bin" 2>/dev/null || fail "conversion of the sample"
cmp -s "$work/points.bin" "$examples/points.bin" || fail "the sample's records differ from examples/points.bin"
"${dump[@]}" <"$work/points.bin" >"$work/points.dump" || fail "dump of the sample"
diff -u "$examples/points.dump" "$work/points.dump" || fail "the sample's dump differs from examples/points.dump"

# A mixed input: each converted line dumps as its values and label.
printf '1,2,a\nskip\n-3.5 4.25 "b c"\n\n5\t6\t\x85x\n7 8 "\tq\\"\n' | "${pointrec[@]}" 2>/dev/null |
    "${dump[@]}" >"$work/mixed.dump"
printf '%s\n' '1.00000 2.00000 "a"' '-3.50000 4.25000 "b c"' '5.00000 6.00000 "\x85x"' '7.00000 8.00000 "\x09q\\"' |
    diff -u - "$work/mixed.dump" || fail "mixed input"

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
length too short|\x02\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00ab\x00|disagrees with a label of 2 characters (16 expected)
one character|\x02\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00a\x00|disagrees with a label of 1 character (15 expected)
length below the fixed bytes|\x02\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00|below the 14 fixed bytes
second record broken|\x02\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x07|record 2 at byte 14
CASES
# Records show as they arrive: the first is printed while its writer still
# holds the pipe open.
mkfifo "$work/fifo"
"${dump[@]}" <"$work/fifo" >"$work/streamed" &
exec 3>"$work/fifo"
printf '1 2 first\n' | "${pointrec[@]}" 2>/dev/null >&3
for _ in $(seq 100); do
    [ -s "$work/streamed" ] && break
    sleep 0.1
done
grep -q '"first"' "$work/streamed" || fail "a record is not shown before the input ends"
exec 3>&-
wait

# Memory does not grow with the stream: a 50 MB stream takes a few MB more
# than one of 50 KB at most. (The address sanitizer's quarantine of freed
# memory would grow with the stream by itself: kept small here.)
if [ -z "${POINTREC_WRAPPER:-}" ] && [ -x /usr/bin/time ]; then
    peak_of() {  # peak_of LINES: the inspector's peak memory, in KB, on a stream of that many records
        yes '1.5 -2 label_of_some_length' | head -n "$1" | "${pointrec[@]}" 2>/dev/null >"$work/stream.bin"
        ASAN_OPTIONS=quarantine_size_mb=1:${ASAN_OPTIONS:-} /usr/bin/time -f %M -o "$work/peak" "${dump[@]}" \
            <"$work/stream.bin" >/dev/null || fail "dump of a stream of $1 records"
        tail -1 "$work/peak"
    }
    small=$(peak_of 1500)
    big=$(peak_of 1500000)
    [ "$big" -lt $((small + 8000)) ] || fail "a 50 MB stream took $big KB, a 50 KB one $small KB"
    rm -f "$work/stream.bin"
fi

# A failed transfer is reported with the system's reason and status 1.
# name | how dump is run | what the message must say
while IFS='|' read -r name redirection message; do
    eval "\"\${dump[@]}\" $redirection" 2>"$work/error"
    status=$?
    [ $status -eq 1 ] || fail "$name: status $status"
    grep -q -- "$message" "$work/error" || fail "$name: said '$(cat "$work/error")', not '$message'"
done <<'CASES'
a directory as input|</ >/dev/null|reading standard input failed: Is a directory
a closed input|<&- >/dev/null|reading standard input failed
a full output|<"$work/points.bin" >/dev/full|writing standard output failed: No space left on device
CASES

"${dump[@]}" --help >"$work/out" && grep -q -- '--text' "$work/out" || fail "--help"
"${dump[@]}" --version >"$work/out" && grep -q '^pointrec-dump (pointrec) [0-9]' "$work/out" || fail "--version"
"${dump[@]}" --bogus </dev/null >/dev/null 2>&1
[ $? -eq 2 ] || fail "a wrong argument is not status 2"

# --text: lines that pointrec converts back into the same bytes, for labels
# of every kind it writes, the longest among them.
long=$(printf 'L%.0s' $(seq 1019))
printf '%s\n' '1 2 a' '-0.5 .00001 "b c"' '0 0 ""' '-21474.83648 21474.83647 "\t x "' '3 4 "q' "0 0 $long" \
    '-.5 0 "S '"${long:5}" >"$work/kinds.txt"
printf '1 2 \x01\x85\xff"\n5 6 a"b\n' >>"$work/kinds.txt"
"${pointrec[@]}" <"$work/kinds.txt" >"$work/kinds.bin" 2>/dev/null
"${dump[@]}" --text <"$work/kinds.bin" >"$work/kinds.text" || fail "--text on records pointrec wrote"
"${pointrec[@]}" <"$work/kinds.text" 2>/dev/null | cmp -s - "$work/kinds.bin" || fail "--text does not convert back"
[ "$(wc -l <"$work/kinds.text")" -eq 9 ] || fail "--text gave $(wc -l <"$work/kinds.text") lines for 9 records"
# A label opened by a double quote cannot be written as a line: shown on a
# line pointrec skips, with status 1.
printf '\x02\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"a\x00' >"$work/quote.bin"
cat "$work/points.bin" "$work/quote.bin" >"$work/mixed.bin"
"${dump[@]}" --text <"$work/mixed.bin" >"$work/mixed.text" 2>"$work/error"
[ $? -eq 1 ] && grep -q "record $(($(wc -l <"$examples/points.dump") + 1)): its label cannot" "$work/error" ||
    fail "a label that cannot be written back: $(cat "$work/error")"
"${pointrec[@]}" <"$work/mixed.text" 2>/dev/null | cmp -s - "$work/points.bin" ||
    fail "the line of a label that cannot be written back is not skipped"
# Its line stays one piece, however long the label: a later piece must not
# read as a line of its own ("5 6 evil" 1023 characters in).
python3 -c "
import struct, sys
opening = len('# record 1 has a label no input line gives back: 1.00000 2.00000 \"a b')
label = b'a b' + b'z' * (1023 - opening) + b'5 6 evil ' + b'y' * 100
sys.stdout.buffer.write(b'\x02' + struct.pack('<iii', len(label) + 14, 100000, 200000) + label + b'\0')" >"$work/long.bin"
"${dump[@]}" --text <"$work/long.bin" 2>/dev/null | "${pointrec[@]}" 2>/dev/null | cmp -s - /dev/null ||
    fail "a long label that cannot be written back made a record"

finish pointrec-dump
