"""Tiny MOD, S3M, XM and IT modules written byte by byte, for comparing how
players follow each format's playing rules (bench/compare_rules.py).

A song is a dict:
    channels    number of channels
    speed, tempo
    samples     list of Sample (one instrument each where the format has them)
    instruments optional list of Instrument (XM, IT instrument mode)
    patterns    list of patterns; a pattern is {"rows": n, "cells": {(row, channel): Cell}}
    orders      list of pattern numbers
    and format-specific extras (see each writer).

Cells carry the format's own effect numbers and parameters: the point is to
write exactly what a file of that format holds.
"""
import math
import struct

NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]


def note_number(name):
    """'C-4' -> 48, as the readers number notes; 'off' -> 'off', 'cut' -> 'cut', 'fade' -> 'fade'."""
    if name in ("off", "cut", "fade"):
        return name
    return NOTE_NAMES.index(name[:2]) + 12 * int(name[2:])


class Cell:
    def __init__(self, note=None, instrument=0, volume=None, effect=0, parameter=0):
        self.note = note              # 'C-5', 'off', 'cut' or None
        self.instrument = instrument  # 1-based, 0 none
        self.volume = volume          # format's volume column byte (S3M/XM/IT), or None
        self.effect = effect          # format's effect number (MOD/XM 0..35, S3M/IT letter 1..26)
        self.parameter = parameter


class Sample:
    def __init__(self, data=None, volume=64, c5speed=8363, loop="whole", finetune=0, relative=0, pan=None,
                 vibrato=(0, 0, 0, 0), name="sample", sixteen=False, global_volume=64):
        self.data = data if data is not None else sine_cycle(16, 100) * 64
        self.volume = volume
        self.c5speed = c5speed
        self.loop = (0, len(self.data)) if loop == "whole" else loop  # (start, end) frames, None = off
        self.finetune = finetune      # MOD nibble or XM signed byte
        self.relative = relative      # XM relative note
        self.pan = pan                # 0..255 (XM), 0..64 (IT), None
        self.vibrato = vibrato        # XM: type, sweep, depth, rate; IT: speed, depth, rate, type
        self.name = name
        self.sixteen = sixteen
        self.global_volume = global_volume


class Envelope:
    def __init__(self, points=(), sustain=None, loop=None, on=True):
        self.points = list(points)    # (tick, value) value 0..64
        self.sustain = sustain
        self.loop = loop              # (start point, end point)
        self.on = on


class Instrument:
    def __init__(self, sample=1, volume_envelope=None, panning_envelope=None, fadeout=0,
                 vibrato=(0, 0, 0, 0), name="instrument", new_note_action=0):
        self.sample = sample          # 1-based sample for every note
        self.volume_envelope = volume_envelope
        self.panning_envelope = panning_envelope
        self.fadeout = fadeout        # the file's value
        self.vibrato = vibrato        # XM: type, sweep, depth, rate
        self.name = name
        self.new_note_action = new_note_action


def sine_cycle(length, amplitude):
    return [int(round(amplitude * math.sin(2 * math.pi * i / length))) for i in range(length)]


def s8(values):
    return bytes(v & 0xFF for v in values)


def text(value, size):
    raw = value.encode("latin-1")[:size]
    return raw + b"\0" * (size - len(raw))


# --- MOD -------------------------------------------------------------------

MOD_PERIODS = [1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906]


def mod_period(note):
    """Amiga period of a note as the readers number notes: C-4 = 428."""
    octave, semitone = divmod(note_number(note), 12)
    return MOD_PERIODS[semitone] * 4 >> octave


