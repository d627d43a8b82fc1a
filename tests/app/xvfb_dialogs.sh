#!/bin/bash
# The About box under a real window manager (openbox on a virtual X server): a
# transient of the main window, fixed in size, offering no maximise; minimised, it
# comes straight back together with the main window, so the program is never left
# with nothing on screen. Then Esc closes it and File > Exit ends the program.
# Usage: xvfb_dialogs.sh <path to mozaro>   (needs Xvfb, openbox, xdotool, xprop)
set -u

program=$1

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work
export QT_QPA_PLATFORM=xcb
pid=
wm=
spy=
trap 'kill $pid $wm $spy $xvfb 2>/dev/null; rm -rf "$work"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

# A display of its own: the server picks a free number itself (-displayfd), so
# test programs starting servers at the same moment never race for one.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
    grep -q '^[0-9]' "$work/display" 2>/dev/null && break
    sleep 0.1
done
grep -q '^[0-9]' "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n 1 "$work/display")

openbox --config-file /dev/null >"$work/openbox.log" 2>&1 &
wm=$!
"$program" &
pid=$!

# The first window whose caption matches, within 30 s.
find_window() {
    for _ in $(seq 1 300); do
        local id
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The program's visible windows; an open menu is one more.
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }

# Opens a menu of the main window with its Alt key and picks an item with `pick`. A key
# can reach the window before it has the focus or before the menu grabs the keyboard on
# a loaded machine, so a try whose menu never showed is closed with Esc and made again.
menu_pick() {
    local key=$1 pick=$2 before
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$main"
        before=$(windows)
        xdotool key --clearmodifiers "$key"
        for _ in $(seq 1 100); do
            [ "$(windows)" -gt "$before" ] && break
            sleep 0.1
        done
        if [ "$(windows)" -gt "$before" ]; then
            sleep 0.2
            xdotool key "$pick"
            return 0
        fi
        xdotool key Escape
    done
    return 1
}

main=$(find_window '^Untitled - Mozaro$') || fail "no main window"
menu_pick alt+h Return || fail "Alt+H opened no menu"
about=$(find_window '^关于 Mozaro$') || fail "the About box did not open"

transient=$(xprop -id "$about" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')
[ "$((transient))" -eq "$main" ] || fail "About box is transient for $transient, not the main window $main"
hints=$(xprop -id "$about" WM_NORMAL_HINTS)
minimum=$(echo "$hints" | sed -n 's/.*minimum size: //p')
maximum=$(echo "$hints" | sed -n 's/.*maximum size: //p')
[ -n "$minimum" ] && [ "$minimum" = "$maximum" ] || fail "About box is not of fixed size: $hints"
actions=$(xprop -id "$about" _NET_WM_ALLOWED_ACTIONS)
case "$actions" in *MAXIMIZE* | *RESIZE*) fail "the window manager offers: $actions" ;; esac

# Minimise it as its caption button does, and watch its state come back.
xprop -spy -id "$about" WM_STATE >"$work/states" 2>&1 &
spy=$!
sleep 0.3
xdotool windowminimize "$about"
for _ in $(seq 1 100); do
    grep -q Iconic "$work/states" && [ "$(grep 'window state' "$work/states" | tail -n 1 | awk '{print $3}')" = Normal ] && break
    sleep 0.1
done
grep -q Iconic "$work/states" || fail "the About box was never minimised"
[ "$(grep 'window state' "$work/states" | tail -n 1 | awk '{print $3}')" = Normal ] || fail "the minimised About box stayed away"
for window in "$main" "$about"; do
    xprop -id "$window" WM_STATE | grep -q 'window state: Normal' || fail "window $window is not back on screen"
done
echo "About box minimised and back with the main window"

xdotool windowactivate --sync "$about"
xdotool key Escape
for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name '^关于 Mozaro$' >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^关于 Mozaro$' >/dev/null 2>&1 && fail "Esc did not close the About box"

menu_pick alt+f x || fail "Alt+F opened no menu"
for _ in $(seq 1 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        exit $?
    fi
    sleep 0.1
done
fail "mozaro did not close through File > Exit"
