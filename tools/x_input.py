# Input faked through the XTest extension, and the program's window found on
# a screenshot, for the scripts that drive the real program on a virtual X
# server (tools/xvfb_session.sh). There is no window manager: keys go to the
# window under the pointer.
#
# As a command: python3 x_input.py CHORD...  moves the pointer to the middle
# of the screen and presses each chord ("Escape", "Control_L+q").
import ctypes
import subprocess
import sys
import time

from xwd_image import read_xwd

KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "space": 0x20, "Control_L": 0xFFE3, "Alt_L": 0xFFE9,
           "Shift_L": 0xFFE1, "F2": 0xFFBF, "F5": 0xFFC2, "F8": 0xFFC5, "Left": 0xFF51, "Up": 0xFF52,
           "Right": 0xFF53, "Down": 0xFF54, "Page_Up": 0xFF55, "Page_Down": 0xFF56, "Tab": 0xFF09}


def keysym_of(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if name[:1] == "F" and name[1:].isdigit() and 1 <= int(name[1:]) <= 12:
        return 0xFFBE + int(name[1:]) - 1  # F1..F12 follow one another
    if len(name) == 1:
        return ord(name)  # printable ASCII keysyms are the characters
    sys.exit("unknown key name %r" % name)


class XInput:
    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x11, xtst = self.x11, self.xtst
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        x11.XFlush.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the X display")

    def pause(self, seconds=0.3):
        self.x11.XFlush(self.display)
        time.sleep(seconds)

    def code_of(self, keysym):
        return self.x11.XKeysymToKeycode(self.display, keysym)

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)

    def chord(self, *names):
        """Presses the keys in order, then lets them go in reverse."""
        codes = [self.code_of(keysym_of(name)) for name in names]
        for code in codes:
            self.key(code, True)
            self.pause(0.05)
        for code in reversed(codes):
            self.key(code, False)
        self.pause()

    def type_text(self, text):
        shift = self.code_of(KEYSYMS["Shift_L"])
        for character in text:
            keysym = ord(character)
            code = self.code_of(keysym)
            shifted = self.x11.XKeycodeToKeysym(self.display, code, 0) != keysym
            if shifted:
                self.key(shift, True)
            self.key(code, True)
            self.key(code, False)
            if shifted:
                self.key(shift, False)
            self.pause(0.05)
        self.pause()

    def move_to(self, x, y):
        """Moves the pointer to a point of the X screen."""
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.pause(0.2)

    def button(self, button, down):
        self.xtst.XTestFakeButtonEvent(self.display, button, 1 if down else 0, 0)

    def click(self, x, y, button=1):
        """Moves to a point of the X screen and clicks there."""
        self.move_to(x, y)
        self.button(button, True)
        self.pause(0.05)
        self.button(button, False)
        self.pause()

    def wheel(self, x, y, notches):
        """Turns the wheel over a point: negative notches away from the
        user (up, X button 4), positive towards (down, button 5)."""
        self.move_to(x, y)
        for _ in range(abs(notches)):
            self.button(4 if notches < 0 else 5, True)
            self.button(4 if notches < 0 else 5, False)
            self.pause(0.05)
        self.pause()

    def hold(self, name, seconds):
        """Holds a key down (the keyboard's repeat runs), then lets it go."""
        code = self.code_of(keysym_of(name))
        self.key(code, True)
        self.pause(seconds)
        self.key(code, False)
        self.pause()

    def find_window(self, title):
        """The X window whose title (WM_NAME) holds `title`, or None."""
        x11 = self.x11
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]

        def search(window):
            name = ctypes.c_char_p()
            if x11.XFetchName(self.display, window, ctypes.byref(name)) and name.value:
                found = title in name.value.decode("latin-1")
                if found:
                    return window
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            if not x11.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                  ctypes.byref(children), ctypes.byref(count)):
                return None
            kids = [children[i] for i in range(count.value)]
            if children:
                x11.XFree(children)
            for child in kids:
                hit = search(child)
                if hit:
                    return hit
            return None

        return search(x11.XDefaultRootWindow(self.display))

    def resize_window(self, title, width, height):
        """Resizes the window with this title as a user would (there is no
        window manager to ask)."""
        window = self.find_window(title)
        if not window:
            sys.exit("no window titled %r" % title)
        self.x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
        self.x11.XResizeWindow(self.display, window, width, height)
        self.pause(0.5)


def screenshot(path):
    subprocess.run(["xwd", "-root", "-silent", "-out", path], check=True)


def is_desktop(rgb):
    """The program's dark blue desktop."""
    return rgb[0] < 8 and rgb[1] < 8 and 100 < rgb[2] < 150


def find_window(width, height, pixel):
    """Where the program's desktop is on an X screenshot taken with the
    desktop showing below the control bar: (left, top, scale). A desktop
    wider than the control bar shows beside it from the window's top row,
    and the bar's 75 rows give the scale; a desktop as wide as the bar is
    the 640 x 480 one, whose width gives it."""
    points = []
    for y in range(0, height, 4):
        for x in range(0, width, 4):
            if is_desktop(pixel(x, y)):
                points.append((x, y))
    if not points:
        sys.exit("no desktop on the screen")
    left = min(x for x, _ in points)
    right = max(x for x, _ in points)
    top_seen = min(y for _, y in points)
    below_bar = min(y for x, y in points if x == left)
    if top_seen < below_bar:
        top = top_seen
        scale = max(1, round((below_bar - top) / 75))
    else:
        bottom = max(y for _, y in points)
        scale = max(1, round((right - left + 4) / 640))
        top = bottom + 4 - 480 * scale
    print("window at %d,%d, scale %d" % (left, top, scale))
    return left, top, scale


if __name__ == "__main__":
    x = XInput()
    x.move_to(800, 600)  # the middle of the virtual screen, inside the window
    x.pause()
    for chord in sys.argv[1:]:
        x.chord(*chord.split("+"))
