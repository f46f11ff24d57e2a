#!/usr/bin/env python3
"""Each format's playing rules, vexo against the reference players.

Writes tiny modules, one per rule (bench/rule_modules.py), renders each
with `vexo --render`, openmpt123 and xmp (44.1 kHz, 16-bit stereo, linear
interpolation), and compares what is heard tick by tick: the pitch and the
loudness of every tick (a sine sample makes both easy to measure), and where
a rule needs it the balance between left and right. A fixture plays "like
the players" when, on at least 95% of its ticks, vexo's pitch lies within
15 cents and its loudness within 2 dB (or both are silent) of each player
that agrees with the other one. Fixtures on which the players disagree are
listed but not counted.

    python3 bench/compare_rules.py build/vexo [NAME ...]

Prints one line per fixture, then how many of the fixtures the players
agree on vexo plays like them. With -v, the ticks that differ. The modules
and renderings go to a temporary directory (kept with --keep DIR).
"""
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rule_modules import Cell, Envelope, Instrument, Sample, WRITERS, sine_cycle  # noqa: E402

RATE = 44100
SILENT_DB = -45.0
# The share of ticks that must be alike.
THRESHOLD = 0.95


# --- Rendering ---------------------------------------------------------------

def render(player, song, out):
    if player == "openmpt123":
        command = ["openmpt123", "--batch", "-q", "--no-details", "--samplerate", str(RATE), "--channels", "2",
                   "--no-float", "--filter", "2", "--force", "-o", out, song]
    elif player == "xmp":
        command = ["xmp", "-q", "--nocmd", "-f", str(RATE), "-i", "linear", "-o", out, song]
    else:
        command = [player, f"--render={out}", f"--rate={RATE}", "--interpolation=linear", song]
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            timeout=120)
    if result.returncode != 0 or not os.path.exists(out):
        return None
    with wave.open(out, "rb") as w:
        frames = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        frames.byteswap()
    return frames[0::2], frames[1::2]


# --- Measuring ---------------------------------------------------------------

def crossings(signal, start, end):
    """Times (in frames, interpolated) of the upward zero crossings in [start, end)."""
    times = []
    previous = signal[start] if start < len(signal) else 0
    for i in range(start + 1, min(end, len(signal))):
        value = signal[i]
        if previous < 0 <= value:
            times.append(i - 1 + (-previous) / (value - previous))
        previous = value
    return times


def tick_measures(left, right, tick_frames, ticks):
    """(level dB, pitch Hz or None, balance -1..1) of every tick."""
    mono = [l + r for l, r in zip(left, right)]
    result = []
    for t in range(ticks):
        start, end = int(t * tick_frames), int((t + 1) * tick_frames)
        if start >= len(mono):
            result.append((-120.0, None, 0.0))
            continue
        end = min(end, len(mono))
        energy_left = sum(v * v for v in left[start:end]) / max(1, end - start)
        energy_right = sum(v * v for v in right[start:end]) / max(1, end - start)
        energy = energy_left + energy_right
        level = 10 * math.log10(energy / (2 * 32768.0 ** 2)) if energy > 0 else -120.0
        # The pitch from the crossings of the tick's inner part: ramps and
        # changes of pitch at its edges do not count.
        margin = int(tick_frames * 0.15)
        times = crossings(mono, start + margin, end - margin)
        pitch = None
        if len(times) >= 3 and times[-1] > times[0]:
            pitch = RATE * (len(times) - 1) / (times[-1] - times[0])
        balance = (energy_right - energy_left) / energy if energy > 0 else 0.0
        result.append((level, pitch, balance))
    return result


def normalise(measures):
    """Levels relative to the loudest of ticks 1 to 5 (the first note, past
    its ramp; every fixture starts with one), silence marked."""
    sounding = [level for level, _, _ in measures[1:6] if level > -100]
    if not sounding:
        return [(None, None, 0.0) for _ in measures]
    reference = max(sounding)
    out = []
    for level, pitch, balance in measures:
        relative = level - reference
        out.append((None, None, 0.0) if relative < SILENT_DB else (relative, pitch, balance))
    return out


