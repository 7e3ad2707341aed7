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

# A record of 12.5, -3.25 and "Gate7"; and the rest of the fixed fields
# behind a type byte and a length's low byte, for values 0 and 0: the
# length's three high bytes and eight zero bytes.
gate7='\x02\x13\x00\x00\x00\xd0\x12\x13\x00\x78\x0a\xfb\xffGate7\x00'
zeros='\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
# name | stream bytes (printf; GATE7 and ZEROS stand for the above) | options | status | standard output | standard error
while IFS='|' read -r name bytes options status out error; do
    bytes=${bytes//GATE7/$gate7}
    printf -- "${bytes//ZEROS/$zeros}" >"$work/input"
    expect "$name" "$status" "$out" "$error" "${dump[@]}" $options
done <<'CASES'
a record|GATE7||0|12.50000 -3.25000 "Gate7"|
wrong type byte|\x03\x0eZEROS\x00||1||pointrec-dump: record 1 at byte 0: type byte is 3, not 2
text|1 2 a\n||1||pointrec-dump: record 1 at byte 0: looks like text, not records (it opens with "1", byte 49, not the type byte 2)
text that opens with a tab|\t1 2 a\n||1||pointrec-dump: record 1 at byte 0: looks like text, not records (it opens with "\x09", byte 9, not the type byte 2)
DEL is no text|\x7f\x0eZEROS\x00||1||pointrec-dump: record 1 at byte 0: type byte is 127, not 2
a byte above the printable ones is no text|\x80\x0eZEROS\x00||1||pointrec-dump: record 1 at byte 0: type byte is 128, not 2
a printable type byte behind a record is no text|GATE71 2 a\n||1|12.50000 -3.25000 "Gate7"|pointrec-dump: record 2 at byte 19: type byte is 49, not 2
cut in the fixed fields|\x02\x0e\x00\x00||1||pointrec-dump: record 1 at byte 0: the stream ends inside the record's fixed fields
cut behind the length|\x02\x0e\x00\x00\x00||1||pointrec-dump: record 1 at byte 0: the stream ends inside the record's fixed fields
a length below the fixed bytes, the stream cut behind it|\x02\x05\x00\x00\x00||1||pointrec-dump: record 1 at byte 0: length 5 is below the 14 fixed bytes
cut behind the fixed fields|\x02\x0eZEROS||1||pointrec-dump: record 1 at byte 0: the stream ends where the label's terminating NUL belongs (length 14, 13 bytes left)
cut in the label|\x02\x12ZEROSab||1||pointrec-dump: record 1 at byte 0: the label has no terminating NUL before the stream ends (length 18, 15 bytes left)
the stream ends where the NUL belongs|\x02\x0fZEROSa||1||pointrec-dump: record 1 at byte 0: the stream ends where the label's terminating NUL belongs (length 15, 14 bytes left)
the last byte is no NUL|\x02\x0fZEROSab||1||pointrec-dump: record 1 at byte 0: byte 14, where length 15 puts the terminating NUL, is 98 ("b"), and no NUL follows before the stream ends (15 bytes left)
the byte where an empty label's NUL belongs|\x02\x0eZEROSa||1||pointrec-dump: record 1 at byte 0: byte 13, where length 14 puts the terminating NUL, is 97 ("a"), and no NUL follows before the stream ends (14 bytes left)
the byte where the NUL belongs, more behind it|GATE7\x02\x0fZEROSa\x85cd||1|12.50000 -3.25000 "Gate7"|pointrec-dump: record 2 at byte 19: byte 33, where length 15 puts the terminating NUL, is 133 ("\x85"), and no NUL follows before the stream ends (17 bytes left)
length too long|\x02\x13ZEROSab\x00cdefg||1||pointrec-dump: record 1 at byte 0: length 19 disagrees with a label of 2 characters (16 expected)
length too short|\x02\x0eZEROSab\x00||1||pointrec-dump: record 1 at byte 0: length 14 disagrees with a label of 2 characters (16 expected)
one character|\x02\x0eZEROSa\x00||1||pointrec-dump: record 1 at byte 0: length 14 disagrees with a label of 1 character (15 expected)
length below the fixed bytes|\x02\x05ZEROS\x00||1||pointrec-dump: record 1 at byte 0: length 5 is below the 14 fixed bytes
second record broken|\x02\x0eZEROS\x00\x07||1|0.00000 0.00000 ""|pointrec-dump: record 2 at byte 14: type byte is 7, not 2
DEL in a label shown escaped|\x02\x10ZEROS~\x7f\x00||0|0.00000 0.00000 "~\x7f"|
CSV|GATE7|--csv|0|first,second,label ¶ 12.50000,-3.25000,Gate7|
CSV of an empty stream: the header alone||--csv|0|first,second,label|
CSV quoting|\x02\x12ZEROSa,"b\x00\x02\x13ZEROS say \x00\x02\x10ZEROSa\n\x00|--csv|0|first,second,label ¶ 0.00000,0.00000,"a,""b" ¶ 0.00000,0.00000, say  ¶ 0.00000,0.00000,"a ¶ "|
CSV: label bytes as they are|\x02\x11ZEROS\xc3\xa9\\\x00|--csv|0|first,second,label ¶ 0.00000,0.00000,é\|
CSV before a fault|GATE7\x02\x13|--csv|1|first,second,label ¶ 12.50000,-3.25000,Gate7|pointrec-dump: record 2 at byte 19: the stream ends inside the record's fixed fields
JSON|GATE7|--json|0|{"first": 12.50000, "second": -3.25000, "label": "Gate7"}|
JSON escapes|\x02\x15ZEROSq"\\\t\x85\xc3\xa9\x00|--json|0|{"first": 0.00000, "second": 0.00000, "label": "q\"\\\u0009\u0085é"}|
JSON of an empty stream: nothing||--json|0||
text|GATE7|-t|0|12.50000 -3.25000 Gate7|
a long option shortened|GATE7|--js|0|{"first": 12.50000, "second": -3.25000, "label": "Gate7"}|
the same form twice|GATE7|--csv --csv|0|first,second,label ¶ 12.50000,-3.25000,Gate7|
two forms at once|GATE7|--csv --json|2||pointrec-dump: --json does not go with --csv ¶ Try 'pointrec-dump --help'.
text and CSV at once|GATE7|-t --csv|2||pointrec-dump: --csv does not go with -t ¶ Try 'pointrec-dump --help'.
a wrong argument|GATE7|--bogus|2||pointrec-dump: unknown option '--bogus' ¶ Try 'pointrec-dump --help'.
a value for an option that takes none|GATE7|--csv=yes|2||pointrec-dump: option '--csv' takes no value ¶ Try 'pointrec-dump --help'.
CASES

