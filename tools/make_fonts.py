#!/usr/bin/env python3
"""Builds src/gui/font_data.cpp: the three code page 437 bitmap fonts.

The glyphs come from the VGA console fonts that Debian's console-setup-linux
package installs under /usr/share/consolefonts (public domain, see the
package's copyright.fonts file). Each font file is PSF (version 1 or 2) with a Unicode table;
every code page 437 character is looked up by its Unicode code point in the
VGA fonts of the wanted height. The few characters none of them carries are
drawn by hand below.

Run once and commit the result; the build never needs the package:
    python3 tools/make_fonts.py > src/gui/font_data.cpp
"""
import glob
import gzip
import struct
import sys

FONT_DIR = "/usr/share/consolefonts"

# Characters 1..31 and 127 are pictures in code page 437, not controls.
LOW_CHARACTERS = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]


def code_page_437():
    table = list(LOW_CHARACTERS)
    table += [c for c in range(32, 127)]
    table.append(0x2302)
    table += [ord(bytes([b]).decode("cp437")) for b in range(128, 256)]
    return table


def read_psf1(data):
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height: 4 + (i + 1) * height] for i in range(count)]
    by_code_point = {}
    if mode & 2:
        position = 4 + count * height
        for index in range(count):
            sequence = False
            while True:
                (value,) = struct.unpack_from("<H", data, position)
                position += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:
                    sequence = True
                elif not sequence:
                    by_code_point.setdefault(value, glyphs[index])
    return height, by_code_point


def read_font(path):
    data = gzip.open(path).read()
    if data[:2] == b"\x36\x04":
        return read_psf1(data)
    magic, version, header_size, flags, count, glyph_bytes, height, width = \
        struct.unpack_from("<IIIIIIII", data, 0)
    if magic != 0x864AB572 or width != 8:
        return None
    glyphs = [data[header_size + i * glyph_bytes: header_size + (i + 1) * glyph_bytes]
              for i in range(count)]
    by_code_point = {}
    if flags & 1:
        position = header_size + count * glyph_bytes
        for index in range(count):
            # One UTF-8 record per glyph: single code points, then 0xFE
            # sequences we do not need, ended by 0xFF.
            end = data.index(b"\xff", position)
            record = data[position:end]
            position = end + 1
            singles = record.split(b"\xfe")[0]
            for ch in singles.decode("utf-8", "replace"):
                by_code_point.setdefault(ord(ch), glyphs[index])
    return height, by_code_point


# Drawn by hand for the characters no source font carries: '#' set, '.' clear,
# rows of the 8x16 cell; other heights are scaled from these rows.
HAND_DRAWN = {
    0x25BA: ["........", "........", "........", "#.......", "##......",
             "###.....", "####....", "#####...", "######..", "#####...",
             "####....", "###.....", "##......", "#.......", "........",
             "........"],
    0x25C4: ["........", "........", "........", "......#.", ".....##.",
             "....###.", "...####.", "..#####.", ".######.", "..#####.",
             "...####.", "....###.", ".....##.", "......#.", "........",
             "........"],
}


# Where merging row pairs loses the shape, the 8-row cell is drawn by hand.
HAND_DRAWN_8 = {
    0x2261: ["........", "#######.", "........", "#######.", "........",
             "#######.", "........", "........"],
    0x20A7: ["#####...", ".##.##..", ".##.##..", ".####.#.", ".##.####",
             ".##..##.", "####.##.", "........"],
}


def from_16_rows(rows16, height):
    """Fits a 16-row glyph into a smaller cell: the 14-row cell drops the
    blank top and bottom rows, the 8-row cell merges row pairs so that thin
    strokes survive."""
    if height == 16:
        return bytes(rows16)
    if height == 14:
        return bytes(rows16[1:15])
    return bytes(rows16[2 * r] | rows16[2 * r + 1] for r in range(8))


def hand_rows(code_point):
    return [int(row.replace("#", "1").replace(".", "0"), 2)
            for row in HAND_DRAWN[code_point]]


def build(height, tall=None):
    tall = tall or {}
    sources = []
    preferred = ["Uni2", "Lat15", "Uni1", "Lat2", "Lat38"]
    paths = sorted(glob.glob(f"{FONT_DIR}/*-VGA{height}.psf.gz"))
    paths.sort(key=lambda p: next((i for i, n in enumerate(preferred)
                                    if p.split("/")[-1].startswith(n + "-")), 99))
    for path in paths:
        font = read_font(path)
        if font and font[0] == height:
            sources.append(font[1])
    glyphs = []
    missing = []
    for code, code_point in enumerate(code_page_437()):
        if code in (0, 32, 255):
            glyphs.append(bytes(height))
            continue
        glyph = next((s[code_point] for s in sources if any(s.get(code_point, b""))), None)
        if glyph is None and code_point in HAND_DRAWN:
            glyph = from_16_rows(hand_rows(code_point), height)
        if glyph is None and height == 8 and code_point in HAND_DRAWN_8:
            glyph = bytes(int(row.replace("#", "1").replace(".", "0"), 2)
                          for row in HAND_DRAWN_8[code_point])
        if glyph is None and height != 16 and code_point in tall:
            glyph = from_16_rows(list(tall[code_point]), height)
        if glyph is None:
            missing.append((code, hex(code_point)))
            glyph = bytes(height)
        glyphs.append(glyph)
    return glyphs, missing, sources


def emit(name, height, glyphs, out):
    out.write(f"const uint8_t {name}Data[256 * {height}] = {{\n")
    for code, glyph in enumerate(glyphs):
        row = ", ".join(f"0x{b:02X}" for b in glyph)
        out.write(f"    {row},  // {code}\n")
    out.write("};\n\n")


def main():
    out = sys.stdout
    out.write("// Generated by tools/make_fonts.py; do not edit by hand.\n")
    out.write("//\n")
    out.write("// Code page 437 glyphs taken from the VGA console fonts of Debian's\n")
    out.write("// console-setup-linux package (/usr/share/consolefonts/*-VGA{8,14,16}),\n")
    out.write("// whose copyright file (copyright.fonts) states that all console fonts\n")
    out.write("// are public domain.\n")
    out.write("// Glyphs those fonts lack are drawn by hand in the tool.\n")
    out.write("#include <cstdint>\n\n#include \"gui/font.h\"\n\nnamespace gui {\nnamespace {\n\n")
    any_missing = False
    tall = {}
    for source in reversed(build(16)[2]):
        tall.update(source)
    for name, height in (("Font8x8", 8), ("Font8x14", 14), ("Font8x16", 16)):
        glyphs, missing, _ = build(height, tall)
        if missing:
            any_missing = True
            sys.stderr.write(f"{name}: missing {missing}\n")
        emit(name, height, glyphs, out)
    out.write("}  // namespace\n\n")
    out.write("const BitmapFont Font8x8 = {Font8x8Data, 8, 8};\n")
    out.write("const BitmapFont Font8x14 = {Font8x14Data, 8, 14};\n")
    out.write("const BitmapFont Font8x16 = {Font8x16Data, 8, 16};\n\n")
    out.write("}  // namespace gui\n")
    return 1 if any_missing else 0


if __name__ == "__main__":
    sys.exit(main())
