#!/bin/sh
# Proves the file dialogs and the disk writer dialog on a real X screen:
# runs build/vexo on a virtual X server (Xvfb) and, with input faked through
# the XTest extension,
#   - loads a module by typing its path into the load dialog (Alt+L),
#   - saves it as XM into a new directory ("Save as..." of the main menu),
#   - saves it as WAV there, through the "Disk writer" dialog's "Write",
# then checks that the XM loads, that the WAV equals `vexo --render` of the
# same module with the same (default) settings, and that nothing was
# written beside the loaded module.
#
#   tools/file_dialog_check.sh [build directory] [module]
# The module defaults to mod/bugsquish__corpses.mod of $VEXO_CORPUS; its
# path must hold only letters, digits and "/._-". Needs Xvfb, xwd and
# libXtst (tools/install-deps.sh). KEEP=1 keeps the work directory.
set -e
build=${1:-build}
corpus=${VEXO_CORPUS:-}
module=${2:-${corpus:+$corpus/mod/bugsquish__corpses.mod}}
[ -n "$module" ] && [ -f "$module" ] || { echo "no module (set VEXO_CORPUS or name one)"; exit 1; }
module=$(cd "$(dirname "$module")" && pwd)/$(basename "$module")
. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 70
mkdir "$work/cache" "$work/home"
ls -la "$(dirname "$module")" >"$work/beside-before.txt"

# The long-name cache, the configuration and the home directory are the
# work directory's.
HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE=$work/audio.raw "$build/vexo" >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

status=0
tools_python - "$work" "$module" <<'PYTHON' || status=1
import os, sys, time
from x_input import XInput, find_window, screenshot
from xwd_image import read_xwd
work, module = sys.argv[1], sys.argv[2]
out = work + "/out"
xi = XInput()
pause, chord, type_text = xi.pause, xi.chord, xi.type_text

# Where the program's desktop is: its dark blue shows it.
xi.move_to(800, 600)
pause()
chord("Escape")  # the welcome box
pause(1)
screenshot(work + "/screen.xwd")
screen_width, screen_height, screen_pixel = read_xwd(work + "/screen.xwd")
left, top, scale = find_window(screen_width, screen_height, screen_pixel)
# The desktop fills the window, which fills the screen from its corner.
desktop_width, desktop_height = (screen_width - left) // scale, (screen_height - top) // scale
# The file dialogs grow with the desktop: 464 wide with 10 rows of files
# on 640 x 480, up to 1024 wide and 40 rows.
FILE_DIALOG_WIDTH = min(max(desktop_width - 176, 464), 1024)
FILE_ROWS_GROWN = (min(max((desktop_height - 320) // 16, 10), 40) - 10) * 16

def move(px, py):
    xi.move_to(left + px * scale + scale // 2, top + py * scale + scale // 2)

def click(px, py, button=1):
    move(px, py)
    xi.button(button, True)
    pause(0.15)
    xi.button(button, False)
    pause()

snaps = [0]
def snap(name):
    # Screenshots of every step, kept with KEEP=1 for looking into failures.
    if os.environ.get("KEEP"):
        snaps[0] += 1
        screenshot("%s/%02d-%s.xwd" % (work, snaps[0], name))

# Dialogs open centred on the pointer, which is kept at (320, 240) of the
# program's screen when one opens.
CENTRE = (320, 240)
MENU = (320, 90)

def client_origin(client_width, client_height, at=CENTRE):
    # As the dialogs place themselves: centred, then kept on the screen.
    outer_width, outer_height = client_width + 12, client_height + 30
    x = min(at[0] - outer_width // 2, desktop_width - outer_width)
    y = min(at[1] - outer_height // 2, desktop_height - outer_height)
    return max(x, 0) + 6, max(y, 0) + 24

def type_file_name(origin, extra, text):
    snap("dialog")
    click(origin[0] + 100, origin[1] + 228 + extra + FILE_ROWS_GROWN)  # the "Filename" field
    type_text(text)
    snap("typed")
    move(*CENTRE)
    chord("Return")

def save_as(format_x, text):
    # The main menu opens at the pointer; high enough, it fits below it.
    click(MENU[0], MENU[1], button=3)
    snap("menu")
    save_as_entry = (MENU[0] + 10, MENU[1] + 2 * 16 + 8)  # the third entry
    click(*save_as_entry)
    origin = client_origin(FILE_DIALOG_WIDTH, 296 + FILE_ROWS_GROWN, save_as_entry)
    click(origin[0] + format_x + 6, origin[1] + 8 + 7)
    type_file_name(origin, 24, text)

move(*CENTRE)
chord("Alt_L", "l")
type_file_name(client_origin(FILE_DIALOG_WIDTH, 272 + FILE_ROWS_GROWN), 0, module)
pause(1)
os.mkdir(out)
save_as(230, out + "/song")   # XM
pause(1)
save_as(300, out + "/song")   # WAV: the disk writer dialog opens
pause(0.5)
origin = client_origin(264, 238)
snap("disk-writer")
click(origin[0] + 225, origin[1] + 217)  # "Write"
for step in range(120):
    if os.path.exists(out + "/song.wav"):
        break
    if step == 0:
        snap("rendering")
    time.sleep(0.5)
pause(0.5)
snap("written")
# The box saying where the file went closes with Enter.
chord("Return")
pause(0.5)
move(*CENTRE)
chord("Control_L", "q")
PYTHON

wait_for_quit || status=1

ls "$work/out" 2>/dev/null | sed 's/^/saved: /'
if [ "$(ls -A "$work/out" 2>/dev/null | tr '\n' ' ')" != "song.wav song.xm " ]; then
    echo "FAIL: the new directory holds other files than song.xm and song.wav"
    status=1
fi
if ! "$build/vexo" --info "$work/out/song.xm" >"$work/xm-info.txt" 2>&1 || ! grep -q "^format: XM" "$work/xm-info.txt"; then
    echo "FAIL: the saved XM does not load as an XM"
    status=1
fi
"$build/vexo" --render="$work/reference.wav" "$module" >"$work/render.log" 2>&1 || { echo "FAIL: vexo --render failed"; status=1; }
if ! cmp -s "$work/reference.wav" "$work/out/song.wav"; then
    echo "FAIL: the WAV of the disk writer dialog differs from vexo --render"
    status=1
else
    echo "WAV equals vexo --render ($(stat -c %s "$work/reference.wav") bytes)"
fi
ls -la "$(dirname "$module")" >"$work/beside-after.txt"
if ! cmp -s "$work/beside-before.txt" "$work/beside-after.txt"; then
    echo "FAIL: something was written beside the loaded module"
    status=1
fi
[ $status -eq 0 ] && echo "file dialog check passed"
exit $status
