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
work=$(mktemp -d)
display=:$((80 + $$ % 9))
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
vexo=
cleanup() {
    [ -n "$vexo" ] && kill "$vexo" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    if [ -n "$KEEP" ]; then echo "kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
sleep 1

# The emulated Sound Blaster is configured like the card's, through BLASTER.
# The settings of a first start, not the user's.
XDG_CONFIG_HOME=$work/config BLASTER=${BLASTER:-A220 I5 D1 H5 T6} DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw \
    "$build/vexo" $VEXO_OPTIONS "$song" >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

# Keys go to the window under the pointer (no window manager, focus follows
# the pointer): Escape closes the welcome box, Ctrl+Q quits later.
fake_keys() {
    DISPLAY=$display python3 - "$@" <<'PYTHON'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")
xtst.XTestFakeMotionEvent(display, -1, 800, 600, 0)
x11.XFlush(display)
time.sleep(0.3)
keysyms = {"Escape": 0xFF1B, "Control_L": 0xFFE3, "q": 0x71}
for chord in sys.argv[1:]:
    codes = [x11.XKeysymToKeycode(display, keysyms[name]) for name in chord.split("+")]
    for code in codes:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XFlush(display)
    time.sleep(0.3)
PYTHON
}

fake_keys Escape
sleep 1
size1=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)
DISPLAY=$display xwd -root -silent -out "$work/first.xwd"
sleep 1
DISPLAY=$display xwd -root -silent -out "$work/second.xwd"
size2=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)

fake_keys Control_L+q
status=0
for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$vexo" 2>/dev/null || break
    sleep 0.5
done
if kill -0 "$vexo" 2>/dev/null; then
    echo "vexo did not quit on Ctrl+Q"
    status=1
else
    wait "$vexo" || { echo "vexo ended with exit code $?"; status=1; }
fi
vexo=

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$(dirname "$0")${PYTHONPATH:+:$PYTHONPATH}" python3 - "$work" "$size1" "$size2" <<'PYTHON' || status=1
import sys
from xwd_image import read_xwd
work, size1, size2 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

failures = []
width, height, first = read_xwd(work + "/first.xwd")
_, _, second = read_xwd(work + "/second.xwd")

# The desktop is dark blue; its extent gives the window and its scale.
def desktop(rgb):
    return rgb[0] < 8 and rgb[1] < 8 and 100 < rgb[2] < 150
xs, ys = [], []
for y in range(0, height, 4):
    for x in range(0, width, 4):
        if desktop(first(x, y)):
            xs.append(x)
            ys.append(y)
if not xs:
    sys.exit("no desktop on the screen")
left, right, bottom = min(xs), max(xs), max(ys)
scale = max(1, round((right - left + 4) / 640))
top = bottom + 4 - 480 * scale
print("window at %d,%d, scale %d" % (left, top, scale))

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
