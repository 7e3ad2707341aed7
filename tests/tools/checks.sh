# Sourced by the tools' tests: a scratch folder removed at exit, and failures
# counted so that one run reports them all.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The last line of a test: what passed, or the status of a failure.
finish() {
    [ $failures -eq 0 ] && echo "$1: all checks passed"
    exit $((failures > 0))
}
