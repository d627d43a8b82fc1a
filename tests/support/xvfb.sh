#!/bin/bash
# Shared by the window smoke scripts: runs a program on a virtual X server as a new user
# would, waits for its window with an exact caption, then leaves through the File menu's
# mnemonics (Alt+F, X) and exits with the program's own status (1 when it never showed the
# window or did not close).
# Source this file, then call from inside xvfb-run:
#   xvfb_exit_through_file_menu <name for messages> <caption> <program> [arguments...]

xvfb_exit_through_file_menu() {
    local name=$1 caption=$2
    shift 2

    local config
    config=$(mktemp -d)
    trap "rm -rf '$config'" EXIT
    export XDG_CONFIG_HOME=$config
    # A real X window, even when the caller runs the other tests on the offscreen platform.
    export QT_QPA_PLATFORM=xcb

    "$@" &
    local pid=$!

    # The caption is matched as a whole; its dots are literal (file names).
    local window=
    for _ in $(seq 1 100); do
        window=$(xdotool search --name "^${caption//./\\.}\$" 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$name ended before its window appeared" >&2
            exit 1
        fi
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "no window captioned '$caption' appeared" >&2
        kill "$pid"
        exit 1
    fi
    echo "window $window: $(xdotool getwindowname "$window")"

    # There is no window manager: give the window the focus directly.
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers alt+f
    sleep 0.3
    xdotool key x

    for _ in $(seq 1 50); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            local status=$?
            echo "$name exited with status $status"
            exit "$status"
        fi
        sleep 0.1
    done
    echo "$name did not close through File > Exit" >&2
    kill "$pid"
    exit 1
}