# Files: each a stream of its own (records counted and faults found apart),
# named in front of its lines, as a CSV column or a JSON member when there are
# several; "-" is standard input (read to its end once: see
# terminal_end_test.py).
cd "$work" || exit 1
printf -- "$gate7" >a.bin
printf -- "\x02\x0e$zeros\x00$gate7" >b.bin
printf '1 2 a\n' >text.txt
printf -- "$gate7" >-t
mkdir folder
printf -- "\x02\x0f${zeros}ab" >"$work/input"
while IFS='|' read -r name arguments status out error; do
    expect "$name" "$status" "$out" "$error" "${dump[@]}" $arguments
done <<'CASES'
one file is not named|a.bin|0|12.50000 -3.25000 "Gate7"|
several files are named|a.bin b.bin|0|a.bin:12.50000 -3.25000 "Gate7" ¶ b.bin:0.00000 0.00000 "" ¶ b.bin:12.50000 -3.25000 "Gate7"|
a fault in one file, the next read|text.txt b.bin|1|b.bin:0.00000 0.00000 "" ¶ b.bin:12.50000 -3.25000 "Gate7"|pointrec-dump: text.txt: record 1 at byte 0: looks like text, not records (it opens with "1", byte 49, not the type byte 2)
a fault in the one file named|text.txt|1||pointrec-dump: text.txt: record 1 at byte 0: looks like text, not records (it opens with "1", byte 49, not the type byte 2)
standard input among files, its records counted apart|b.bin -|1|b.bin:0.00000 0.00000 "" ¶ b.bin:12.50000 -3.25000 "Gate7"|pointrec-dump: standard input: record 1 at byte 0: byte 14, where length 15 puts the terminating NUL, is 98 ("b"), and no NUL follows before the stream ends (15 bytes left)
CSV of several files|--csv a.bin b.bin|0|file,first,second,label ¶ a.bin,12.50000,-3.25000,Gate7 ¶ b.bin,0.00000,0.00000, ¶ b.bin,12.50000,-3.25000,Gate7|
JSON of several files|a.bin --json a.bin|0|{"file": "a.bin", "first": 12.50000, "second": -3.25000, "label": "Gate7"} ¶ {"file": "a.bin", "first": 12.50000, "second": -3.25000, "label": "Gate7"}|
text of several files, as one input|--text a.bin b.bin|0|12.50000 -3.25000 Gate7 ¶ 0.00000 0.00000 "" ¶ 12.50000 -3.25000 Gate7|
a file named like an option behind two dashes|-- -t|0|12.50000 -3.25000 "Gate7"|
a file that cannot be opened, the others read|a.bin missing.bin a.bin|1|a.bin:12.50000 -3.25000 "Gate7" ¶ a.bin:12.50000 -3.25000 "Gate7"|pointrec-dump: opening missing.bin failed: No such file or directory
a folder cannot be read, the others are|folder a.bin|1|a.bin:12.50000 -3.25000 "Gate7"|pointrec-dump: reading folder failed: Is a directory
CASES
cd - >/dev/null || exit 1

