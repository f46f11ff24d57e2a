#!/bin/sh
# Proves on a real X screen that a failed load leaves a working tracker:
# with the pattern editor open (F2), loads a file of random bytes named
# noise.mod through the load dialog (Alt+L, the name typed, Enter), closes
# the error box with Enter and then again with Escape, and checks that the
# program is still running, answers F2 and quits cleanly with Ctrl+Q.
#
#   tools/failed_load_check.sh [build directory]
# Needs Xvfb, xwd and libXtst (tools/install-deps.sh). KEEP=1 keeps the
# work directory.
set -e
build=${1:-build}
. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 71
mkdir "$work/cache" "$work/home" "$work/music"
head -c 5000 /dev/urandom >"$work/music/noise.mod"

HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config DISPLAY=$display SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw "$build/vexo" >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

status=0
tools_python - "$work" <<'PYTHON' || status=1
import sys
from x_input import XInput
work = sys.argv[1]
xi = XInput()
pause, chord, type_text = xi.pause, xi.chord, xi.type_text
xi.move_to(800, 600)
pause()
chord("Escape")  # the welcome box
pause(0.5)
chord("F2")      # the pattern editor paints the song
pause(0.5)
for close in ("Return", "Escape"):
    chord("Alt_L", "l")
    pause(0.7)
    type_text(work + "/music/noise.mod")
    chord("Return")
    pause(1)
    chord(close)  # the error box; the windows repaint over the song
    pause(0.7)
    chord("Escape")  # the load dialog
    pause(0.5)
import os
if os.environ.get("KEEP"):
    from x_input import screenshot
    screenshot(work + "/after.xwd")
PYTHON

if ! kill -0 "$vexo" 2>/dev/null; then
    echo "FAIL: vexo ended after the failed load"
    cat "$work/vexo.log"
    exit 1
fi
# The load dialog takes the typed name, so each round ended with an error
# box and the dialog closed: F2 keeps the pattern editor in front.
fake_keys "F2" "F2" "Control_L+q"
wait_for_quit || status=1
[ $status -eq 0 ] && echo "failed load check passed"
exit $status
