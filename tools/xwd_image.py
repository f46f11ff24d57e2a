# Reads the screenshots that xwd takes of a 24- or 32-bit X screen, for the
# screen checks (tools/screenshot_check.sh, tools/demo_check.sh).
import struct
import sys


def read_xwd(path):
    """Returns (width, height, pixel) where pixel(x, y) is an (r, g, b) tuple."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version, fmt, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    colours = fields[19]
    pixel_bytes = bits_per_pixel // 8
    if version != 7 or fmt != 2 or pixel_bytes not in (3, 4):
        sys.exit("unexpected xwd format %s" % (fields,))
    offset = header_size + colours * 12
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in masks]

    def pixel(x, y):
        at = offset + y * bytes_per_line + x * pixel_bytes
        value = int.from_bytes(data[at:at + pixel_bytes], order)
        return tuple((value & m) >> s for m, s in zip(masks, shifts))

    return width, height, pixel


def write_png(path, width, height, pixel, box=None):
    """Writes the screenshot (or the part of it inside box = (x, y, width,
    height)) as an RGB PNG, for looking at it."""
    import zlib
    x0, y0, w, h = box if box else (0, 0, width, height)
    rows = bytearray()
    for y in range(y0, y0 + h):
        rows.append(0)
        for x in range(x0, x0 + w):
            rows.extend(pixel(x, y)[:3])

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        out.write(chunk(b"IEND", b""))
