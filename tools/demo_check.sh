#!/bin/sh
# Proves that the tracker starts with the demo song on a real X screen and
# plays it: runs build/vexo build/data/demo.qzm on a virtual X server (Xvfb)
# with SDL's disk audio driver, dismisses the welcome box with Escape,
# takes two screenshots a second apart with xwd, and checks that
#   - the control bar sits on top of the desktop,
#   - its status panel changes while the song plays,
#   - the audio file grows and is not silent,
#   - Ctrl+Q ends the program with exit code 0.
#
#   tools/demo_check.sh [build directory]     (default: build)
# Needs Xvfb and xwd (Debian packages xvfb and x11-apps) and libXtst.
# KEEP=1 keeps the screenshots and the audio in the printed directory;
# VEXO_OPTIONS adds options (for example -S0 for the silent device, which
# writes no audio: the audio checks then fail).
set -e
build=${1:-build}
song=$build/data/demo.qzm
[ -f "$song" ] || { echo "no demo song at $song (build the demo_song target)"; exit 1; }
. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 80

# The emulated Sound Blaster is configured like the card's, through BLASTER.
# The settings of a first start, not the user's.
XDG_CONFIG_HOME=$work/config BLASTER=${BLASTER:-A220 I5 D1 H5 T6} DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw \
    "$build/vexo" $VEXO_OPTIONS "$song" >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

# Escape closes the welcome box, Ctrl+Q quits later.
fake_keys Escape
sleep 1
size1=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)
DISPLAY=$display xwd -root -silent -out "$work/first.xwd"
sleep 1
DISPLAY=$display xwd -root -silent -out "$work/second.xwd"
size2=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)

fake_keys Control_L+q
status=0
wait_for_quit || status=1

tools_python - "$work" "$size1" "$size2" <<'PYTHON' || status=1
import sys
from x_input import find_window, is_desktop as desktop
from xwd_image import read_xwd
work, size1, size2 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

failures = []
width, height, first = read_xwd(work + "/first.xwd")
_, _, second = read_xwd(work + "/second.xwd")

left, top, scale = find_window(width, height, first)

# The control bar covers rows 0-74 and none of it is desktop.
bar = [first(left + x * scale, top + y * scale) for y in range(0, 75, 5) for x in range(0, 640, 8)]
if sum(desktop(rgb) for rgb in bar) > len(bar) // 20:
    failures.append("the control bar is not on top of the desktop")
below = [first(left + x * scale, top + y * scale) for y in range(120, 480, 10) for x in range(0, 640, 10)]
if sum(desktop(rgb) for rgb in below) < len(below) * 9 // 10:
    failures.append("the desktop below the bar is covered")

# The status panel (43,21)-(284,71) changes while the song plays.
changed = sum(first(left + x * scale, top + y * scale) != second(left + x * scale, top + y * scale)
              for y in range(22, 71) for x in range(44, 284))
print("status panel: %d pixels changed in a second" % changed)
if changed == 0:
    failures.append("the status panel did not change: nothing plays")

print("audio: %d bytes, then %d bytes" % (size1, size2))
if size2 <= size1:
    failures.append("the audio output did not grow")
try:
    audio = open(work + "/audio.raw", "rb").read()
except OSError:
    audio = b""
tail = audio[len(audio) // 2:]
if not any(b not in (0, 0x80) for b in tail[:200000]):
    failures.append("the audio is silent")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
PYTHON
[ $status -eq 0 ] && echo "demo check passed"
exit $status
