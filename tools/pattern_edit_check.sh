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
. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 90
cp "$demo" "$work/edited.qzm"

XDG_CONFIG_HOME=$work/config BLASTER=${BLASTER:-A220 I5 D1 H5 T6} DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw \
    "$build/vexo" "$work/edited.qzm" >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

fake_keys Escape F8 F2 space z x c v b Alt_L+s
sleep 1
size1=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)
fake_keys F5
sleep 2
size2=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)
fake_keys Control_L+q
status=0
wait_for_quit || status=1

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
