#!/bin/sh
# Proves that the SDL screen shows what was drawn into the frame buffer,
# pointer included: runs the screen test on a virtual X server (Xvfb), takes
# a screenshot of the whole X screen with xwd while the window shows, and
# compares the window's area with the frame buffer seen through the palette.
#
#   tools/screenshot_check.sh [build directory]     (default: build)
# Needs Xvfb and xwd (Debian packages xvfb and x11-apps).
set -e
build=${1:-build}
. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 90
DISPLAY=$display SDL_VIDEODRIVER=x11 VEXO_SCREENSHOT_DIR=$work \
    "$build/test_gui" --gtest_filter='LinearAndBanked/SdlScreen.*' >"$work/test.log" 2>&1 ||
    { cat "$work/test.log"; exit 1; }
tools_python - "$work" <<'PYTHON'
import sys
from xwd_image import read_xwd
work = sys.argv[1]

def read_ppm(path):
    data = open(path, "rb").read()
    header, pixels = data.split(b"\n255\n", 1)
    width, height = map(int, header.split()[1:3])
    return width, height, pixels

width, height, expected = read_ppm(work + "/expected.ppm")
wx, wy, ww, wh = map(int, open(work + "/window.txt").read().split())
screen_w, screen_h, pixel = read_xwd(work + "/screen.xwd")
scale = min(ww // width, wh // height)
left = wx + (ww - width * scale) // 2
top = wy + (wh - height * scale) // 2
mismatches = 0
for y in range(height):
    for x in range(width):
        want = tuple(expected[(y * width + x) * 3:(y * width + x) * 3 + 3])
        got = pixel(left + x * scale, top + y * scale)
        if got != want:
            mismatches += 1
            if mismatches <= 5:
                print("pixel %d,%d: screen %s, frame buffer %s" % (x, y, got, want))
print("window at %d,%d scale %d: %d of %d pixels differ" % (left, top, scale, mismatches, width * height))
sys.exit(1 if mismatches else 0)
PYTHON
