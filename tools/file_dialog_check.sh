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
work=$(mktemp -d)
mkdir "$work/cache" "$work/home"
display=:$((70 + $$ % 9))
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
ls -la "$(dirname "$module")" >"$work/beside-before.txt"

# The long-name cache and the home directory are the work directory's.
HOME=$work/home XDG_CACHE_HOME=$work/cache DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE=$work/audio.raw "$build/vexo" >"$work/vexo.log" 2>&1 &
vexo=$!
sleep 2

status=0
DISPLAY=$display PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$(dirname "$0")${PYTHONPATH:+:$PYTHONPATH}" \
    python3 - "$work" "$module" <<'PYTHON' || status=1
import ctypes, os, subprocess, sys, time
from xwd_image import read_xwd
work, module = sys.argv[1], sys.argv[2]
out = work + "/out"

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
x11.XKeycodeToKeysym.restype = ctypes.c_ulong
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")

def pause(seconds=0.3):
    x11.XFlush(display)
    time.sleep(seconds)

KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Alt_L": 0xFFE9, "Control_L": 0xFFE3, "Shift_L": 0xFFE1}

def code_of(keysym):
    return x11.XKeysymToKeycode(display, keysym)

def chord(*names):
    codes = [code_of(KEYSYMS.get(name, ord(name[0]) if len(name) == 1 else 0)) for name in names]
    for code in codes:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    pause()

def type_text(text):
    shift = code_of(KEYSYMS["Shift_L"])
    for character in text:
        keysym = ord(character)  # printable ASCII keysyms are the characters
        code = code_of(keysym)
        shifted = x11.XKeycodeToKeysym(display, code, 0) != keysym
        if shifted:
            xtst.XTestFakeKeyEvent(display, shift, 1, 0)
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
        if shifted:
            xtst.XTestFakeKeyEvent(display, shift, 0, 0)
        pause(0.05)
    pause()

# Where the program's 640 x 480 screen is: the dark blue desktop shows it.
xtst.XTestFakeMotionEvent(display, -1, 800, 600, 0)
pause()
chord("Escape")  # the welcome box
pause(1)
subprocess.run(["xwd", "-root", "-silent", "-out", work + "/screen.xwd"], check=True)
width, height, pixel = read_xwd(work + "/screen.xwd")
def desktop(rgb):
    return rgb[0] < 8 and rgb[1] < 8 and 100 < rgb[2] < 150
xs, ys = [], []
for y in range(0, height, 4):
    for x in range(0, width, 4):
        if desktop(pixel(x, y)):
            xs.append(x)
            ys.append(y)
if not xs:
    sys.exit("no desktop on the screen")
left, right, bottom = min(xs), max(xs), max(ys)
scale = max(1, round((right - left + 4) / 640))
top = bottom + 4 - 480 * scale
print("window at %d,%d, scale %d" % (left, top, scale))

def move(x, y):
    xtst.XTestFakeMotionEvent(display, -1, left + x * scale + scale // 2, top + y * scale + scale // 2, 0)
    pause(0.2)

def click(x, y, button=1):
    move(x, y)
    xtst.XTestFakeButtonEvent(display, button, 1, 0)
    pause(0.15)
    xtst.XTestFakeButtonEvent(display, button, 0, 0)
    pause()

snaps = [0]
def snap(name):
    # Screenshots of every step, kept with KEEP=1 for looking into failures.
    if os.environ.get("KEEP"):
        snaps[0] += 1
        subprocess.run(["xwd", "-root", "-silent", "-out", "%s/%02d-%s.xwd" % (work, snaps[0], name)], check=False)

# Dialogs open centred on the pointer, which is kept at (320, 240) of the
# program's screen when one opens.
CENTRE = (320, 240)
MENU = (320, 90)

def client_origin(client_width, client_height, at=CENTRE):
    # As the dialogs place themselves: centred, then kept on the screen.
    outer_width, outer_height = client_width + 12, client_height + 30
    x = min(at[0] - outer_width // 2, 640 - outer_width)
    y = min(at[1] - outer_height // 2, 480 - outer_height)
    return max(x, 0) + 6, max(y, 0) + 24

def type_file_name(origin, extra, text):
    snap("dialog")
    click(origin[0] + 100, origin[1] + 228 + extra)  # the "Filename" field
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
    origin = client_origin(464, 296, save_as_entry)
    click(origin[0] + format_x + 6, origin[1] + 8 + 7)
    type_file_name(origin, 24, text)

move(*CENTRE)
chord("Alt_L", "l")
type_file_name(client_origin(464, 272), 0, module)
pause(1)
os.mkdir(out)
save_as(230, out + "/song")   # XM
pause(1)
save_as(300, out + "/song")   # WAV: the disk writer dialog opens
pause(0.5)
origin = client_origin(232, 174)
snap("disk-writer")
click(origin[0] + 170, origin[1] + 150)  # "Write"
for step in range(120):
    if os.path.exists(out + "/song.wav"):
        break
    if step == 0:
        snap("rendering")
    time.sleep(0.5)
pause(0.5)
move(*CENTRE)
chord("Control_L", "q")
PYTHON

for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$vexo" 2>/dev/null || break
    sleep 0.5
done
if kill -0 "$vexo" 2>/dev/null; then
    echo "FAIL: vexo did not quit on Ctrl+Q"
    status=1
else
    wait "$vexo" || { echo "FAIL: vexo ended with exit code $?"; status=1; }
fi
vexo=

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
