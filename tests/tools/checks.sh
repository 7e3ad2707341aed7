# Sourced by the tools' tests: a scratch folder removed at exit, failures
# counted so that one run reports them all, and a command's exact output.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# expect NAME STATUS STDOUT STDERR COMMAND...: the command's status and its
# exact standard output and error (" ¶ " between lines; empty: nothing), with
# $work/input as its standard input.
expect() {
    local name=$1 status=$2 out=$3 error=$4
    shift 4
    "$@" <"$work/input" >"$work/out" 2>"$work/error"
    local got=$?
    [ "$got" -eq "$status" ] || fail "$name: status $got, not $status ($(cat "$work/out" "$work/error"))"
    [ "$(cat "$work/out")" = "${out//' ¶ '/$'\n'}" ] || fail "$name: said '$(cat "$work/out")', not '$out'"
    [ "$(cat "$work/error")" = "${error//' ¶ '/$'\n'}" ] ||
        fail "$name: said on standard error '$(cat "$work/error")', not '$error'"
}
# The last line of a test: what passed, or the status of a failure.
finish() {
    [ $failures -eq 0 ] && echo "$1: all checks passed"
    exit $((failures > 0))
}