def cents(a, b):
    return 1200 * math.log2(a / b)


def tick_differs(ours, theirs, check_balance):
    level_a, pitch_a, balance_a = ours
    level_b, pitch_b, balance_b = theirs
    if level_a is None or level_b is None:
        # A tick where a ramp ends a sound is quiet but not silent.
        other = level_b if level_a is None else level_a
        return other is not None and other > -12
    if level_a < -12 and level_b < -12:
        return False  # both a ramp's end or as good as silent
    if abs(level_a - level_b) > 2.0:
        return True
    if pitch_a and pitch_b and abs(cents(pitch_a, pitch_b)) > 15:
        return True
    if (pitch_a is None) != (pitch_b is None) and level_a > -20 and level_b > -20:
        return True
    if check_balance and abs(balance_a - balance_b) > 0.25:
        return True
    return False


def agreement(a, b, check_balance):
    """The share of ticks alike, and the ticks that differ. Renderings of
    lengths further apart than a few ticks (openmpt123 renders a tail of
    about 0.1 s) count the ticks between as differing."""
    n = min(len(a), len(b))
    differing = [t for t in range(n) if tick_differs(a[t], b[t], check_balance)]
    longer = max(len(a), len(b))
    if longer - n > max(8, longer // 30):
        differing += list(range(n, longer))
    return 1 - len(differing) / max(1, longer), differing


# --- Fixtures ------------------------------------------------------------------

def C(*args, **kwargs):
    return Cell(*args, **kwargs)


def song(format_, cells, channels=1, rows=64, speed=6, tempo=125, samples=None, patterns=None, orders=None,
         **extra):
    patterns = patterns or [{"rows": rows, "cells": cells}]
    if format_ == "mod":
        # "M.K." holds four channels and 64 rows a pattern: the speed and
        # the pattern's end are set by commands in the last channel.
        channels = max(channels, 4)
        for pattern in patterns:
            length = pattern.get("rows", 64)
            pattern["cells"].setdefault((0, 3), C(None, 0, None, XM["speed"], speed))
            if length < 64:
                pattern["cells"].setdefault((length - 1, 3), C(None, 0, None, XM["break"], 0))
    elif format_ == "s3m":
        # Patterns of 64 rows as well: a channel of its own ends them.
        channels += 1
        for pattern in patterns:
            length = pattern.get("rows", 64)
            if length < 64:
                pattern["cells"].setdefault((length - 1, channels - 1), C(None, 0, None, LETTER["C"], 0))
    result = {"format": format_, "channels": channels, "speed": speed, "tempo": tempo,
              "samples": samples or [Sample()],
              "patterns": patterns,
              "orders": orders or [0]}
    result.update(extra)
    return result


def ramp_sample(length=16000):
    """A sine whose loudness rises through the sample: a jump of position is heard."""
    cycle = sine_cycle(16, 120)
    return Sample(data=[int(cycle[i % 16] * (0.2 + 0.8 * i / length)) for i in range(length)], loop=None)


# Effect numbers by format.
XM = {"arpeggio": 0, "porta_up": 1, "porta": 3, "vibrato": 4, "volslide": 10, "offset": 9, "jump": 11,
      "volume": 12, "break": 13, "extended": 14, "speed": 15, "tremor": 29, "keyoff": 20}
LETTER = {letter: i + 1 for i, letter in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ")}


def offset_without_note(format_):
    effect = XM["offset"] if format_ in ("mod", "xm") else LETTER["O"]
    cells = {(0, 0): C("C-4", 1), (8, 0): C(None, 0, None, effect, 0x20)}
    return song(format_, cells, rows=16, samples=[ramp_sample()])


def offset_after_end(format_):
    effect = XM["offset"] if format_ in ("mod", "xm") else LETTER["O"]
    cells = {(0, 0): C("C-4", 1), (12, 0): C(None, 0, None, effect, 0x08)}
    return song(format_, cells, rows=20, samples=[ramp_sample(4000)])


def xm_fadeout():
    envelope = Envelope([(0, 64), (10, 64)], sustain=1)
    instruments = [Instrument(sample=1, volume_envelope=envelope, fadeout=0x200)]
    cells = {(0, 0): C("C-4", 1), (4, 0): C("off")}
    return song("xm", cells, rows=32, instruments=instruments)


def xm_autovibrato(depth, rate, sweep=0):
    instruments = [Instrument(sample=1, vibrato=(0, sweep, depth, rate))]
    return song("xm", {(0, 0): C("C-6", 1)}, rows=32, instruments=instruments)


def it_autovibrato(depth, rate, sweep=255):
    sample = Sample(vibrato=(rate, depth, sweep, 0))
    return song("it", {(0, 0): C("C-6", 1)}, rows=32, samples=[sample])


def mod_panning(channels, signature):
    cells = {(4 * c, c): C("C-4", 1) for c in range(channels)}
    cells.update({(4 * c + 3, c): C(None, 0, None, XM["volume"], 0) for c in range(channels)})
    return song("mod", cells, channels=channels, rows=64, signature=signature, check_balance=True)


def arpeggio(format_, speed):
    effect = XM["arpeggio"] if format_ in ("mod", "xm") else LETTER["J"]
    cells = {(0, 0): C("C-4", 1, None, effect, 0x47), (1, 0): C(None, 0, None, effect, 0x47),
             (2, 0): C(None, 0, None, effect, 0x47)}
    return song(format_, cells, rows=8, speed=speed)


def vibrato(format_, speed):
    effect = XM["vibrato"] if format_ in ("mod", "xm") else LETTER["H"]
    cells = {(r, 0): C("C-4" if r == 0 else None, 1 if r == 0 else 0, None, effect, 0x48) for r in range(6)}
    return song(format_, cells, rows=8, speed=speed)


def tremolo(format_, speed):
    effect = 7 if format_ in ("mod", "xm") else LETTER["R"]
    cells = {(r, 0): C("C-4" if r == 0 else None, 1 if r == 0 else 0, None, effect, 0x48) for r in range(6)}
    return song(format_, cells, rows=8, speed=speed)


def vibrato_new_note(format_):
    """Does a new note start the vibrato's wave afresh?"""
    effect = XM["vibrato"] if format_ in ("mod", "xm") else LETTER["H"]
    cells = {(r, 0): C("C-4" if r in (0, 3) else None, 1 if r in (0, 3) else 0, None, effect, 0x38) for r in range(6)}
    return song(format_, cells, rows=8, speed=4)


def tremor(format_, parameter):
    effect = XM["tremor"] if format_ == "xm" else LETTER["I"]
    cells = {(r, 0): C("C-4" if r == 0 else None, 1 if r == 0 else 0, None, effect, parameter) for r in range(6)}
    return song(format_, cells, rows=8, speed=6)


def row_trace(format_, rows, flow, channels=1, speed=3, **extra):
    """Every row plays a note of its own, so the order of the rows is heard."""
    cells = {}
    for r in range(rows):
        cells[(r, 0)] = C(["C-3", "D-3", "E-3", "F-3", "G-3", "A-3", "B-3", "C-4", "D-4", "E-4", "F-4", "G-4",
                           "A-4", "B-4", "C-5", "D-5"][r % 16], 1)
    for (row, channel), (effect, parameter) in flow.items():
        cell = cells.setdefault((row, channel), C())
        cell.effect, cell.parameter = effect, parameter
    return song(format_, cells, channels=channels, rows=rows, speed=speed, **extra)


def loop_fixtures():
    fixtures = []
    mod_loop = XM["extended"]
    # A second loop end without its own start, after a finished loop.
    for format_, effect, start, end in (("mod", mod_loop, 0x60, 0x61), ("xm", mod_loop, 0x60, 0x61),
                                        ("s3m", LETTER["S"], 0xB0, 0xB1), ("it", LETTER["S"], 0xB0, 0xB1)):
        flow = {(1, 0): (effect, start), (3, 0): (effect, end), (5, 0): (effect, end)}
        fixtures.append((f"{format_}-loop-second-end", row_trace(format_, 8, flow)))
        # A loop start in one pattern, an end in the next.
        first = row_trace(format_, 8, {(2, 0): (effect, start)})
        second = row_trace(format_, 8, {(3, 0): (effect, end)})
        fixtures.append((f"{format_}-loop-across-patterns",
                         dict(first, patterns=[first["patterns"][0], second["patterns"][0]], orders=[0, 1])))
    return fixtures


def it_muted_channel():
    """Channel 1 is muted in the header; its commands set the speed and
    break the pattern."""
    fixture = row_trace("it", 16, {(0, 1): (LETTER["A"], 2), (9, 1): (LETTER["C"], 0)}, channels=2, speed=4)
    fixture["channel_pan"] = [32, 32 | 128]
    fixture["patterns"][0]["cells"][(4, 1)] = C("C-5", 1)
    return fixture


def missing_pattern(format_):
    """The order list names a pattern the file does not hold between two
    that it does."""
    fixture = row_trace(format_, 4, {})
    fixture["orders"] = [0, 5, 0]
    return fixture


def it_repeat_special():
    """S00 repeats the channel's last S command: here a note cut at tick 2."""
    cells = {(0, 0): C("C-4", 1, None, LETTER["S"], 0xC2), (2, 0): C("C-4", 1, None, LETTER["S"], 0x00),
             (4, 0): C("C-4", 1)}
    return song("it", cells, rows=8, speed=6)


def it_slow_tempo():
    fixture = row_trace("it", 4, {}, speed=2)
    fixture["tempo"] = 24
    return fixture


def decaying_instrument(points=((0, 64), (24, 0))):
    return Instrument(sample=1, volume_envelope=Envelope(list(points)))


def xm_note_rules():
    ED = 0xD0
    fixtures = []
    # A delayed note with an instrument number takes its defaults; the old
    # note plays on at its volume until then.
    cells = {(0, 0): C("C-4", 1, 0x20), (2, 0): C("E-4", 1, None, XM["extended"], ED | 3)}
    fixtures.append(("xm-delay-with-instrument", song("xm", cells, rows=6, speed=6)))
    # Key-off without a volume envelope, then a volume: heard again?
    cells = {(0, 0): C("C-4", 1), (2, 0): C("off"), (4, 0): C(None, 0, 0x40)}
    fixtures.append(("xm-keyoff-then-volume", song("xm", cells, rows=8, speed=4)))
    # Key-off with a sustained envelope: released, fading.
    envelope = Envelope([(0, 64), (4, 64), (20, 0)], sustain=1)
    cells = {(0, 0): C("C-4", 1), (3, 0): C("off")}
    fixtures.append(("xm-keyoff-envelope", song("xm", cells, rows=10, speed=4,
                                                instruments=[Instrument(sample=1, volume_envelope=envelope)])))
    # An instrument number alone restarts the envelope.
    cells = {(0, 0): C("C-4", 1), (5, 0): C(None, 1)}
    fixtures.append(("xm-instrument-alone", song("xm", cells, rows=10, speed=4,
                                                 instruments=[decaying_instrument()])))
    # Tone portamento with an instrument number after the envelope ended.
    cells = {(0, 0): C("C-4", 1), (8, 0): C("E-4", 1, None, XM["porta"], 0x08)}
    fixtures.append(("xm-porta-restarts-envelope", song("xm", cells, rows=12, speed=4,
                                                        instruments=[decaying_instrument()])))
    # Key-off command K at tick 2 without an envelope.
    cells = {(0, 0): C("C-4", 1), (2, 0): C(None, 0, None, XM["keyoff"], 2)}
    fixtures.append(("xm-keyoff-command", song("xm", cells, rows=6, speed=6)))
    return fixtures


def delay_with_instrument(format_):
    """A delayed note with an instrument number: the old note keeps its
    volume until the new one starts at its defaults."""
    if format_ == "mod":
        cells = {(0, 0): C("C-4", 1, None, XM["volume"], 16), (2, 0): C("E-4", 1, None, XM["extended"], 0xD3)}
    else:
        cells = {(0, 0): C("C-4", 1, 16), (2, 0): C("E-4", 1, None, LETTER["S"], 0xD3)}
    return song(format_, cells, rows=6, speed=6)


def it_note_rules():
    fixtures = [("mod-delay-with-instrument", delay_with_instrument("mod")),
                ("s3m-delay-with-instrument", delay_with_instrument("s3m"))]
    short = Sample(data=sine_cycle(16, 100) * 200, loop=None)  # 3200 frames: 0.38 s
    # An instrument number alone after the sample ended (sample mode).
    cells = {(0, 0): C("C-4", 1), (8, 0): C(None, 1)}
    fixtures.append(("it-instrument-alone", song("it", cells, rows=16, speed=4, samples=[short])))
    # The Q retrigger counter runs across rows: Q03 at speed 4, on a sample
    # that fades so that every restart is heard.
    fading = Sample(data=[int(v * 0.996 ** i) for i, v in enumerate(sine_cycle(16, 120) * 120)], loop=None)
    cells = {(r, 0): C("C-4" if r == 0 else None, 1 if r == 0 else 0, None, LETTER["Q"], 0x03) for r in range(4)}
    fixtures.append(("it-retrigger-across-rows", song("it", cells, rows=6, speed=4, samples=[fading])))
    # SD7 at speed 4: the delay is past the row's ticks; the note, its
    # instrument and volume never come.
    cells = {(0, 0): C("C-4", 1, 32), (2, 0): C("E-4", 1, None, LETTER["S"], 0xD7)}
    fixtures.append(("it-delay-past-row", song("it", cells, rows=6, speed=4)))
    # Note off without an envelope, then a volume.
    cells = {(0, 0): C("C-4", 1), (2, 0): C("off"), (4, 0): C(None, 0, 48)}
    fixtures.append(("it-noteoff-then-volume", song("it", cells, rows=8, speed=4)))
    cells = {(0, 0): C("C-4", 1), (2, 0): C("off"), (4, 0): C(None, 0, 48)}
    fixtures.append(("s3m-noteoff-then-volume", song("s3m", cells, rows=8, speed=4)))
    return fixtures


def fixtures():
    result = xm_note_rules() + it_note_rules() + [("it-muted-channel", it_muted_channel()), ("it-slow-tempo", it_slow_tempo()),
              ("it-repeat-special", it_repeat_special())]
    for format_ in ("s3m", "xm", "it"):
        result.append((f"{format_}-missing-pattern", missing_pattern(format_)))
    for format_ in ("mod", "s3m", "xm", "it"):
        result.append((f"{format_}-offset-without-note", offset_without_note(format_)))
        result.append((f"{format_}-offset-after-end", offset_after_end(format_)))
    result.append(("xm-fadeout", xm_fadeout()))
    for depth, rate in ((8, 16), (15, 4), (3, 40)):
        result.append((f"xm-autovibrato-{depth}-{rate}", xm_autovibrato(depth, rate)))
        result.append((f"it-autovibrato-{depth}-{rate}", it_autovibrato(depth, rate)))
    result.append(("mod-panning-6", mod_panning(6, b"6CHN")))
    result.append(("mod-panning-8", mod_panning(8, b"8CHN")))
    for format_ in ("mod", "s3m", "xm", "it"):
        for speed in (3, 6):
            result.append((f"{format_}-arpeggio-speed{speed}", arpeggio(format_, speed)))
        for speed in (2, 6):
            result.append((f"{format_}-vibrato-speed{speed}", vibrato(format_, speed)))
        result.append((f"{format_}-tremolo-speed6", tremolo(format_, 6)))
        result.append((f"{format_}-vibrato-new-note", vibrato_new_note(format_)))
    for format_, parameter in (("xm", 0x21), ("xm", 0x12), ("s3m", 0x21), ("it", 0x21), ("it", 0x02)):
        result.append((f"{format_}-tremor-{parameter:02x}", tremor(format_, parameter)))
    result += loop_fixtures()
    return result


# --- Comparing -----------------------------------------------------------------

def main():
    args = sys.argv[1:]
    verbose = "-v" in args
    keep = None
    if "--keep" in args:
        keep = args[args.index("--keep") + 1]
        del args[args.index("--keep"):args.index("--keep") + 2]
    show = "--show" in args
    args = [a for a in args if a not in ("-v", "--show")]
    if not args:
        print(__doc__)
        return 2
    vexo = os.path.abspath(args[0])
    wanted = set(args[1:])
    players = [p for p in ("openmpt123", "xmp") if shutil.which(p)]
    agreed = like = 0
    work = keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    try:
        for name, fixture in fixtures():
            if wanted and name not in wanted:
                continue
            format_ = fixture["format"]
            path = os.path.join(work, f"{name}.{format_}")
            with open(path, "wb") as f:
                if format_ == "mod":
                    f.write(WRITERS[format_](fixture, fixture.get("signature", b"M.K.")))
                else:
                    f.write(WRITERS[format_](fixture))
            tick_frames = RATE * 2.5 / fixture["tempo"]
            measured = {}
            for player in [vexo] + players:
                rendered = render(player, path, os.path.join(work, f"{name}.{os.path.basename(player)}.wav"))
                if rendered is None:
                    measured[player] = None
                    continue
                ticks = int(len(rendered[0]) / tick_frames)
                measured[player] = normalise(tick_measures(*rendered, tick_frames, ticks))
            check_balance = fixture.get("check_balance", False)
            references = [p for p in players if measured.get(p)]
            if len(references) == 2:
                between, _ = agreement(measured[references[0]], measured[references[1]], check_balance)
            else:
                between = 1.0
            players_agree = between >= THRESHOLD
            scores = {}
            for p in references:
                scores[p] = agreement(measured[vexo], measured[p], check_balance) if measured[vexo] else (0, [])
            ours = min(score for score, _ in scores.values()) if scores else 0
            verdict = "like" if ours >= THRESHOLD else "differs"
            if players_agree:
                agreed += 1
                like += verdict == "like"
            else:
                verdict = "players disagree"
            lengths = " ".join(f"{os.path.basename(p)}:{len(measured[p]) if measured[p] else '-'}"
                               for p in [vexo] + players)
            print(f"{name:32} {verdict:16} vexo {ours:5.2f} players {between:5.2f}  ticks {lengths}")
            if show:
                # Per player a line of pitches (Hz), one of levels (dB, "--"
                # silent) and, for fixtures about panning, one of balances.
                for p in [vexo] + players:
                    if not measured.get(p):
                        continue
                    m = measured[p][:64]
                    label = os.path.basename(p)[:6]
                    print(f"  {label:6} Hz " + " ".join(f"{x[1] or 0:4.0f}" for x in m))
                    print(f"  {label:6} dB " + " ".join("  --" if x[0] is None else f"{x[0]:4.0f}" for x in m))
                    if check_balance:
                        print(f"  {label:6} LR " + " ".join(f"{x[2]:+4.1f}" for x in m))
            if verbose:
                for p in references:
                    _, differing = scores[p]
                    for t in differing[:12]:
                        a, b = measured[vexo][t], measured[p][t]
                        def show(m):
                            level, pitch, balance = m
                            if level is None:
                                return "silent"
                            return f"{level:6.1f}dB {pitch or 0:7.1f}Hz {balance:+.2f}"
                        print(f"    tick {t:3}: vexo {show(a)}  {p} {show(b)}")
    finally:
        if not keep:
            shutil.rmtree(work)
    print(f"vexo plays like the players on {like} of the {agreed} fixtures they agree on")
    return 0


if __name__ == "__main__":
    sys.exit(main())
