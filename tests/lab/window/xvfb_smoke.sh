#!/bin/bash
# Starts the real lab on a virtual X server with a picture, as a new user would from a
# shell, waits for its window captioned "<file> - Mozaro Lab", then leaves through the
# File menu's mnemonics (Alt+F, X) and expects a clean exit with status 0.
# Usage: xvfb_smoke.sh <path to mozaro-lab> <picture>
set -u

if [ "${1:-}" != "--inner" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --inner "$@"
fi
program=$2
picture=$3
caption="$(basename "$picture") - Mozaro Lab"

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
export QT_QPA_PLATFORM=xcb

"$program" "$picture" &
pid=$!

window=
for _ in $(seq 1 100); do
    window=$(xdotool search --name "^${caption//./\\.}\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "mozaro-lab ended before its window appeared" >&2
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

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key x

for _ in $(seq 1 50); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        echo "mozaro-lab exited with status $status"
        exit "$status"
    fi
    sleep 0.1
done
echo "mozaro-lab did not close through File > Exit" >&2
kill "$pid"
exit 1
