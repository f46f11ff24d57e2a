#!/bin/sh
# Plays a newcomer's first hour through the real program on a 1920x1200
# virtual X screen (Xvfb, SDL's disk audio driver), checking the song it
# saves after each step (Ctrl+S) with tools/qzm_file.py:
#   - a failed load (a MOD cut short, through Ctrl+O) keeps the song;
#   - keys held with the main menu open write nothing into the pattern;
#   - in the instrument editor's "Load sample..." dialog, on an instrument
#     just added (and so current) in the instrument list, a selected file
#     plays on the musical keyboard (the audio is not silent) and the keys
#     write nothing into the pattern behind it;
#   - F2 pressed twice leaves the pattern editor open (a note typed then
#     is written);
#   - 20 notes typed with Step 4 from row 48 stay in their pattern (the
#     wheel sets the Step);
#   - the wheel over the control bar's "Tracks" adds tracks.
# A fresh configuration on this screen gives a desktop that fills it; the
# desktop is found on the X screen with x_input.find_window, the window in
# front by its lit title row, and widgets are clicked where they lie in
# their window (the windows' first places on a fresh desktop: a layout
# change moves the offsets below).
#
#   tools/first_hours_check.sh [build directory]     (default: build)
# Needs Xvfb, xwd and libXtst (tools/install-deps.sh). KEEP=1 keeps the
# work directory with the screenshots (shot-*.png of the window).
set -e
build=$(cd "${1:-build}" && pwd)
demo=$build/data/demo.qzm
[ -x "$build/vexo" ] || { echo "no program at $build/vexo"; exit 1; }
[ -f "$demo" ] || { echo "no demo song at $demo (build the demo_song target)"; exit 1; }
. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 100 1920x1200
mkdir "$work/samples" "$work/music" "$work/config"
cp "$demo" "$work/music/song.qzm"
# A damaged module: a 31-sample MOD header whose one pattern is cut short
# (the same bytes on every run, so the load fails the same way).
python3 - "$work/music/damaged.mod" <<'PYTHON'
import sys
header = b"damaged".ljust(20, b"\0") + bytes(30 * 31) + bytes([1, 127]) + bytes(128) + b"M.K."
open(sys.argv[1], "wb").write(header + bytes(300))
PYTHON
python3 - "$work/samples/tone.wav" <<'PYTHON'
import struct, sys
frames = 8000
data = bytes(0x30 if (i // 20) % 2 else 0xD0 for i in range(frames))  # a loud square wave
header = b"RIFF" + struct.pack("<I", 36 + frames) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 8000, 1, 8)
open(sys.argv[1], "wb").write(header + b"data" + struct.pack("<I", frames) + data)
PYTHON

# The sample dialog opens in the working directory: the one of tone.wav.
(cd "$work/samples" && HOME=$work XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config DISPLAY=$display \
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw \
    exec "$build/vexo" "$work/music/song.qzm") >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

status=0
tools_python - "$work" <<'PYTHON' || status=1
import os, shutil, sys, time
from x_input import XInput, screenshot, find_window
from xwd_image import read_xwd, write_png
from qzm_file import read_song, notes

work = sys.argv[1]
song_path = os.path.join(work, "music", "song.qzm")
xi = XInput()
pause, chord = xi.pause, xi.chord
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)


shots = []


def shot(name):
    path = os.path.join(work, "shot-%s.xwd" % name)
    screenshot(path)
    shots.append(path)
    return path


def save(name):
    """Ctrl+S, and a copy of what it wrote."""
    before = os.path.getmtime(song_path)
    chord("Control_L", "s")
    for _ in range(20):
        if os.path.getmtime(song_path) != before:
            break
        time.sleep(0.1)
    time.sleep(0.3)
    copy = os.path.join(work, name + ".qzm")
    shutil.copy(song_path, copy)
    return read_song(copy)


def audio_size():
    path = os.path.join(work, "audio.raw")
    return os.path.getsize(path) if os.path.exists(path) else 0


def loud(start, end):
    with open(os.path.join(work, "audio.raw"), "rb") as audio:
        audio.seek(start)
        samples = audio.read(end - start)[::2]
    return sum(1 for b in samples if b not in (0, 0x80, 0xFF))


xi.move_to(960, 600)
pause()
chord("Escape")  # the welcome box
pause(1)
chord("F8")      # the song played on loading
pause(0.5)
width, height, pixel = read_xwd(shot("start"))
left, top, scale = find_window(width, height, pixel)


def at(x, y):
    """A point of the program's 640x480 desktop on the X screen."""
    return left + x * scale + scale // 2, top + y * scale + scale // 2


# The desktop's size: it follows the program's window, which fills the
# screen from the corner found.
desktop_width, desktop_height = (width - left) // scale, (height - top) // scale


def active_client(name):
    """The client origin, on the desktop, of the window in front (the one
    with the lit title row below the control bar's): its title's fill
    starts 26 pixels right of and 8 below the window's corner, and the
    client area 6 and 24 in."""
    shot_width, shot_height, shot_pixel = read_xwd(shot(name))
    lit = shot_pixel(*at(300, 8))  # the control bar's title row
    for y in range(20, desktop_height):
        xs = [x for x in range(desktop_width) if shot_pixel(*at(x, y)) == lit]
        if len(xs) >= 60:
            return min(xs) - 26 + 6, y - 8 + 24
    sys.exit("FAIL: no window in front on %s" % name)


