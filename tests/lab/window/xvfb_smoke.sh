#!/bin/bash
# Starts the real lab on a virtual X server with a picture, as a new user would from a
# shell, waits for its window captioned "<file> - Mozaro Lab", then leaves through the
# File menu's mnemonics (Alt+F, X) and expects a clean exit with status 0.
# Usage: xvfb_smoke.sh <path to mozaro-lab> <picture>
set -u

if [ "${1:-}" != "--inner" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --inner "$@"
fi
source "$(dirname "$0")/../../support/xvfb.sh"
xvfb_exit_through_file_menu mozaro-lab "$(basename "$3") - Mozaro Lab" "$2" "$3"
