#!/usr/bin/env python3
"""How closely vexo's renderings follow the reference players', moment by moment.

Renders each song (44.1 kHz, 16-bit stereo) with `vexo --render` (its
default mode unless VEXO_ARGS says otherwise) and with every reference
player installed (openmpt123 and xmp, each in its linear-interpolation
mode, as compare_players.py runs them), and prints per song, against each
reference:

  - the durations of the renderings (seconds);
  - c50: the correlation (Pearson) of the 50 ms loudness curves of the
    energy of both channels (the level in dB of L^2 + R^2, so that a voice
    in surround, whose channels cancel in L + R, still counts);
  - c10: the correlation of the 10 ms loudness curves of each stereo
    channel (the mean of the left and right channels' correlations).

Levels are floored at -60 dB; curves are compared over the shorter
rendering. Then the medians of each folder and of the whole set, the
songs below the goals, and the lowest c50 of the IT songs.

    python3 bench/compare_loudness_curves.py build/vexo [SONG ...]
    VEXO_ARGS="--interpolation=ramp" python3 bench/compare_loudness_curves.py build/vexo

Without songs it takes every module of $VEXO_CORPUS (it/, mod/, mod15/,
s3m/, xm/). The renderings go to a temporary directory; the references'
curves are kept in vexo-curve-cache under the temporary directory (or in
$CURVE_CACHE), so that a second run renders only vexo again.
"""
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
import audioop  # noqa: E402  (in the standard library up to Python 3.12)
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

RATE = 44100
FLOOR_DB = -60.0
FOLDERS = ["it", "mod", "mod15", "s3m", "xm"]
GOAL_IT_C50_MEDIAN = 0.98
GOAL_IT_C50_LOWEST = 0.93
GOAL_C10_MEDIAN = 0.97


def references():
    found = []
    if shutil.which("openmpt123"):
        found.append(("openmpt123", lambda song, out: [
            "openmpt123", "--batch", "-q", "--no-details", "--samplerate", str(RATE), "--channels", "2",
            "--no-float", "--filter", "2", "--force", "-o", out, song]))
    if shutil.which("xmp"):
        found.append(("xmp", lambda song, out: [
            "xmp", "-q", "--nocmd", "-f", str(RATE), "-i", "linear", "-o", out, song]))
    return found


def run(command):
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600)


def level_db(rms):
    return max(FLOOR_DB, 20 * math.log10(rms / 32768.0)) if rms > 0 else FLOOR_DB


