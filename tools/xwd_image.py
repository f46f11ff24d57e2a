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