# The byte where a NUL belongs, read on its own behind the rest of its record.
{
    printf -- "\x02\x0f${zeros}a"
    sleep 0.3
    printf b
} | "${dump[@]}" 2>"$work/error"
[ "$(cat "$work/error")" = 'pointrec-dump: record 1 at byte 0: byte 14, where length 15 puts the terminating NUL, is 98 ("b"), and no NUL follows before the stream ends (15 bytes left)' ] ||
    fail "the byte where the NUL belongs, read on its own: $(cat "$work/error")"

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
# of every kind it writes, the longest among them; a label of 1008 bytes
# leaves its values written in full one character too many.
long=$(printf 'L%.0s' $(seq 1019))
printf '%s\n' '1 2 a' '-0.5 .00001 "b c"' '0 0 ""' '-21474.83648 21474.83647 "\t x "' '3 4 "q' "0 0 $long" \
    '-.5 0 "S '"${long:5}" "0 0 ${long:11}" >"$work/kinds.txt"
printf '1 2 \x01\x85\xff"\n5 6 a"b\n' >>"$work/kinds.txt"
"${pointrec[@]}" <"$work/kinds.txt" >"$work/kinds.bin" 2>/dev/null
"${dump[@]}" --text <"$work/kinds.bin" >"$work/kinds.text" || fail "--text on records pointrec wrote"
"${pointrec[@]}" <"$work/kinds.text" 2>/dev/null | cmp -s - "$work/kinds.bin" || fail "--text does not convert back"
[ "$(wc -l <"$work/kinds.text")" -eq 10 ] || fail "--text gave $(wc -l <"$work/kinds.text") lines for 10 records"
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
# The line is exactly one piece: cut to 1020 characters and "...".
opening='# record 1 has a label no input line gives back: 1.00000 2.00000 "a b'
piece="$opening$(printf 'z%.0s' $(seq $((1023 - ${#opening}))))"
cp "$work/long.bin" "$work/input"
expect "the line of a long label that cannot be written back" 1 "${piece:0:1020}..." \
    "pointrec-dump: record 1: its label cannot be written as an input line" "${dump[@]}" --text

finish pointrec-dump
