#!/bin/bash
# Starts the real program on a virtual X server as a new user would, waits for
# its main window with the caption "Untitled - Mozaro", then leaves through the
# File menu's mnemonics (Alt+F, X) and expects a clean exit with status 0.
# Usage: xvfb_smoke.sh <path to mozaro>
set -u

if [ "${1:-}" != "--inner" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inner "$@"
fi
program=$2

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
# A real X window, even when the caller runs the other tests on the offscreen platform.
export QT_QPA_PLATFORM=xcb

"$program" &
pid=$!

window=
for _ in $(seq 1 100); do
    window=$(xdotool search --name '^Untitled - Mozaro$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "mozaro ended before its window appeared" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "no window captioned 'Untitled - Mozaro' appeared" >&2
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
        status=$?
        echo "mozaro exited with status $status"
        exit "$status"
    fi
    sleep 0.1
done
echo "mozaro did not close through File > Exit" >&2
kill "$pid"
exit 1
