#!/usr/bin/env python3
"""How closely vexo's renderings follow the reference players', 50 ms by 50 ms.

Renders each song with `vexo --render` and with openmpt123 (and xmp when
installed), 22.05 kHz 16-bit stereo, takes the loudness of every 50 ms
(the energy of both channels, in dB, floored at -60 dB) and prints the
Pearson correlation of vexo's curve with each reference's over the length
they share, and the three durations. At the end: the median correlation
with openmpt123, and the songs whose duration (`vexo --info`) is more than
1% (or 0.5 s) from both players' where the players agree with each other.

    python3 bench/compare_curves.py build/vexo [SONG ...]

$VEXO_RENDER_ARGS adds options to vexo's renderings (--interpolation=linear).

Without songs it takes every module of $VEXO_CORPUS (mod, mod15, s3m, xm,
it). The references' curves are kept in $VEXO_CURVE_CACHE (default
/tmp/vexo-reference-curves), keyed by player, path, size and time, since
they do not change from run to run. openmpt123 and xmp are Debian packages
installed by hand for this comparison only.
"""
import audioop
import hashlib
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import wave

from compare_loudness import correlation  # noqa: E402  (this folder's scripts share it)

RATE = 22050
WINDOW = RATE // 20
FLOOR_DB = -60.0
FORMATS = ("mod", "mod15", "s3m", "xm", "it")


def render_command(player, song, out):
    if player == "openmpt123":
        return ["openmpt123", "--batch", "-q", "--no-details", "--samplerate", str(RATE), "--channels", "2",
                "--no-float", "--force", "-o", out, song]
    if player == "xmp":
        return ["xmp", "-q", "--nocmd", "-f", str(RATE), "-o", out, song]
    return [player, f"--render={out}", f"--rate={RATE}"] + os.environ.get("VEXO_RENDER_ARGS", "").split() + [song]


def curve(path):
    """Loudness in dB of every 50 ms of a 16-bit stereo WAV, and its length in seconds."""
    with wave.open(path, "rb") as w:
        width, channels, frames = w.getsampwidth(), w.getnchannels(), w.getnframes()
        levels = []
        while True:
            chunk = w.readframes(WINDOW)
            if not chunk:
                break
            rms = audioop.rms(chunk, width) / 32768.0
            levels.append(max(FLOOR_DB, 20 * math.log10(rms)) if rms > 0 else FLOOR_DB)
    return levels, frames / RATE


def rendered_curve(player, song, out):
    wav = os.path.join(out, "song.wav")
    try:
        subprocess.run(render_command(player, song, wav), check=True, timeout=900,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return curve(wav)
    except (subprocess.SubprocessError, OSError, wave.Error, EOFError):
        return None, None
    finally:
        if os.path.exists(wav):
            os.remove(wav)


def cached_curve(player, song, out):
    cache = os.environ.get("VEXO_CURVE_CACHE", "/tmp/vexo-reference-curves")
    os.makedirs(cache, exist_ok=True)
    stat = os.stat(song)
    key = f"{player}|{os.path.abspath(song)}|{stat.st_size}|{int(stat.st_mtime)}"
    name = os.path.join(cache, f"{hashlib.sha1(key.encode()).hexdigest()[:16]}-{player}.json")
    if os.path.exists(name):
        with open(name) as f:
            stored = json.load(f)
        if stored.get("key") == key:
            return stored["levels"], stored["seconds"]
    levels, seconds = rendered_curve(player, song, out)
    if levels is not None:
        with open(name, "w") as f:
            json.dump({"key": key, "levels": levels, "seconds": seconds}, f)
    return levels, seconds


def info_duration(vexo, song):
    text = subprocess.run([vexo, "--info", song], capture_output=True, text=True, timeout=300).stdout
    for line in text.splitlines():
        if line.startswith("duration: "):
            try:
                return float(line.split()[1])
            except ValueError:
                return None
    return None


def near(a, b):
    return a is not None and b is not None and abs(a - b) <= max(0.5, b / 100)


def corpus_songs(corpus):
    songs = []
    for folder in FORMATS:
        directory = os.path.join(corpus, folder)
        if os.path.isdir(directory):
            songs += sorted(os.path.join(directory, name) for name in os.listdir(directory))
    return songs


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
        songs = corpus_songs(corpus)
    references = ["openmpt123"] + (["xmp"] if shutil.which("xmp") else [])
    correlations = []
    long_or_short = []
    print(f"{'song':44} {'r mpt':>6} {'r xmp':>6} {'vexo s':>8} {'mpt s':>8} {'xmp s':>8}")
    with tempfile.TemporaryDirectory() as out:
        for song in songs:
            ours, _ = rendered_curve(vexo, song, out)
            theirs = {player: cached_curve(player, song, out) for player in references}
            r = {player: (correlation(ours, levels) if ours and levels else float("nan"))
                 for player, (levels, _) in theirs.items()}
            duration = info_duration(vexo, song)
            seconds = {player: value for player, (_, value) in theirs.items()}
            if not math.isnan(r["openmpt123"]):
                correlations.append(r["openmpt123"])
            mpt, xmp = seconds.get("openmpt123"), seconds.get("xmp")
            if near(mpt, xmp) and not (near(duration, mpt) or near(duration, xmp)):
                long_or_short.append((song, duration, mpt, xmp))
            def show(value):
                return f"{value:8.2f}" if value is not None else f"{'-':>8}"
            print(f"{os.path.basename(song)[:44]:44} {r['openmpt123']:6.3f} {r.get('xmp', float('nan')):6.3f} "
                  f"{show(duration)} {show(mpt)} {show(xmp)}", flush=True)
    if correlations:
        print(f"median correlation with openmpt123 over {len(correlations)} songs: "
              f"{statistics.median(correlations):.4f}")
    print(f"durations off where the players agree: {len(long_or_short)}")
    for song, duration, mpt, xmp in long_or_short:
        print(f"  {os.path.relpath(song, os.environ.get('VEXO_CORPUS', '.'))}: {duration} s "
              f"(openmpt123 {mpt:.2f}, xmp {xmp:.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
