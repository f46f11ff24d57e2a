#!/bin/sh
# Proves on a real X screen that a song can be made and saved from the
# keyboard alone: runs build/vexo without a song on a virtual X server
# (Xvfb) and, with keys faked through the XTest extension,
#   - closes the welcome box with Enter,
#   - opens the pattern editor (F2), switches edit mode on (Space) and
#     types three notes,
#   - saves (Alt+S): the save dialog opens with the keyboard in its
#     file-name field; "melody" and Enter save melody.qzm,
#   - types two more notes, which reach the pattern editor without a click
#     now that the dialog is gone, and saves again (Alt+S, no dialog),
# then checks that both saves happened and that the second one holds more.
#
#   tools/keyboard_check.sh [build directory]     (default: build)
# Needs Xvfb (Debian package xvfb) and libXtst. KEEP=1 keeps the files.
set -e
build=$(cd "${1:-build}" && pwd)
[ -x "$build/vexo" ] || { echo "no program at $build/vexo"; exit 1; }
. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 70

# The save dialog opens in the working directory (no module directory is
# configured), so the program runs in the work directory.
(cd "$work" && XDG_CONFIG_HOME=$work/config BLASTER=${BLASTER:-A220 I5 D1 H5 T6} DISPLAY=$display \
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$build/vexo") >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

status=0
tools_python - "$work" <<'PYTHON' || status=1
import os, shutil, sys, time
from x_input import XInput
work = sys.argv[1]
xi = XInput()
pause, chord, type_text = xi.pause, xi.chord, xi.type_text
xi.move_to(800, 600)
pause()
chord("Return")  # the welcome box takes Enter
pause(0.5)
chord("F2")
pause(0.5)
chord("space")   # edit mode
for note in "zxc":
    chord(note)
chord("Alt_L", "s")
pause(1)
type_text("melody")
chord("Return")
saved = os.path.join(work, "melody.qzm")
for _ in range(20):
    if os.path.exists(saved):
        break
    time.sleep(0.25)
if not os.path.exists(saved):
    sys.exit("FAIL: Enter in the save dialog saved nothing")
time.sleep(0.5)
shutil.copy(saved, os.path.join(work, "first.qzm"))
print("saved melody.qzm from the keyboard")
for note in "vb":
    chord(note)
chord("Alt_L", "s")
pause(1)
PYTHON

if [ $status -eq 0 ]; then
    if cmp -s "$work/first.qzm" "$work/melody.qzm"; then
        echo "FAIL: the notes typed after the dialog did not reach the pattern editor"
        status=1
    else
        echo "the notes typed after the dialog were saved"
    fi
fi
fake_keys "Control_L+q"
wait_for_quit || status=1
[ $status -eq 0 ] && echo "keyboard check passed"
[ $status -eq 0 ] || cat "$work/vexo.log"
exit $status
