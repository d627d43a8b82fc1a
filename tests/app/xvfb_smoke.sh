#!/bin/bash
# Starts the real program on a virtual X server as a new user would, waits for
# its main window with the caption "Untitled - Mozaro", then leaves through the
# File menu's mnemonics (Alt+F, X) and expects a clean exit with status 0.
# Usage: xvfb_smoke.sh <path to mozaro>
set -u

if [ "${1:-}" != "--inner" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inner "$@"
fi
source "$(dirname "$0")/../support/xvfb.sh"
xvfb_exit_through_file_menu mozaro "Untitled - Mozaro" "$2"
