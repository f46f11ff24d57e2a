#!/bin/sh
# Proves on a real X screen of 1920 x 1200 that the tracker fills it: starts
# build/vexo fresh (an empty settings directory) on a virtual X server (Xvfb)
# with SDL's disk audio driver and, with input faked through the XTest
# extension,
#   - closes the welcome box (Enter), opens the pattern editor (F2) and
#     raises the song's tracks to 8 with the control bar's "+",
#   - takes a screenshot and counts, in the picture, the rows the pattern
#     editor shows (the row numbers' lines) and its tracks (their name
#     fields): at least 32 and 8,
#   - resizes the program's window to 1400 x 900 and looks again: the
#     desktop follows (the control bar stays in the corner at the same
#     size, the desktop reaches the window's corner, the editor ends inside),
#   - maximizes the editor (Ctrl+F10) and sees it fill the desktop below
#     the control bar,
#   - quits (Ctrl+Q, not saving the song) and finds the window's size kept
#     in the configuration.
#
#   tools/screen_check.sh [build directory]     (default: build)
# Needs Xvfb, xwd and libXtst (tools/install-deps.sh). KEEP=1 keeps the
# work directory with its screenshots.
set -e
build=$(cd "${1:-build}" && pwd)
[ -x "$build/vexo" ] || { echo "no program at $build/vexo"; exit 1; }
. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 50 1920x1200

XDG_CONFIG_HOME=$work/config DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE=$work/audio.raw "$build/vexo" >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

status=0
tools_python - "$work" <<'PYTHON' || status=1
import sys
from x_input import XInput, is_desktop, screenshot
from xwd_image import read_xwd

work = sys.argv[1]
xi = XInput()
failures = []

BAR_HEIGHT = 75           # the control bar, in desktop pixels
TRACKS_PLUS = (543, 28)   # its Tracks counter's "+"
CLIENT_LEFT, CLIENT_TOP = 6, 24
ROWS_TOP, TRACK_LEFT, NAME_Y = 72, 21, 40  # in the editor's client area


def look(name):
    """A screenshot, and the pixel reader of it."""
    xi.move_to(200, 10)  # the pointer over the control bar, out of the way
    xi.pause(0.7)
    path = "%s/%s.xwd" % (work, name)
    screenshot(path)
    return read_xwd(path)


def editor_box(width, height, pixel, right, bottom):
    """The bounding box of what is not desktop below the control bar."""
    xs, ys = [], []
    for y in range(BAR_HEIGHT + 2, bottom, 2):
        for x in range(0, right, 2):
            if not is_desktop(pixel(x, y)):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def rows_shown(pixel, box):
    """The lines of row numbers in the editor's left column, down to the
    first gap wider than a row (the track lift below them)."""
    left, top = box[0] + CLIENT_LEFT, box[1] + CLIENT_TOP
    lines, inside, last = 0, False, None
    for y in range(top + ROWS_TOP, box[3]):
        background = pixel(left + 19, y)
        text = any(pixel(x, y) != background for x in range(left + 2, left + 18))
        if text and last is not None and y - last > 14:
            break
        if text and not inside:
            lines += 1
        if text:
            last = y
        inside = text
    return lines


def tracks_shown(pixel, box):
    """The tracks' name fields: black bars along one row."""
    left, top = box[0] + CLIENT_LEFT, box[1] + CLIENT_TOP
    fields, run = 0, 0
    for x in range(left + TRACK_LEFT, box[2]):
        if sum(pixel(x, top + NAME_Y)) < 30:
            run += 1
        else:
            fields += run >= 40
            run = 0
    return fields + (run >= 40)


xi.move_to(960, 600)
xi.pause()
xi.chord("Return")  # the welcome box
xi.pause(0.5)
xi.chord("F2")
xi.pause(0.5)
for _ in range(4):
    xi.click(*TRACKS_PLUS)

width, height, pixel = look("fresh")
box = editor_box(width, height, pixel, width, height)
if not box:
    sys.exit("FAIL: no pattern editor below the control bar")
rows, tracks = rows_shown(pixel, box), tracks_shown(pixel, box)
print("fresh start: pattern editor at %s, %d rows, %d tracks" % (box, rows, tracks))
if rows < 32:
    failures.append("the pattern editor shows %d rows, not 32" % rows)
if tracks < 8:
    failures.append("the pattern editor shows %d tracks, not 8" % tracks)
if not is_desktop(pixel(width - 5, height - 5)):
    failures.append("the desktop does not reach the screen's corner")

xi.resize_window("Vexo Tracker", 1400, 900)
width, height, pixel = look("resized")
corner = pixel(1395, 895)
beyond = pixel(1500, 1000)
if not is_desktop(corner):
    failures.append("after the resize the window's corner shows %s, not the desktop" % (corner,))
if is_desktop(beyond):
    failures.append("the desktop still shows beyond the resized window")
if is_desktop(pixel(320, 10)) or is_desktop(pixel(635, 70)) or not is_desktop(pixel(645, 40)):
    failures.append("the control bar is not in the corner at its size")
box = editor_box(width, height, pixel, 1400, 900)
print("resized to 1400 x 900: pattern editor at %s, %d rows" % (box, rows_shown(pixel, box) if box else 0))
if not box or box[3] > 900 or box[1] > BAR_HEIGHT + 4:
    failures.append("the pattern editor did not stay in place within the desktop")

xi.move_to(300, 300)
xi.chord("Control_L", "F10")
width, height, pixel = look("maximized")
box = editor_box(width, height, pixel, 1400, 900)
print("maximized: pattern editor at %s" % (box,))
if not box or box[3] < 880 or box[1] > BAR_HEIGHT + 4:
    failures.append("the maximized pattern editor does not fill the desktop below the control bar")

for failure in failures:
    print("FAIL: " + failure)
sys.exit(1 if failures else 0)
PYTHON

# The song gained tracks: "No" to saving it.
fake_keys "Control_L+q" Right space
wait_for_quit || status=1
if [ $status -eq 0 ]; then
    python3 - "$work/config/vexo/vexo.cfg" <<'PYTHON' || status=1
import struct, sys
data = open(sys.argv[1], "rb").read()
follows, scale, width, height = struct.unpack_from("<BBHH", data, 36 + 355)
print("kept: desktop follows the window %d, scale %d, window %d x %d" % (follows, scale, width, height))
if (follows, width, height) != (1, 1400, 900):
    sys.exit("FAIL: the configuration does not keep the window's size")
PYTHON
fi
[ $status -eq 0 ] && echo "screen check passed"
[ $status -eq 0 ] || cat "$work/vexo.log"
exit $status
