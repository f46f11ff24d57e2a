# Reads what the checks on a real screen compare in a saved song: the track
# count, the order list and the events of each pattern of a QZM file (the
# program's own module format), without the program.
#
#   from qzm_file import read_song
#   song = read_song("song.qzm")
#   song.tracks, song.orders, song.patterns[p][(row, track)] -> event bytes
import struct

CHUNK_HEADER = 42
PACKED_TRACK, PACKED_NOTE = 1, 2
NO_NOTE = 255


class Song:
    def __init__(self):
        self.tracks = 0
        self.orders = []
        self.patterns = []  # per pattern: {(row, track): (note, instrument, rc, rp, lc, lp)}
        self.rows = []


def chunk_header(data, at, tag):
    if data[at:at + 4] != tag:
        raise ValueError("no %s chunk at %d" % (tag.decode(), at))
    return struct.unpack_from("<H", data, at + 40)[0]


def unpack_rows(packed):
    events, row, position, next_track = {}, 0, 0, 0
    while position < len(packed):
        flags = packed[position]
        position += 1
        if flags == 0:
            row, next_track = row + 1, 0
            continue
        track = next_track
        if flags & PACKED_TRACK:
            track = packed[position]
            position += 1
        fields = [NO_NOTE, 0, 0, 0, 0, 0]  # note, instrument, right command, parameter, left command, parameter
        for index, bit in enumerate((2, 4, 8, 16, 32, 64)):
            if flags & bit:
                fields[index] = packed[position]
                position += 1
        events[(row, track)] = tuple(fields)
        next_track = track + 1
    return events


def read_song(path):
    data = open(path, "rb").read()
    song = Song()
    header_size = chunk_header(data, 0, b"QZMM")
    header = data[CHUNK_HEADER:CHUNK_HEADER + header_size]
    flags, song.tracks = struct.unpack_from("<HB", header, 52)
    orders, patterns = struct.unpack_from("<HH", header, 56)
    data_size = struct.unpack_from("<I", header, 94)[0]
    at = CHUNK_HEADER + header_size
    song.orders = list(struct.unpack_from("<%dH" % orders, data, at))
    at += data_size
    for _ in range(patterns):
        size = chunk_header(data, at, b"QZND")
        at += CHUNK_HEADER
        rows = struct.unpack_from("<H", data, at + 3)[0]
        packed_size = struct.unpack_from("<I", data, at + 5)[0]
        at += size
        song.patterns.append(unpack_rows(data[at:at + packed_size]))
        song.rows.append(rows)
        at += packed_size
    return song


def notes(events):
    """The (row, track) of every event with a note."""
    return sorted(place for place, event in events.items() if event[0] != NO_NOTE)
