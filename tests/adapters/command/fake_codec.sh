#!/bin/sh
# Stands in for an outside encoder or decoder in CommandCodecTest: the first argument
# says how it behaves. Where MOZARO_TEST_LOG names a file, every call appends to it its
# working folder, that folder's mode and its arguments, one a line.
mode=$1
shift
if [ -n "$MOZARO_TEST_LOG" ]; then
    { echo "pwd=$PWD"; echo "mode=$(stat -c %a .)"; for a in "$@"; do echo "arg=$a"; done; } >>"$MOZARO_TEST_LOG"
fi
case $mode in
    copy) cp "$1" "$2" ;;
    cat) cat "$1" ;;
    fail) echo "starting" >&2; echo "cannot code at quality $3" >&2; exit 3 ;;
    nothing) ;;
    empty) : >"$2" ;;
    signal) kill -9 $$ ;;
    # A child left behind in the group: its pid goes to the log.
    linger) sleep 30 & echo "child=$!" >>"$MOZARO_TEST_LOG"; cp "$1" "$2" ;;
    sleep) sleep 30 & echo "child=$!" >>"$MOZARO_TEST_LOG"; wait ;;
    # A picture of another size than the one coded.
    small) printf 'P6\n1 1\n255\n\001\002\003' >"$2" ;;
    junk) echo "hello" >"$2" ;;
    *) echo "fake_codec.sh: unknown mode $mode" >&2; exit 64 ;;
esac