def write_mod(song, signature=b"M.K."):
    channels = song["channels"]
    out = bytearray(text(song.get("title", "rules"), 20))
    samples = song["samples"]
    for i in range(31):
        if i < len(samples):
            s = samples[i]
            loop = s.loop
            start, length = (loop[0] // 2, (loop[1] - loop[0]) // 2) if loop else (0, 1)
            out += text(s.name, 22) + struct.pack(">HBBHH", len(s.data) // 2, s.finetune & 15, s.volume, start, length)
        else:
            out += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    orders = song["orders"]
    out += bytes([len(orders), 127]) + bytes(orders + [0] * (128 - len(orders)))
    out += signature
    for pattern in song["patterns"]:
        for row in range(64):
            for channel in range(channels):
                c = pattern["cells"].get((row, channel))
                if not c:
                    out += b"\0\0\0\0"
                    continue
                period = mod_period(c.note) if c.note and c.note not in ("off", "cut") else 0
                out += bytes([(c.instrument & 0xF0) | (period >> 8), period & 0xFF,
                              ((c.instrument & 15) << 4) | (c.effect & 15), c.parameter])
    for s in samples:
        out += s8(s.data)
    return bytes(out)


# --- S3M -------------------------------------------------------------------

def s3m_note(note):
    if note is None:
        return 255
    if note in ("off", "cut"):
        return 254
    n = note_number(note)
    return ((n // 12) << 4) | (n % 12)


def pack_s3m_pattern(pattern, channels):
    data = bytearray()
    for row in range(64):
        for channel in range(channels):
            c = pattern["cells"].get((row, channel))
            if not c:
                continue
            what = channel
            body = bytearray()
            if c.note is not None or c.instrument:
                what |= 0x20
                body += bytes([s3m_note(c.note), c.instrument])
            if c.volume is not None:
                what |= 0x40
                body += bytes([c.volume])
            if c.effect:
                what |= 0x80
                body += bytes([c.effect, c.parameter])
            data += bytes([what]) + body
        data += b"\0"
    return bytes(struct.pack("<H", len(data) + 2)) + bytes(data)


def write_s3m(song):
    channels = song["channels"]
    samples = song["samples"]
    orders = list(song["orders"]) + [255]
    if len(orders) % 2:
        orders.append(255)
    patterns = [pack_s3m_pattern(p, channels) for p in song["patterns"]]
    header_size = 96 + len(orders) + 2 * len(samples) + 2 * len(patterns) + 32
    pos = (header_size + 15) // 16 * 16
    sample_pos = []
    for _ in samples:
        sample_pos.append(pos)
        pos += 80
    pattern_pos = []
    for p in patterns:
        pos = (pos + 15) // 16 * 16
        pattern_pos.append(pos)
        pos += len(p)
    data_pos = []
    for s in samples:
        pos = (pos + 15) // 16 * 16
        data_pos.append(pos)
        pos += len(s.data)
    out = bytearray(text(song.get("title", "rules"), 28))
    out += bytes([0x1A, 16, 0, 0])
    out += struct.pack("<HHHHHH", len(orders), len(samples), len(patterns), song.get("flags", 0), 0x1320, 2)
    out += b"SCRM"
    out += bytes([song.get("global_volume", 64), song["speed"], song["tempo"], 0xB0, 0, 0xFC])
    out += b"\0" * 10
    settings = [(i if i < 8 else i) if i < channels else 255 for i in range(32)]
    settings = [(c % 2) * 8 + c // 2 if c != 255 else 255 for c in settings]
    out += bytes(song.get("channel_settings", settings))
    out += bytes(orders)
    out += b"".join(struct.pack("<H", p // 16) for p in sample_pos)
    out += b"".join(struct.pack("<H", p // 16) for p in pattern_pos)
    out += bytes(song.get("panning", [0x20 | (3 if c % 2 == 0 else 12) for c in range(32)]))
    out += b"\0" * (header_size - len(out))
    for s, dp in zip(samples, data_pos):
        out += b"\0" * (sample_pos[samples.index(s)] - len(out))
        loop = s.loop
        flags = 1 if loop else 0
        out += bytes([1]) + text(s.name, 12) + bytes([(dp >> 20) & 0xFF]) + struct.pack("<H", (dp >> 4) & 0xFFFF)
        out += struct.pack("<III", len(s.data), loop[0] if loop else 0, loop[1] if loop else 0)
        out += bytes([s.volume, 0, 0, flags]) + struct.pack("<I", s.c5speed) + b"\0" * 12
        out += text(s.name, 28) + b"SCRS"
    for p, pp in zip(patterns, pattern_pos):
        out += b"\0" * (pp - len(out))
        out += p
    for s, dp in zip(samples, data_pos):
        out += b"\0" * (dp - len(out))
        out += bytes((v + 128) & 0xFF for v in s.data)  # unsigned
    return bytes(out)


# --- XM --------------------------------------------------------------------

def xm_note(note):
    if note is None:
        return 0
    if note == "off":
        return 97
    return note_number(note) + 1


def xm_envelope(envelope):
    points = b""
    for tick, value in (envelope.points if envelope else []):
        points += struct.pack("<HH", tick, value)
    return points + b"\0" * (48 - len(points))


def write_xm(song):
    channels = song["channels"]
    samples = song["samples"]
    instruments = song.get("instruments") or [Instrument(sample=i + 1) for i in range(len(samples))]
    out = bytearray(b"Extended Module: " + text(song.get("title", "rules"), 20) + b"\x1a" + text("rules", 20))
    out += struct.pack("<H", 0x0104)
    orders = song["orders"]
    out += struct.pack("<IHHHHHHHH", 276, len(orders), 0, channels, len(song["patterns"]), len(instruments),
                       song.get("flags", 1), song["speed"], song["tempo"])
    out += bytes(orders + [0] * (256 - len(orders)))
    for pattern in song["patterns"]:
        rows = pattern.get("rows", 64)
        data = bytearray()
        for row in range(rows):
            for channel in range(channels):
                c = pattern["cells"].get((row, channel))
                if not c:
                    data += b"\x80"
                    continue
                data += bytes([xm_note(c.note), c.instrument, c.volume or 0, c.effect, c.parameter])
        out += struct.pack("<IBHH", 9, 0, rows, len(data)) + data
    for instrument in instruments:
        s = samples[instrument.sample - 1]
        volume = instrument.volume_envelope
        panning = instrument.panning_envelope
        head = struct.pack("<I", 263) + text(instrument.name, 22) + bytes([0]) + struct.pack("<HI", 1, 40)
        body = bytes(96) + xm_envelope(volume) + xm_envelope(panning)
        body += bytes([len(volume.points) if volume else 0, len(panning.points) if panning else 0])
        body += bytes([volume.sustain or 0 if volume else 0, (volume.loop or (0, 0))[0] if volume else 0,
                       (volume.loop or (0, 0))[1] if volume else 0])
        body += bytes([panning.sustain or 0 if panning else 0, (panning.loop or (0, 0))[0] if panning else 0,
                       (panning.loop or (0, 0))[1] if panning else 0])

        def kind(envelope):
            if not envelope or not envelope.on:
                return 0
            return 1 | (2 if envelope.sustain is not None else 0) | (4 if envelope.loop else 0)
        body += bytes([kind(volume), kind(panning)])
        body += bytes(instrument.vibrato) + struct.pack("<H", instrument.fadeout) + b"\0" * 22
        out += head + body
        loop = s.loop
        sample_type = (1 if loop else 0) | (0x10 if s.sixteen else 0)
        out += struct.pack("<III", len(s.data), loop[0] if loop else 0, (loop[1] - loop[0]) if loop else 0)
        out += bytes([s.volume, s.finetune & 0xFF, sample_type, s.pan if s.pan is not None else 128,
                      s.relative & 0xFF, 0]) + text(s.name, 22)
        previous = 0
        deltas = bytearray()
        for v in s.data:
            deltas.append((v - previous) & 0xFF)
            previous = v
        out += deltas
    return bytes(out)


# --- IT --------------------------------------------------------------------

def it_note(note):
    if note is None:
        return None
    if note in ("off", "cut", "fade"):
        return {"off": 255, "cut": 254, "fade": 246}[note]
    return note_number(note) + 12


def pack_it_pattern(pattern, channels):
    rows = pattern.get("rows", 64)
    data = bytearray()
    for row in range(rows):
        for channel in range(channels):
            c = pattern["cells"].get((row, channel))
            if not c:
                continue
            mask = 0
            body = bytearray()
            n = it_note(c.note)
            if n is not None:
                mask |= 1
                body.append(n)
            if c.instrument:
                mask |= 2
                body.append(c.instrument)
            if c.volume is not None:
                mask |= 4
                body.append(c.volume)
            if c.effect or c.parameter:
                mask |= 8
                body += bytes([c.effect, c.parameter])
            data += bytes([(channel + 1) | 0x80, mask]) + body
        data.append(0)
    return struct.pack("<HH", len(data), rows) + b"\0" * 4 + bytes(data)


def it_envelope(envelope):
    if not envelope:
        return bytes(82)
    flags = (1 if envelope.on else 0) | (2 if envelope.loop else 0) | (4 if envelope.sustain is not None else 0)
    loop = envelope.loop or (0, 0)
    sustain = envelope.sustain or 0
    out = bytes([flags, len(envelope.points), loop[0], loop[1], sustain, sustain])
    for tick, value in envelope.points:
        out += bytes([value]) + struct.pack("<H", tick)
    return out + bytes(82 - len(out))


def write_it(song):
    channels = song["channels"]
    samples = song["samples"]
    instruments = song.get("instruments") or []
    orders = list(song["orders"]) + [255]
    patterns = [pack_it_pattern(p, channels) for p in song["patterns"]]
    flags = song.get("flags", 1 | 8 | (4 if instruments else 0))
    header = bytearray(b"IMPM" + text(song.get("title", "rules"), 26) + struct.pack("<H", 0x1004))
    header += struct.pack("<HHHHHHHH", len(orders), len(instruments), len(samples), len(patterns), 0x0214, 0x0214,
                          flags, 0)
    header += bytes([song.get("global_volume", 128), 48, song["speed"], song["tempo"], 128, 0])
    header += struct.pack("<HIi", 0, 0, 0)
    pans = song.get("channel_pan", [32] * channels) + [32 | 128] * (64 - channels)
    header += bytes(pans) + bytes(song.get("channel_volume", [64] * 64))
    assert len(header) == 0xC0
    pos = 0xC0 + len(orders) + 4 * (len(instruments) + len(samples) + len(patterns))
    instrument_pos, sample_pos, pattern_pos = [], [], []
    for _ in instruments:
        instrument_pos.append(pos)
        pos += 554
    for _ in samples:
        sample_pos.append(pos)
        pos += 80
    for p in patterns:
        pattern_pos.append(pos)
        pos += len(p)
    data_pos = []
    for s in samples:
        data_pos.append(pos)
        pos += len(s.data) * (2 if s.sixteen else 1)
    out = bytearray(header) + bytes(orders)
    out += b"".join(struct.pack("<I", p) for p in instrument_pos + sample_pos + pattern_pos)
    for instrument in instruments:
        block = bytearray(b"IMPI" + text(instrument.name[:12], 12) + bytes([0, instrument.new_note_action, 0, 0]))
        block += struct.pack("<H", instrument.fadeout) + bytes([0, 0, 128, 0x80, 0, 0]) + struct.pack("<HBB", 0x0214, 0, 0)
        block += text(instrument.name, 26) + bytes([0, 0, 0, 0, 0, 0])
        for key in range(120):
            block += bytes([key, instrument.sample])
        block += it_envelope(instrument.volume_envelope) + it_envelope(instrument.panning_envelope) + it_envelope(None)
        block += bytes(554 - len(block))
        out += block
    for s, dp in zip(samples, data_pos):
        loop = s.loop
        sflags = 1 | (2 if s.sixteen else 0) | (16 if loop else 0)
        block = bytearray(b"IMPS" + text(s.name[:12], 12) + bytes([0, s.global_volume, sflags, s.volume]))
        block += text(s.name, 26) + bytes([1, 0x80 | s.pan if s.pan is not None else 32])
        block += struct.pack("<IIIIIII", len(s.data), loop[0] if loop else 0, loop[1] if loop else 0, s.c5speed,
                             0, 0, dp)
        block += bytes(s.vibrato)
        out += block
    for p in patterns:
        out += p
    for s in samples:
        if s.sixteen:
            out += b"".join(struct.pack("<h", v * 256) for v in s.data)
        else:
            out += s8(s.data)
    return bytes(out)


WRITERS = {"mod": write_mod, "s3m": write_s3m, "xm": write_xm, "it": write_it}