def curves(path):
    """Duration, the 50 ms energy curve and the 10 ms curves of each channel."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            raise RuntimeError(f"{path}: not 16-bit stereo")
        rate = w.getframerate()
        frames = w.readframes(w.getnframes())
    if sys.byteorder == "big":
        frames = audioop.byteswap(frames, 2)
    left = audioop.tomono(frames, 2, 1, 0)
    right = audioop.tomono(frames, 2, 0, 1)
    count = len(left) // 2
    step50, step10 = rate // 20, rate // 100
    energy = []
    for start in range(0, count, step50):
        a, b = 2 * start, 2 * min(count, start + step50)
        l, r = audioop.rms(left[a:b], 2), audioop.rms(right[a:b], 2)
        energy.append(level_db(math.sqrt(l * l + r * r)))
    per_channel = []
    for side in (left, right):
        per_channel.append([level_db(audioop.rms(side[2 * s:2 * min(count, s + step10)], 2))
                            for s in range(0, count, step10)])
    return {"duration": count / rate, "c50": energy, "c10": per_channel}


def compare(ours, theirs):
    c50 = correlation(ours["c50"], theirs["c50"])
    c10 = statistics.fmean(correlation(o, t) for o, t in zip(ours["c10"], theirs["c10"]))
    return c50, c10


def reference_curves(name, build, song, work, cache):
    key = os.path.join(cache, f"{name}__{os.path.basename(os.path.dirname(song))}__{os.path.basename(song)}.json")
    if os.path.exists(key) and os.path.getmtime(key) >= os.path.getmtime(song):
        with open(key) as f:
            return json.load(f)
    out = os.path.join(work, f"{name}.wav")
    run(build(song, out))
    result = curves(out)
    os.makedirs(cache, exist_ok=True)
    with open(key, "w") as f:
        json.dump(result, f)
    return result


def median(values):
    values = [v for v in values if not math.isnan(v)]
    return statistics.median(values) if values else float("nan")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    vexo = os.path.abspath(sys.argv[1])
    vexo_args = os.environ.get("VEXO_ARGS", "").split()
    cache = os.environ.get("CURVE_CACHE", os.path.join(tempfile.gettempdir(), "vexo-curve-cache"))
    songs = sys.argv[2:]
    if not songs:
        corpus = os.environ.get("VEXO_CORPUS")
        if not corpus:
            print("name songs or set VEXO_CORPUS")
            return 2
        for folder in FOLDERS:
            directory = os.path.join(corpus, folder)
            if os.path.isdir(directory):
                songs += sorted(os.path.join(directory, name) for name in os.listdir(directory))
    found = references()
    if not found:
        print("no reference player installed (openmpt123, xmp)")
        return 2
    names = [name for name, _ in found]
    header = f"{'song':40} {'vexo s':>7} " + " ".join(f"{n[:7] + ' s':>9} {'c50':>6} {'c10':>6}" for n in names)
    print(header)
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for song in songs:
            folder = os.path.basename(os.path.dirname(song))
            try:
                out = os.path.join(work, "vexo.wav")
                run([vexo, f"--render={out}", f"--rate={RATE}"] + vexo_args + [song])
                ours = curves(out)
            except (subprocess.SubprocessError, RuntimeError, OSError) as error:
                print(f"{os.path.basename(song)[:40]:40} vexo failed: {error}", flush=True)
                continue
            row = {"song": song, "folder": folder, "vexo": ours["duration"]}
            text = f"{os.path.basename(song)[:40]:40} {ours['duration']:7.1f} "
            for name, build in found:
                try:
                    theirs = reference_curves(name, build, song, work, cache)
                except (subprocess.SubprocessError, RuntimeError, OSError):
                    row[name] = None
                    text += f"{'failed':>9} {'':>6} {'':>6} "
                    continue
                c50, c10 = compare(ours, theirs)
                row[name] = {"duration": theirs["duration"], "c50": c50, "c10": c10}
                text += f"{theirs['duration']:9.1f} {c50:6.3f} {c10:6.3f} "
            rows.append(row)
            print(text, flush=True)
    print()
    for name in names:
        print(f"against {name}:")
        for folder in FOLDERS + ["all"]:
            chosen = [r[name] for r in rows if r.get(name) and (folder == "all" or r["folder"] == folder)]
            if not chosen:
                continue
            c50 = [c["c50"] for c in chosen]
            c10 = [c["c10"] for c in chosen]
            print(f"  {folder:6} {len(chosen):4} songs  c50 median {median(c50):.3f} lowest {min(c50):.3f}   "
                  f"c10 median {median(c10):.3f} lowest {min(c10):.3f}")
        it = [r for r in rows if r.get(name) and r["folder"] == "it"]
        every = [r for r in rows if r.get(name)]
        it50 = median([r[name]["c50"] for r in it]) if it else float("nan")
        all10 = median([r[name]["c10"] for r in every]) if every else float("nan")
        print(f"  goals: IT c50 median {it50:.3f} (>= {GOAL_IT_C50_MEDIAN}), "
              f"whole c10 median {all10:.3f} (>= {GOAL_C10_MEDIAN})")
        for r in it:
            if r[name]["c50"] < GOAL_IT_C50_LOWEST:
                print(f"  IT below {GOAL_IT_C50_LOWEST}: {os.path.basename(r['song'])} c50 {r[name]['c50']:.3f}")
        for r in every:
            if r[name]["c10"] < 0.90:
                print(f"  c10 below 0.90: {r['folder']}/{os.path.basename(r['song'])} {r[name]['c10']:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
