#!/usr/bin/env python3
"""Draws the program's icon: a small window of pattern rows with the cursor
row lit, in the tracker's default colours (src/gui/palette.cpp).

One 16x16 drawing, scaled by whole factors so the pixels stay crisp, is
written as PNG at 16, 32, 48 and 256 pixels and as an SVG of rectangles.
Run once and commit the result; the build never needs Python:
    python3 tools/make_icon.py data/icons
"""
import os
import struct
import sys
import zlib

NAME = "vexo-tracker"
SIZES = (16, 32, 48, 256)


def ramp(rgb):
    """The eight shades the tracker programs for a ramp colour."""
    shades = []
    for i in range(8):
        component = [c * i // 3 for c in rgb]
        excess = sum(max(c - 255, 0) for c in component)
        component = [min(c, 255) for c in component]
        unsaturated = sum(1 for c in component if c < 255)
        # What a saturated component cannot show goes to the others.
        if excess and unsaturated:
            component = [min(c + excess // unsaturated, 255) for c in component]
        shades.append(tuple(component))
    return shades


GREY = ramp((127, 127, 127))
TEAL = ramp((0, 127, 127))
COLOURS = {
    ".": None,              # transparent
    "K": (0, 0, 0),         # black
    "B": (0, 0, 255),       # blue
    "C": (0, 255, 255),     # cyan
    "G": (0, 255, 0),       # green
    "Y": (255, 255, 0),     # yellow
    "W": (255, 255, 255),   # white
    "L": GREY[5],           # light edge
    "D": GREY[2],           # dark edge
    "M": GREY[3],           # channel separator
    "T": TEAL[3],           # cursor row
}

DRAWING = [
    "LLLLLLLLLLLLLLLD",
    "LBBBBBBBBBBBBBBD",
    "LBWWWWBBBBBBYYBD",
    "LBBBBBBBBBBBBBBD",
    "LKKKKKKKMKKKKKKD",
    "LKCCCKGKMCCCKGKD",
    "LKKKKKKKMKKKKKKD",
    "LKCCCKGKMKKKKKKD",
    "LKKKKKKKMKKKKKKD",
    "LTWWWTYTMWWWTYTD",
    "LKKKKKKKMKKKKKKD",
    "LKKKKKKKMCCCKGKD",
    "LKKKKKKKMKKKKKKD",
    "LKCCCKGKMCCCKGKD",
    "LKKKKKKKMKKKKKKD",
    "DDDDDDDDDDDDDDDD",
]


def png(size):
    scale = size // len(DRAWING)
    rows = []
    for line in DRAWING:
        row = bytearray([0])  # filter: none
        for ch in line:
            colour = COLOURS[ch]
            pixel = bytes(colour) + b"\xff" if colour else b"\0\0\0\0"
            row += pixel * scale
        rows.extend([bytes(row)] * scale)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def svg():
    """One rectangle per run of a colour along a row."""
    rects = []
    for y, line in enumerate(DRAWING):
        x = 0
        while x < len(line):
            end = x
            while end < len(line) and line[end] == line[x]:
                end += 1
            colour = COLOURS[line[x]]
            if colour:
                rects.append('  <rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>'
                             % ((x, y, end - x) + colour))
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16"'
            ' shape-rendering="crispEdges">\n' + "\n".join(rects) + "\n</svg>\n")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/icons"
    assert all(len(line) == 16 for line in DRAWING) and len(DRAWING) == 16
    for size in SIZES:
        write(os.path.join(out, "%dx%d" % (size, size), NAME + ".png"), png(size))
    write(os.path.join(out, "scalable", NAME + ".svg"), svg().encode())


if __name__ == "__main__":
    main()