chord("F2")
pause(0.5)
for _ in range(8):
    chord("Control_L", "Left")   # back to the first position
chord("Control_L", "Page_Up")    # and its first row
chord("space")                   # edit mode
base = save("base")
pattern = base.orders[0]

# A failed load keeps the song in memory.
chord("Control_L", "o")
pause(1)
xi.type_text(os.path.join(work, "music", "damaged.mod"))
chord("Return")
pause(1)
shot("failed-load")
chord("Return")  # the error box
pause(0.5)
chord("Escape")  # the load dialog
pause(0.5)
after = save("after-failed-load")
check(open(os.path.join(work, "after-failed-load.qzm"), "rb").read() ==
      open(os.path.join(work, "base.qzm"), "rb").read(), "a failed load keeps the song")

# Keys held with the main menu open.
xi.move_to(*at(300, 200))
chord("Escape")  # the main menu
pause(0.5)
shot("main-menu")
chord("q")
xi.hold("z", 1.0)
chord("Escape")
pause(0.5)
after = save("after-main-menu")
check(after.patterns == base.patterns, "keys with the main menu open leave the pattern unchanged")

# The instrument editor's "Load sample..." dialog: the selected file plays,
# and the keys stay out of the pattern. The instrument is a new one, added
# (and made current) in the instrument list, so that only the file sounds.
chord("F3")
pause(0.8)
x, y = active_client("instrument-list")
xi.click(*at(x + 10, y + 8))  # "Add"
pause(0.5)
chord("Shift_L", "F3")
pause(0.8)
x, y = active_client("instrument-editor")
xi.click(*at(x + 284, y + 427))  # "Load sample...", the third of the file buttons
pause(1)
x, y = active_client("load-sample")
xi.click(*at(x + 50, y + 56 + 16 + 8))  # tone.wav, under "[..]"
pause(1)
start = audio_size()
chord("q")
xi.hold("z", 1.0)
pause(0.3)
end = audio_size()
shot("load-sample-played")
heard = loud(start, end)
check(heard > 1000, "a key in the sample dialog plays the selected file (%d loud bytes of %d)" % (heard, (end - start) // 2))
chord("Escape")
pause(0.5)
chord("F2")
pause(0.5)
after = save("after-load-sample")
check(after.patterns == base.patterns, "keys in the load-sample dialog leave the pattern unchanged")

# F2 twice leaves the pattern editor open: a note typed then goes in.
chord("F2")
pause(0.5)
chord("F2")
pause(0.5)
shot("f2-twice")
chord("Control_L", "Page_Up")
chord("z")
pause(0.3)
after = save("after-f2-twice")
check(after.patterns[pattern].get((0, 0), (255,))[0] == 36, "F2 twice leaves the pattern editor open")

# Twenty notes with Step 4 from row 48 stay in their pattern; "Step" shows
# at (326..349, 18..33) in the pattern editor.
x, y = active_client("pattern-editor")
xi.wheel(*at(x + 337, y + 25), -3)  # the Step counter: 1 -> 4
chord("Control_L", "Page_Up")
for _ in range(48):
    chord("Down")
for key in "zxcvbnmqwertyuiopzxc":
    chord(key)
pause(0.3)
shot("step-4")
before = after
after = save("after-step-4")
# The musical keyboard at "Oct" 4: Z is C-3 (36), Q is C-4 (48).
KEY_NOTES = dict(zip("zsxdcvgbhnjmq2w3er5t6y7ui9o0p", range(36, 65)))
typed = "zxcvbnmqwertyuiopzxc"
expected = {}
for i, key in enumerate(typed):
    expected[(48 + 4 * i) % 64] = KEY_NOTES[key]  # the later note wins a row
changed = sorted(row for row in range(after.rows[pattern])
                 if after.patterns[pattern].get((row, 0)) != before.patterns[pattern].get((row, 0)))
found = {row: after.patterns[pattern].get((row, 0), (255,))[0] for row in expected}
check(set(changed) == set(expected) and found == expected,
      "twenty notes with Step 4 from row 48 go to every fourth row of their pattern, wrapping at row 64 "
      "(changed rows %s)" % changed)
check(all(after.patterns[p] == before.patterns[p] for p in range(len(after.patterns)) if p != pattern),
      "no other pattern changed")

# The wheel over the control bar's "Tracks".
xi.wheel(*at(560, 28), -2)
pause(0.3)
shot("tracks")
after = save("after-tracks")
check(after.tracks == base.tracks + 2, "the wheel over Tracks adds two tracks (%d -> %d)" % (base.tracks, after.tracks))

# Kept, the screenshots are also written as PNG files of the program's
# window, to look at.
if os.environ.get("KEEP"):
    for path in shots:
        shot_width, shot_height, shot_pixel = read_xwd(path)
        write_png(path[:-4] + ".png", shot_width, shot_height, shot_pixel,
                  (left, top, desktop_width * scale, desktop_height * scale))
if failures:
    sys.exit(1)
PYTHON

if ! kill -0 "$vexo" 2>/dev/null; then
    echo "FAIL: vexo ended during the check"
    cat "$work/vexo.log"
    exit 1
fi
fake_keys "Control_L+q"
wait_for_quit || status=1
[ $status -eq 0 ] && echo "first hours check passed"
[ $status -eq 0 ] || cat "$work/vexo.log"
exit $status
