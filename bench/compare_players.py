#!/usr/bin/env python3
"""Whole-program speed against other module players.

Renders each song to a WAV file (44.1 kHz, 16-bit stereo) with
`vexo --render` and with every reference player installed (openmpt123,
xmp), each in its linear-interpolation mode, and prints the CPU time
(user + system, from the operating system's accounting of the finished
process) as the median of several runs, and how many times faster vexo is.

    python3 bench/compare_players.py build/vexo [SONG ...]

Without songs it takes a set of 4 to 32 channels from $VEXO_CORPUS. The
outputs go to a temporary directory, never beside the songs.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

# Songs of 4 to 32 channels in the three formats (relative to VEXO_CORPUS).
DEFAULT_SONGS = [
    ("mod/bomberclone-data__cinderella_clown.mod", 4),
    ("mod/ironseed-data__AARD.MOD", 8),
    ("xm/heroes-sound-tracks__heroes02.xm", 10),
    ("s3m/bb__bb3.s3m", 16),
    ("xm/pekka-kana-2-data__bigboss.xm", 16),
    ("xm/powermanga-data__music_congratulations.zik.xm", 18),
    ("xm/rafkill-data__song3.xm", 24),
    ("xm/rafkill-data__song5.xm", 28),
    ("s3m/pathogen__music.s3m", 32),
    ("xm/ri-li-data__jeu2.xm", 32),
]

RUNS = int(os.environ.get("VEXO_BENCH_RUNS", "3"))


def players(vexo, out):
    """(name, command builder) for vexo and every reference player found."""
    # vexo's default mode: linear interpolation with volume ramping, as the
    # references ramp volumes by default too.
    found = [("vexo", lambda song: [vexo, f"--render={out}/vexo.wav", song])]
    if shutil.which("openmpt123"):
        found.append(("openmpt123", lambda song: [
            "openmpt123", "--batch", "-q", "--no-details", "--samplerate", "44100", "--channels", "2",
            "--no-float", "--filter", "2", "--force", "-o", f"{out}/openmpt123.wav", song]))
    if shutil.which("xmp"):
        found.append(("xmp", lambda song: [
            "xmp", "-q", "--nocmd", "-f", "44100", "-i", "linear", "-o", f"{out}/xmp.wav", song]))
    return found


def cpu_seconds(command):
    """User + system CPU of one finished run of the command."""
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise RuntimeError(f"{command[0]} failed on {command[-1]}")
    return usage.ru_utime + usage.ru_stime


def median_cpu(command):
    cpu_seconds(command)  # warm-up: the song and the program in the page cache
    return statistics.median(cpu_seconds(command) for _ in range(RUNS))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    vexo = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 2:
        songs = [(path, 0) for path in sys.argv[2:]]
    else:
        corpus = os.environ.get("VEXO_CORPUS")
        if not corpus:
            print("name songs or set VEXO_CORPUS")
            return 2
        songs = [(os.path.join(corpus, path), channels) for path, channels in DEFAULT_SONGS]
    with tempfile.TemporaryDirectory() as out:
        found = players(vexo, out)
        names = [name for name, _ in found]
        print(f"{'song':48} {'ch':>3} " + " ".join(f"{name:>11}" for name in names) +
              "".join(f" {'x ' + name:>15}" for name in names[1:]))
        totals = {name: 0.0 for name in names}
        worst = {name: None for name in names[1:]}
        for song, channels in songs:
            times = {name: median_cpu(build(song)) for name, build in found}
            for name in names:
                totals[name] += times[name]
            ratios = {name: times[name] / times["vexo"] for name in names[1:]}
            for name in names[1:]:
                if worst[name] is None or ratios[name] < worst[name]:
                    worst[name] = ratios[name]
            print(f"{os.path.basename(song)[:48]:48} {channels or '':>3} " +
                  " ".join(f"{times[name]:10.3f}s" for name in names) +
                  "".join(f" {ratios[name]:14.2f}x" for name in names[1:]))
        print(f"{'total':48} {'':>3} " + " ".join(f"{totals[name]:10.3f}s" for name in names) +
              "".join(f" {totals[name] / totals['vexo']:14.2f}x" for name in names[1:]))
        if len(names) > 1:
            fastest = min(names[1:], key=lambda name: totals[name])
            print(f"against the faster reference ({fastest}): {totals[fastest] / totals['vexo']:.2f}x over the set, "
                  f"{worst[fastest]:.2f}x on the slowest song")
    return 0


if __name__ == "__main__":
    sys.exit(main())
