#!/usr/bin/env bash
# Every run allocates nothing on the heap: a normal input, the write-failure
# report, missing standard streams, pipe input and a termination signal,
# each under valgrind.
set -u
binary=$1
if ! command -v valgrind >/dev/null; then
    echo "valgrind is not installed"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '12.5,-3.25,Gate7\n-0.001 2 "Main gate"\nskip me\n0 1 ""\n' >"$work/input.txt"

failures=0
check() {
    local name=$1
    shift
    # The program's own streams are arranged by the caller; valgrind reports to a file.
    "$@"
    if ! grep -q "total heap usage: 0 allocs, 0 frees" "$work/log"; then
        echo "FAIL: $name allocates:"
        grep "heap usage" "$work/log" || cat "$work/log"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}
run() { valgrind --log-file="$work/log" --error-exitcode=99 "$binary"; }

check "normal input" eval 'run <"$work/input.txt" >/dev/null 2>&1'
check "write failure" eval 'run <"$work/input.txt" >/dev/full 2>/dev/null'
check "missing input" eval 'run <&- >/dev/null 2>&1'
check "missing output" eval 'run <"$work/input.txt" >&- 2>/dev/null'
check "missing error" eval 'run <"$work/input.txt" >/dev/null 2>&-'
check "read failure" eval 'run <"$work" >/dev/null 2>&1'
check "pipe input" eval 'cat "$work/input.txt" | run >/dev/null 2>&1'
# A termination signal while the program waits on a pipe that stays open.
stopped_by_signal() {
    mkfifo "$work/fifo"
    valgrind --log-file="$work/log" "$binary" <"$work/fifo" >/dev/null 2>&1 &
    local program=$!
    exec 3>"$work/fifo"
    cat "$work/input.txt" >&3
    sleep 3
    kill -TERM "$program"
    wait "$program"
    exec 3>&-
    grep -q "signal 15" "$work/log" || { echo "FAIL: the program did not end by its signal"; failures=$((failures + 1)); }
}
check "termination signal" stopped_by_signal
exit $((failures > 0))
