#!/usr/bin/env bash
# Creates (init) or removes (clean) the Wine prefix of one test run.
set -eu
action=$1
prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
    init)
        rm -rf "$prefix"
        mkdir -p "$prefix"
        /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
        /usr/lib/wine/wineserver -w
        # A server that stays up spares each case the start of a new one.
        /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
        # Wine's own services start here, not inside a case where they would
        # hold its pipes open.
        /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
        ;;
    clean)
        /usr/lib/wine/wineserver -k 2>/dev/null || true
        rm -rf "$prefix"
        ;;
esac
