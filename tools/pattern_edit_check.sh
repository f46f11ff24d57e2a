#!/bin/sh
# Proves that notes typed into the pattern editor are written and played:
# runs build/vexo on a copy of the demo song on a virtual X server (Xvfb)
# with SDL's disk audio driver, dismisses the welcome box, stops the song,
# opens the pattern editor (F2), switches edit mode on (Space), types a
# short melody on the musical keyboard (z x c v b), saves (Alt+S), plays
# (F5) and quits (Ctrl+Q). Then it checks that
#   - the saved song differs from the demo song,
#   - the headless renders of the two (deterministic) differ,
#   - the audio played after the edit is not silent.
#
#   tools/pattern_edit_check.sh [build directory]     (default: build)
# Needs Xvfb (Debian package xvfb) and libXtst. KEEP=1 keeps the files.
set -e
build=${1:-build}
demo=$build/data/demo.qzm
[ -f "$demo" ] || { echo "no demo song at $demo (build the demo_song target)"; exit 1; }
work=$(mktemp -d)
cp "$demo" "$work/edited.qzm"
display=:$((90 + $$ % 9))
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

BLASTER=${BLASTER:-A220 I5 D1 H5 T6} DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw \
    "$build/vexo" "$work/edited.qzm" >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

# Each argument is a chord of key names ("Alt_L+s"); keys go to the
# window under the pointer.
fake_keys() {
    DISPLAY=$display python3 - "$@" <<'PYTHON'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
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
keysyms = {"Escape": 0xFF1B, "Control_L": 0xFFE3, "Alt_L": 0xFFE9, "F2": 0xFFBF, "F5": 0xFFC2, "F8": 0xFFC5,
           "space": 0x20, "q": 0x71, "s": 0x73, "z": 0x7A, "x": 0x78, "c": 0x63, "v": 0x76, "b": 0x62}
for chord in sys.argv[1:]:
    codes = [x11.XKeysymToKeycode(display, keysyms[name]) for name in chord.split("+")]
    for code in codes:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        x11.XFlush(display)
        time.sleep(0.05)
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XFlush(display)
    time.sleep(0.3)
PYTHON
}

fake_keys Escape F8 F2 space z x c v b Alt_L+s
sleep 1
size1=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)
fake_keys F5
sleep 2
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

if cmp -s "$demo" "$work/edited.qzm"; then
    echo "FAIL: the saved song is the demo song: nothing was written"
    status=1
fi
"$build/vexo" --render="$work/original.wav" "$demo" 2>"$work/render.log" || { echo "FAIL: render of the demo"; status=1; }
"$build/vexo" --render="$work/edited.wav" "$work/edited.qzm" 2>>"$work/render.log" || { echo "FAIL: render of the edit"; status=1; }
if cmp -s "$work/original.wav" "$work/edited.wav"; then
    echo "FAIL: the edited song renders like the demo song"
    status=1
else
    echo "the edited song renders differently from the demo song"
fi

python3 - "$work/audio.raw" "$size1" "$size2" <<'PYTHON' || status=1
import sys
path, size1, size2 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
audio = open(path, "rb").read()[size1:size2]
print("audio after the edit: %d bytes" % len(audio))
if not audio or not any(b not in (0, 0x80) for b in audio[::2]):
    sys.exit("FAIL: nothing was heard after the edit")
PYTHON
[ $status -eq 0 ] && echo "pattern edit check passed"
exit $status
