#!/usr/bin/env bash
# Creates (init) or removes (clean) the Wine prefix of one test run, with
# the given Wine loader and server.
set -eu
action=$1
prefix=$2
wine=$3
wineserver=$4
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
    init)
        rm -rf "$prefix"
        mkdir -p "$prefix"
        "$wine" wineboot --init >/dev/null 2>&1
        "$wineserver" -w
        # A server that stays up spares each case the start of a new one.
        "$wineserver" -p </dev/null >/dev/null 2>&1
        # Wine's own services start here, not inside a case where they would
        # hold its pipes open.
        "$wine" wineboot </dev/null >/dev/null 2>&1
        ;;
    clean)
        "$wineserver" -k 2>/dev/null || true
        rm -rf "$prefix"
        ;;
esac
