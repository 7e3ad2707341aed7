#!/usr/bin/env bash
# The line checker: the reason it gives for each kind of skipped line, the
# surprises it names, its options, its file arguments and its exit statuses.
# POINTREC_WRAPPER, when set, is the emulator command that runs the program.
set -u
wrapper=(${POINTREC_WRAPPER:-})
check=("${wrapper[@]}" "$1")
source "$(dirname "$0")/checks.sh"

# name | input (printf) | options | status | standard output | standard error
while IFS='|' read -r name input options status out error; do
    printf -- "$input" >"$work/input"
    expect "$name" "$status" "$out" "$error" "${check[@]}" $options
done <<'CASES'
every line converts|1 2 a\n\n-3.5,4,"b c"\n||0||
converted lines say nothing by default|1 2 a\n||0||
no number|x 1 2\n||1|line 1: no record, first number: no number (found "x"): "x 1 2"|
a plus sign|+4230+00131 Andorra\n||1|line 1: no record, first number: a sign other than "-" (found "+4230+00131"): "+4230+00131 Andorra"|
a plus sign on the second number|1 +2 x\n||1|line 1: no record, second number: a sign other than "-" (found "+2"): "1 +2 x"|
more than 80 digits|1 0.00000000000000000000000000000000000000000000000000000000000000000000000000000001 x\n||1|line 1: no record, second number: more than 80 digits (81): "1 0.00000000000000000000000000000000000000000000000000000000000000000000000000000001 x"|
80 digits are out of range, not too many|1 10000000000000000000000000000000000000000000000000000000000000000000000000000000 x\n||1|line 1: no record, second number: out of range ("10000000000000000000000000000000000000000000000000000000000000000000000000000000" is outside -21474.83648 to 21474.83647): "1 10000000000000000000000000000000000000000000000000000000000000000000000000000000 x"|
out of range|21474.836475 0 x\n||1|line 1: no record, first number: out of range ("21474.836475" is outside -21474.83648 to 21474.83647): "21474.836475 0 x"|
what stands behind two blanks is found|1  x 2\n||1|line 1: no record, second number: no number (found "x"): "1  x 2"|
the line ends after the first number|7\n||1|line 1: no record, no separator: the line ends with the first number: "7"|
the line ends after the second number|7 8\n||1|line 1: no record, no separator: the line ends with the second number: "7 8"|
no label|7 8  \t\n||1|line 1: no record, no label: nothing but blanks behind the second number's separator: "7 8  \x09"|
the line shown safely|x\t\x85\n||1|line 1: no record, first number: no number (found "x"): "x\x09\x85"|
second line numbered|1 2 a\nx\n||1|line 2: no record, first number: no number (found "x"): "x"|
a line of blanks is not empty|  \n||1|line 1: no record, first number: no number, the line ends: "  "|
an exponent, and the number behind it taken as the label|1.5e-05 2 x\n||0|line 1: record 1.50000 -5.00000 "2"; note, an exponent ("1.5e-05" reads as 1.5, and "e" as the separator; pointrec reads no exponent); note, a further number taken as the label ("2" is the label, and "x" behind it is ignored): "1.5e-05 2 x"|
a decimal comma|12,5;-3,25;Gate7\n||0|line 1: record 12.00000 5.00000 "-3,25;Gate7"; note, a decimal comma ("12,5..." reads as 12, and "," as the separator; the decimal point is "."): "12,5;-3,25;Gate7"|
commas between fields are no decimal comma|1,2,a\n|--all|0|line 1: record 1.00000 2.00000 "a": "1,2,a"|
a decimal point before the comma: no decimal comma|1.5,3 x\n|--all|0|line 1: record 1.50000 3.00000 "x": "1.5,3 x"|
a date's minus signs taken as separators|1990-01-10 x\n||0|line 1: record 1990.00000 1.00000 "10"; note, a minus taken as a separator (the "-" right behind the first number is its separator, not a sign of what follows); note, a minus taken as a separator (the "-" right behind the second number is its separator, not a sign of what follows); note, a further number taken as the label ("10" is the label, and "x" behind it is ignored): "1990-01-10 x"|
a minus taken as a separator before a point|1-.5 x\n||0|line 1: record 1.00000 0.50000 "x"; note, a minus taken as a separator (the "-" right behind the first number is its separator, not a sign of what follows): "1-.5 x"|
a plus taken as a separator|1+2 x\n|--all|0|line 1: record 1.00000 2.00000 "x"; note, a plus taken as a separator (the "+" right behind the first number is its separator, not a sign of what follows): "1+2 x"|
a byte-order mark|\xef\xbb\xbf1 2 x\n||1|line 1: no record, first number: no number (found "\xef\xbb\xbf1"); note, a byte-order mark (the input opens with the UTF-8 mark EF BB BF, read as text): "\xef\xbb\xbf1 2 x"|
a byte-order mark only opens the input|1 2 x\n\xef\xbb\xbf1 2 x\n||1|line 2: no record, first number: no number (found "\xef\xbb\xbf1"): "\xef\xbb\xbf1 2 x"|
a NUL ends the text|1 2\0 x\n||1|line 1: no record, no separator: the line ends with the second number; note, a NUL byte (at character 4: the line's text ends there): "1 2\x00 x"|pointrec-check: standard input: note, looks binary (1 of the first 7 bytes are NUL or other control bytes)
all shows converted lines|1 2 a\n|-a|0|line 1: record 1.00000 2.00000 "a": "1 2 a"|
a CR is dropped|1 2 a\r\n||0||
a number in hexadecimal|0, 0xc816921f\n||0|line 1: record 0.00000 0.00000 "c816921f"; note, a number in hexadecimal ("0xc816921f" reads as 0, and "x" as the separator; pointrec reads decimal numbers only): "0, 0xc816921f"|
a number in hexadecimal on a skipped line|0xff 1 a\n||1|line 1: no record, second number: no number (found "ff"); note, a number in hexadecimal ("0xff" reads as 0, and "x" as the separator; pointrec reads decimal numbers only): "0xff 1 a"|
a negative number in hexadecimal, with an X|-0X1F 2\n||0|line 1: record 0.00000 1.00000 "2"; note, a number in hexadecimal ("-0X1F" reads as -0, and "X" as the separator; pointrec reads decimal numbers only): "-0X1F 2"|
an x with no hexadecimal digit behind it|0x 1 a\n|--all|0|line 1: record 0.00000 1.00000 "a": "0x 1 a"|
an x behind a number other than 0|1 10xff\n|--all|0|line 1: record 1.00000 10.00000 "ff": "1 10xff"|
a further number column taken as the label|255 250 250\t\tsnow\n||0|line 1: record 255.00000 250.00000 "250"; note, a further number taken as the label ("250" is the label, and "snow" behind it is ignored): "255 250 250\x09\x09snow"|
a number with a point as the label|1 2 7. x\n||0|line 1: record 1.00000 2.00000 "7."; note, a further number taken as the label ("7." is the label, and "x" behind it is ignored): "1 2 7. x"|
a lone numeric label is no surprise|-110 35 4711\n|--all|0|line 1: record -110.00000 35.00000 "4711": "-110 35 4711"|
a further number and the separator open the label|1,2,3,snow\n||0|line 1: record 1.00000 2.00000 "3,snow"; note, a further number taken as the label ("3,snow" is the label: it opens with the number "3" and the separator ","): "1,2,3,snow"|
a number and another character open no label|1,2,3;snow\n|--all|0|line 1: record 1.00000 2.00000 "3;snow": "1,2,3;snow"|
a quoted number is a label|1 2 "250" snow\n||0|line 1: record 1.00000 2.00000 "250"; note, fields behind the label ignored ("snow", behind the label "250"): "1 2 \"250\" snow"|
a comment mark as the label|-110 35   # Flagstaff\n||0|line 1: record -110.00000 35.00000 "#"; note, a comment mark as the label ("#" is the label, and "Flagstaff" behind it is ignored; pointrec reads no comments): "-110 35   # Flagstaff"|
a label that is a comment mark alone|1 2 #\n||0|line 1: record 1.00000 2.00000 "#"; note, a comment mark as the label ("#" is the label; pointrec reads no comments): "1 2 #"|
a label opened by two slashes|1 2 //x\n||0|line 1: record 1.00000 2.00000 "//x"; note, a comment mark as the label ("//x" is the label; pointrec reads no comments): "1 2 //x"|
a label opened by a semicolon|1 2 ;x y\n||0|line 1: record 1.00000 2.00000 ";x"; note, a comment mark as the label (";x" is the label, and "y" behind it is ignored; pointrec reads no comments): "1 2 ;x y"|
a label opened by a percent sign|1 2 %%x\n||0|line 1: record 1.00000 2.00000 "%x"; note, a comment mark as the label ("%x" is the label; pointrec reads no comments): "1 2 %x"|
one slash is no comment mark|1 2 /x\n|--all|0|line 1: record 1.00000 2.00000 "/x": "1 2 /x"|
a quoted comment mark is a label|1 2 "#x"\n|--all|0|line 1: record 1.00000 2.00000 "#x": "1 2 \"#x\""|
a comment mark inside the label|1 2 a#\n|--all|0|line 1: record 1.00000 2.00000 "a#": "1 2 a#"|
fields behind the label|1 2 a b c\n||0|line 1: record 1.00000 2.00000 "a"; note, fields behind the label ignored ("b c", behind the label "a"): "1 2 a b c"|
a field right behind a quoted label|1 2 "a b"c\n||0|line 1: record 1.00000 2.00000 "a b"; note, fields behind the label ignored ("c", behind the label "a b"): "1 2 \"a b\"c"|
blanks behind the label are no field|1 2 a  \t\n|--all|0|line 1: record 1.00000 2.00000 "a": "1 2 a  \x09"|
blanks behind the fields behind the label are dropped|1 2 a b \t\n||0|line 1: record 1.00000 2.00000 "a"; note, fields behind the label ignored ("b", behind the label "a"): "1 2 a b \x09"|
a quoted label left open runs to the end|1 2 "a b c\n|--all|0|line 1: record 1.00000 2.00000 "a b c": "1 2 \"a b c"|
long fields behind the label are cut short|1 2 a abcdefghijklmnopqrstuvwxyz0123\n||0|line 1: record 1.00000 2.00000 "a"; note, fields behind the label ignored ("abcdefghijklmnopqrstuvwx"..., behind the label "a"): "1 2 a abcdefghijklmnopqrstuvwxyz0123"|
a header|x,y,name\n1,2,a\n||1|line 1: no record, first number: no number (found "x,y,name"); note, looks like a header (words where the numbers belong, and line 2 makes a record): "x,y,name"|
a header of quoted words|"x","y","name"\n1,2,a\n||1|line 1: no record, first number: no number (found "\"x\",\"y\",\"name\""); note, looks like a header (words where the numbers belong, and line 2 makes a record): "\"x\",\"y\",\"name\""|
a header behind a byte-order mark|\xef\xbb\xbfx,y,name\n1,2,a\n||1|line 1: no record, first number: no number (found "\xef\xbb\xbfx,y,name"); note, a byte-order mark (the input opens with the UTF-8 mark EF BB BF, read as text); note, looks like a header (words where the numbers belong, and line 2 makes a record): "\xef\xbb\xbfx,y,name"|
no header of a number behind a byte-order mark|\xef\xbb\xbf1 2 x\n1 2 a\n||1|line 1: no record, first number: no number (found "\xef\xbb\xbf1"); note, a byte-order mark (the input opens with the UTF-8 mark EF BB BF, read as text): "\xef\xbb\xbf1 2 x"|
a header of UTF-8 words|\xc3\x96st Nord\n1 2 a\n||1|line 1: no record, first number: no number (found "\xc3\x96st"); note, looks like a header (words where the numbers belong, and line 2 makes a record): "\xc3\x96st Nord"|
a header, then a line with a note of its own|x y name\n0x1 2\n||1|line 1: no record, first number: no number (found "x"); note, looks like a header (words where the numbers belong, and line 2 makes a record): "x y name" ¶ line 2: record 0.00000 1.00000 "2"; note, a number in hexadecimal ("0x1" reads as 0, and "x" as the separator; pointrec reads decimal numbers only): "0x1 2"|
no header when line 2 makes no record|x,y,name\nfoo\n||1|line 1: no record, first number: no number (found "x,y,name"): "x,y,name" ¶ line 2: no record, first number: no number (found "foo"): "foo"|
no header when line 2 is empty|x,y,name\n\n1,2,a\n||1|line 1: no record, first number: no number (found "x,y,name"): "x,y,name"|
no header of a comment|# x y\n1 2 a\n||1|line 1: no record, first number: no number (found "#"): "# x y"|
no header on a later line|1 2 a\nx y z\n1 2 b\n||1|line 2: no record, first number: no number (found "x"): "x y z"|
no header of a first line alone|x y z||1|line 1: no record, first number: no number (found "x"): "x y z"|
binary at a tenth control bytes|1 2 abcd\x01\n||0||pointrec-check: standard input: note, looks binary (1 of the first 10 bytes are NUL or other control bytes)
not binary below a tenth|1 2 abcde\x01\n||0||
DEL is a control byte|1 2 abcd\x7f\n||0||pointrec-check: standard input: note, looks binary (1 of the first 10 bytes are NUL or other control bytes)
tabs and line ends are no control bytes|1\t2\tab\r\n\r\n||0||
counts per reason|x\ny\n1 2 a\n1|--counts|1|         2  no record, first number: no number ¶          1  record ¶          1  no record, no separator: the line ends with the first number|
counts of surprises|1.5e5 2 x\n|-c|0|         1  record ¶          1  note, an exponent ¶          1  note, a further number taken as the label|
counts of a header|lon lat label\n1 2 a\n|-c|1|         1  no record, first number: no number ¶          1  note, looks like a header ¶          1  record|
counts of binary input, on standard output alone|\x01\x01\n|-c|1|         1  no record, first number: no number ¶          1  note, looks binary|
options combine|x\n1 2 a\n|-aa|1|line 1: no record, first number: no number (found "x"); note, looks like a header (words where the numbers belong, and line 2 makes a record): "x" ¶ line 2: record 1.00000 2.00000 "a": "1 2 a"|
a long option shortened|x\n|--cou|1|         1  no record, first number: no number|
a wrong argument|1 2 a\n|--bogus|2||pointrec-check: unknown option '--bogus' ¶ Try 'pointrec-check --help'.
a value for an option that takes none|1 2 a\n|--all=yes|2||pointrec-check: option '--all' takes no value ¶ Try 'pointrec-check --help'.
two modes at once|1 2 a\n|--all --counts|2||pointrec-check: --counts does not go with --all ¶ Try 'pointrec-check --help'.
two modes in one cluster|1 2 a\n|-ca|2||pointrec-check: -a does not go with -c ¶ Try 'pointrec-check --help'.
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
# A first line of words of exactly one piece still looks like a header (the
# empty piece behind it is no second line); one cut into pieces does not.
words=$(printf 'w%.0s' $(seq 1023))
printf '%s\n1 2 a\n' "$words" >"$work/input"
expect "a header of exactly 1023 characters" 1 "line 1: no record, first number: no number (found \"${words:0:24}\"); note, looks like a header (words where the numbers belong, and line 2 makes a record): \"$words\"" "" "${check[@]}"
printf '%sw\n1 2 a\n' "$words" >"$work/input"
expect "no header of a line cut into pieces" 1 "line 1, piece 1: no record, first number: no number (found \"${words:0:24}\"); note, a line cut into pieces (the line is longer than 1023 characters; this is its piece 1, read on its own): \"$words\" ¶ line 1, piece 2: no record, first number: no number (found \"w\"); note, a line cut into pieces (the line is longer than 1023 characters; this is its piece 2, read on its own): \"w\"" "" "${check[@]}"
# The byte-order mark is noted where the input opens, not where a later
# piece of the first line does.
printf '%s\xef\xbb\xbf1 2 x\n' "$words" >"$work/input"
expect "no byte-order mark in a later piece" 1 "line 1, piece 1: no record, first number: no number (found \"${words:0:24}\"); note, a line cut into pieces (the line is longer than 1023 characters; this is its piece 1, read on its own): \"$words\" ¶ line 1, piece 2: no record, first number: no number (found \"\\xef\\xbb\\xbf1\"); note, a line cut into pieces (the line is longer than 1023 characters; this is its piece 2, read on its own): \"\\xef\\xbb\\xbf1 2 x\"" "" "${check[@]}"
# A line of exactly two pieces: the empty piece behind the second leaves it
# a piece of the line all the same.
printf '%s%s\n' "$words" "$words" >"$work/input"
expect "a line of exactly two pieces" 1 "line 1, piece 1: no record, first number: no number (found \"${words:0:24}\"); note, a line cut into pieces (the line is longer than 1023 characters; this is its piece 1, read on its own): \"$words\" ¶ line 1, piece 2: no record, first number: no number (found \"${words:0:24}\"); note, a line cut into pieces (the line is longer than 1023 characters; this is its piece 2, read on its own): \"$words\"" "" "${check[@]}"

# Binary input: only the first 8 KiB count, a tenth of them at least.
# binary_input CONTROLS: the first 8192 bytes in lines that make records,
# CONTROLS of them bytes 0x01, then more such lines, all with a 0x01.
binary_input() {
    python3 -c "
import sys
first = b'1 2 a\x01\n' * int(sys.argv[1])
while len(first) < 8192:
    rest = 8192 - len(first)
    size = rest if rest <= 100 else 100 if rest >= 106 else rest - 6
    first += b'1 2 ' + b'b' * (size - 5) + b'\n'
sys.stdout.buffer.write(first + b'1 2 a\x01\n' * 2000)" "$1" >"$work/input"
}
binary_input 820
expect "820 control bytes in the first 8 KiB" 0 "" "pointrec-check: standard input: note, looks binary (820 of the first 8192 bytes are NUL or other control bytes)" "${check[@]}"
binary_input 819
expect "819 control bytes in the first 8 KiB, more behind them" 0 "" "" "${check[@]}"
# The note stands before the verdicts held back for it.
cp "$(dirname "$0")/../../examples/points.bin" "$work/points.bin"
"${check[@]}" "$work/points.bin" >"$work/out" 2>&1
[ "$(head -1 "$work/out")" = "pointrec-check: $work/points.bin: note, looks binary (58 of the first 125 bytes are NUL or other control bytes)" ] &&
    [ "$(wc -l <"$work/out")" -eq 4 ] || fail "the note of binary input: $(cat "$work/out")"

# Files: each a stream of its own, named in front of its lines when there
# are several; "-" is standard input (read to its end once: see
# terminal_end_test.py).
cd "$work" || exit 1
printf '1 2 a\nx\n' >a.txt
printf 'y\n0x1 2\n' >b.txt
printf '1 2 a\n' >good.txt
printf '1 2 a\n' >-a
mkdir folder
printf '1 2 z\nstdin\n' >"$work/input"
while IFS='|' read -r name arguments status out error; do
    expect "$name" "$status" "$out" "$error" "${check[@]}" $arguments
done <<'CASES'
one file is not named|a.txt|1|line 2: no record, first number: no number (found "x"): "x"|
several files are named, their lines counted apart|a.txt b.txt|1|a.txt:line 2: no record, first number: no number (found "x"): "x" ¶ b.txt:line 1: no record, first number: no number (found "y"); note, looks like a header (words where the numbers belong, and line 2 makes a record): "y" ¶ b.txt:line 2: record 0.00000 1.00000 "2"; note, a number in hexadecimal ("0x1" reads as 0, and "x" as the separator; pointrec reads decimal numbers only): "0x1 2"|
standard input among files|good.txt -|1|(standard input):line 2: no record, first number: no number (found "stdin"): "stdin"|
every file converts|good.txt good.txt|0||
options behind the files|good.txt a.txt --all|1|good.txt:line 1: record 1.00000 2.00000 "a": "1 2 a" ¶ a.txt:line 1: record 1.00000 2.00000 "a": "1 2 a" ¶ a.txt:line 2: no record, first number: no number (found "x"): "x"|
counts per file|-c a.txt good.txt|1|a.txt:         1  record ¶ a.txt:         1  no record, first number: no number ¶ good.txt:         1  record|
a file named like an option behind two dashes|--all -- -a|0|line 1: record 1.00000 2.00000 "a": "1 2 a"|
a file that cannot be opened, the others read|a.txt missing.txt b.txt|2|a.txt:line 2: no record, first number: no number (found "x"): "x" ¶ b.txt:line 1: no record, first number: no number (found "y"); note, looks like a header (words where the numbers belong, and line 2 makes a record): "y" ¶ b.txt:line 2: record 0.00000 1.00000 "2"; note, a number in hexadecimal ("0x1" reads as 0, and "x" as the separator; pointrec reads decimal numbers only): "0x1 2"|pointrec-check: opening missing.txt failed: No such file or directory
a folder cannot be read, the others are|folder good.txt|2||pointrec-check: reading folder failed: Is a directory
CASES
cd - >/dev/null || exit 1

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
