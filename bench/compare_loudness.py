#!/usr/bin/env python3
"""How closely vexo's renderings follow a reference player's, second by second.

Renders each song with `vexo --render` and with openmpt123 (22.05 kHz,
16-bit mono: loudness does not need more), takes the loudness of every
second (RMS level in dB, floored at -60 dB) of both, and prints their
correlation (Pearson) per song and the median over the set. Songs below
0.80 are listed with the losses `vexo --info` names for them.

    python3 bench/compare_loudness.py build/vexo [SONG ...]

Without songs it takes every IT module of $VEXO_CORPUS/it. The renderings
go to a temporary directory, never beside the songs. openmpt123 is a
Debian package (`apt-get install openmpt123`); it is needed here only.
"""
import array
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import wave

RATE = 22050
FLOOR_DB = -60.0
THRESHOLD = 0.80


def render_vexo(vexo, song, out):
    subprocess.run([vexo, f"--render={out}", f"--rate={RATE}", "--mono", song], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def render_openmpt(song, out):
    subprocess.run(["openmpt123", "--batch", "-q", "--no-details", "--samplerate", str(RATE), "--channels", "1",
                    "--no-float", "--force", "-o", out, song], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def loudness_per_second(path):
    """The RMS level in dB of every whole or partial second of a 16-bit WAV."""
    with wave.open(path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        if width != 2:
            raise RuntimeError(f"{path}: not 16-bit")
        levels = []
        while True:
            frames = w.readframes(rate)
            if not frames:
                break
            values = array.array("h", frames)
            if sys.byteorder == "big":
                values.byteswap()
            mean_square = sum(v * v for v in values) / max(1, len(values))
            rms = math.sqrt(mean_square) / 32768.0
            levels.append(max(FLOOR_DB, 20 * math.log10(rms)) if rms > 0 else FLOOR_DB)
    return levels


def correlation(a, b):
    n = min(len(a), len(b))
    a, b = a[:n], b[:n]
    if n < 2:
        return float("nan")
    ma, mb = statistics.fmean(a), statistics.fmean(b)
    sa = math.sqrt(sum((x - ma) ** 2 for x in a))
    sb = math.sqrt(sum((y - mb) ** 2 for y in b))
    if sa == 0 or sb == 0:
        return 1.0 if sa == sb else 0.0
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / (sa * sb)


def losses(vexo, song):
    info = subprocess.run([vexo, "--info", song], capture_output=True, text=True).stdout
    for line in info.splitlines():
        if line.startswith("lost: "):
            return line[len("lost: "):]
    return "nothing"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if not shutil.which("openmpt123"):
        print("openmpt123 is not installed")
        return 2
    vexo = os.path.abspath(sys.argv[1])
    songs = sys.argv[2:]
    if not songs:
        corpus = os.environ.get("VEXO_CORPUS")
        if not corpus:
            print("name songs or set VEXO_CORPUS")
            return 2
        directory = os.path.join(corpus, "it")
        songs = sorted(os.path.join(directory, name) for name in os.listdir(directory))
    results = []
    with tempfile.TemporaryDirectory() as out:
        for song in songs:
            ours, theirs = os.path.join(out, "vexo.wav"), os.path.join(out, "openmpt123.wav")
            render_vexo(vexo, song, ours)
            render_openmpt(song, theirs)
            r = correlation(loudness_per_second(ours), loudness_per_second(theirs))
            results.append((song, r))
            print(f"{os.path.basename(song)[:48]:48} {r:6.3f}", flush=True)
    valid = [r for _, r in results if not math.isnan(r)]
    print(f"median correlation over {len(valid)} songs: {statistics.median(valid):.3f}")
    low = [(song, r) for song, r in results if math.isnan(r) or r < THRESHOLD]
    for song, r in low:
        print(f"below {THRESHOLD}: {os.path.basename(song)} ({r:.3f}); lost: {losses(vexo, song)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
