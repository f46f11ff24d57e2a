#!/bin/sh
# Proves that leaving the graphics and coming back works on a real X screen:
# runs build/vexo with the demo song in a terminal of its own (a pseudo
# terminal, so "Idle mode" and "DOS shell" are offered) on a virtual X
# server (Xvfb), and through the main menu
#   - chooses "Idle mode", checks the window is gone and the terminal says
#     "Idle mode : press Enter to return to the environnement", presses Enter;
#   - chooses "DOS shell" with SHELL=/bin/true, which returns at once;
# and checks each time that the window is back, then that Ctrl+Q ends the
# program with exit code 0 (an X error on the way ends it with 1). The
# X error this guards against shows mostly on a busy machine: run the check
# while something else keeps the processors busy (a build, for instance).
#
#   tools/idle_mode_check.sh [build directory]     (default: build)
# Needs Xvfb, xwd and libXtst (tools/install-deps.sh). KEEP=1 keeps the files.
set -e
build=${1:-build}
song=$build/data/demo.qzm
[ -f "$song" ] || { echo "no demo song at $song (build the demo_song target)"; exit 1; }
. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 60

status=0
XDG_CONFIG_HOME=$work/config SHELL=/bin/true BLASTER=${BLASTER:-A220 I5 D1 H5 T6} SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw \
    tools_python - "$work" "$build/vexo" "$song" <<'PYTHON' || status=1
import os, pty, select, sys, time
from x_input import XInput, find_window, is_desktop, screenshot
from xwd_image import read_xwd
work, program, song = sys.argv[1:4]

child, terminal = pty.fork()
if child == 0:
    os.execv(program, [program, song])

said = b""
def read_terminal(seconds):
    global said
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([terminal], [], [], 0.1)
        if ready:
            try:
                said += os.read(terminal, 4096)
            except OSError:
                return

def window_shows(name):
    path = "%s/%s.xwd" % (work, name)
    screenshot(path)
    width, height, pixel = read_xwd(path)
    return is_desktop(pixel(width // 2, height // 2))

failures = []
read_terminal(2)
xi = XInput()
xi.move_to(800, 600)
xi.chord("Escape")  # the welcome box
xi.pause(1)
screenshot(work + "/start.xwd")
left, top, scale = find_window(*read_xwd(work + "/start.xwd"))

def click(px, py, button):
    xi.move_to(left + px * scale + scale // 2, top + py * scale + scale // 2)
    xi.button(button, True)
    xi.pause(0.15)
    xi.button(button, False)
    xi.pause()

# The main menu opens where the right button is pressed; its entries are
# 16 pixels apart, with half-height separators.
MENU = (320, 90)
def choose(entry_y):
    click(MENU[0], MENU[1], 3)
    click(MENU[0] + 40, MENU[1] + entry_y, 1)

for name, entry_y, message in (("idle mode", 271, b"Idle mode : press Enter to return to the environnement"),
                               ("shell", 287, b"type \"exit\" to return")):
    said = b""
    choose(entry_y)
    read_terminal(1.5)
    if message not in said:
        failures.append("%s: the terminal did not say %r" % (name, message.decode()))
    if name == "idle mode":
        if window_shows("idle"):
            failures.append("idle mode: the window is still there")
        os.write(terminal, b"\r")
    read_terminal(2)
    if not window_shows("back-from-" + name.replace(" ", "-")):
        failures.append("%s: the window did not come back" % name)
    else:
        print("%s: left the graphics and came back" % name)

xi.move_to(800, 600)
xi.chord("Control_L", "q")
for _ in range(50):
    read_terminal(0.1)
    ended, code = os.waitpid(child, os.WNOHANG)
    if ended:
        break
else:
    os.kill(child, 9)
    os.waitpid(child, 0)
    ended, code = 0, -1
if not ended:
    failures.append("vexo did not quit on Ctrl+Q")
elif code != 0:
    failures.append("vexo ended with status %d: %s" % (code, said[-400:].decode(errors="replace")))
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
PYTHON
[ $status -eq 0 ] && echo "idle mode check passed"
exit $status
