#!/usr/bin/env python3
"""Where a rendering's instructions go.

Runs `vexo --render` under callgrind on each song (44.1 kHz, 16-bit stereo
WAV) and splits every instruction of the process into:

  start-up    the dynamic loader, the C library's start and exit, static
              initialisers, the command line
  loading     reading the song (src/song/)
  tick        the player (src/player/), the voice operations it calls
              (sound/mixer_voices.cpp), the song-loop watch and the
              rendering loop that asks for the ticks
  chunks      the mixer's own loop over chunks and voices: splitting at loop
              ends, moving silent voices on, choosing routines
  routines    the mixing routines proper: reading, interpolating and
              multiplying sample data
  ramping     what ramping adds to the routines: the runs of constant shape,
              moving the multipliers
  conversion  sums to the output format (16-bit, 8-bit, 24-bit, float)
  writing     the file: the gather buffer, the write calls, libsndfile
  other       anything else

Instructions are counted where they run: a line inlined from another
function counts for the function of its source line, and a call into a
library (libc, libsndfile) counts for the line that calls it. Kernel time
(the write system calls) is not counted by callgrind: see the system CPU
time of compare_players.py or /usr/bin/time.

    python3 bench/render_profile.py BUILD/vexo [--modes=crossfade,ramp,linear,none] [SONG ...]

BUILD/count_voice_frames (built with -DVEXO_BENCH=ON) counts the sounding
voice-frames, which the routines' instructions are divided by. Without
songs it takes compare_players.py's set from $VEXO_CORPUS. Build with -g
(same code, line tables) so that inlined code is attributed by its source
line; without it whole functions are attributed by their names.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_players import DEFAULT_SONGS  # noqa: E402

CATEGORIES = ["start-up", "loading", "tick", "chunks", "routines", "ramping", "conversion", "writing", "other"]

# Source files (relative to src/) and the category of their lines.
FILE_CATEGORIES = [
    (re.compile(r"^song/"), "loading"),
    (re.compile(r"^sound/sample_store\.cpp$"), "loading"),
    (re.compile(r"^player/"), "tick"),
    (re.compile(r"^sound/mixer_voices\.cpp$"), "tick"),
    (re.compile(r"^sound/mixer_crossfade\.cpp$"), "tick"),
    (re.compile(r"^sound/mixer_filter\.cpp$"), "tick"),
    (re.compile(r"^render/song_loop_watch\.cpp$"), "tick"),
    (re.compile(r"^platform/interrupt_lock\.cpp$"), "tick"),
    (re.compile(r"^sound/mixer\.cpp$"), "chunks"),
    (re.compile(r"^sound/mixer_routines\.cpp$"), "routines"),
    (re.compile(r"^sound/mixer_simd\.cpp$"), "routines"),
    (re.compile(r"^render/mix_conversion\.cpp$"), "conversion"),
    (re.compile(r"^sound/output_conversion\.cpp$"), "conversion"),
    (re.compile(r"^render/sound_file_output\.cpp$"), "writing"),
    (re.compile(r"^render/disk_writer\.cpp$"), "writing"),
    (re.compile(r"^platform/(dos_file|safe_file|sound_file)\.cpp$"), "writing"),
    (re.compile(r"^app/"), "start-up"),
    (re.compile(r"^platform/"), "start-up"),
]

# Functions (or structs) whose lines belong elsewhere than their file's.
FUNCTION_CATEGORIES = {
    "sound/mixer.cpp": {"ConvertTo8Bit": "conversion", "ConvertTo16Bit": "conversion", "RunTickIfDue": "tick",
                        "NextChunk": "tick", "AdvanceWithoutMixing": "tick",
                        r"(MixerInit|BuildVolumeTables|InstallMixer|SetInterpolationMode|SetMixingFrequency)":
                            "start-up",
                        r"Mixer\w+": "tick"},
    "sound/mixer_routines.cpp": {"Ramp": "ramping", "RampReached": "ramping", "FramesToReach": "ramping",
                                 "RampScale": "ramping", "RunRamp": "ramping", "RampThroughSilence": "ramping",
                                 "RampPendingCanStart": "ramping", "RunCrossfade": "ramping",
                                 "CrossfadeStep": "ramping", "FramesOfSameStep": "ramping", "MixesSilence": "chunks", "RampMixesSilence": "chunks",
                                 "SkipSilentFrames": "chunks", "AdvancePosition": "chunks"},
    "render/disk_writer.cpp": {"SongEndsAtDueTick": "tick", "RenderBlock": "tick", "RunRendering": "tick",
                               "StartSongAfresh": "tick", "BorrowMixer": "start-up", "ReturnMixer": "start-up"},
    "render/sound_file_output.cpp": {"WriteFile": "conversion"},
}
# Lines of the vector routines that run only while a ramp moves the
# multipliers.
RAMP_LINES = re.compile(r"\bm\.(low|high)\s*=")

STARTUP_SYMBOLS = re.compile(r"_GLOBAL__sub_I|__static_initialization|_sub_I_")


def function_ranges(path):
    """[(first line, last line, name)] of the top-level functions and structs
    named in FUNCTION_CATEGORIES for this file, and the lines RAMP_LINES
    matches."""
    relative = path.split("/src/", 1)[-1]
    names = FUNCTION_CATEGORIES.get(relative, {})
    ranges, ramp_lines = [], set()
    try:
        with open(path, encoding="utf-8") as source:
            lines = source.read().split("\n")
    except OSError:
        return ranges, ramp_lines
    for number, text in enumerate(lines, 1):
        if relative == "sound/mixer_simd.cpp" and RAMP_LINES.search(text):
            ramp_lines.add(number)
    for name in names:
        start = re.compile(rf"^(?:struct|class)\s+{name}\b|^[^\s/#][^(]*\b{name}\(")
        for index, text in enumerate(lines):
            if start.search(text) and not text.rstrip().endswith(";"):
                end = next((j for j in range(index, len(lines)) if lines[j].startswith("}")), index)
                ranges.append((index + 1, end + 1, names[name]))
    return ranges, ramp_lines


class Categoriser:
    def __init__(self):
        self.cache = {}

    def category(self, path, line):
        """Category of a project source line, or None for a file outside src/."""
        if "/src/" not in path or path.endswith(".h"):
            return None  # a header's inline code counts for the line using it
        relative = path.split("/src/", 1)[1]
        if path not in self.cache:
            self.cache[path] = function_ranges(path)
        ranges, ramp_lines = self.cache[path]
        if line in ramp_lines:
            return "ramping"
        for first, last, category in ranges:
            if first <= line <= last:
                return category
        for pattern, category in FILE_CATEGORIES:
            if pattern.search(relative):
                return category
        return "other"


    def by_name(self, path, symbol):
        if "/src/" not in path or path.endswith(".h"):
            return "other"
        relative = path.split("/src/", 1)[1]
        name = re.sub(r"^.*::", "", symbol.split("(", 1)[0])
        for pattern, category in FUNCTION_CATEGORIES.get(relative, {}).items():
            if re.fullmatch(pattern, name):
                return category
        return next((c for p, c in FILE_CATEGORIES if p.search(relative)), "other")


def split_profile(path, program):
    """Instructions per category of a callgrind file written with
    --compress-strings=no --compress-pos=no."""
    categoriser = Categoriser()
    totals = dict.fromkeys(CATEGORIES, 0)
    total = 0
    obj = fl = fn = source = ""
    fn_project = False
    last_line_category = None  # of the last project source line in this function
    pending_call = None  # the called function's object, while its cost line follows
    call_object = ""
    called_object = ""

    def fallback():
        # Code inlined from a header: the category of the last line of the
        # function's own source, or else of the function by its name.
        if STARTUP_SYMBOLS.search(fn):
            return "start-up"
        return last_line_category or categoriser.by_name(fl, fn)

    with open(path, encoding="utf-8", errors="replace") as profile:
        for raw in profile:
            line = raw.rstrip("\n")
            if not line:
                continue
            head = line[:3]
            if head == "ob=":
                obj = line[3:]
            elif head == "fl=":
                fl = source = line[3:]
            elif head in ("fi=", "fe="):
                source = line[3:]
            elif head == "fn=":
                fn = line[3:]
                # The C library's start, inlined into the program: not its own.
                fn_project = os.path.realpath(obj) == program and fn != "(below main)"
                source = fl
                last_line_category = None
            elif line.startswith("cob="):
                call_object = line[4:]
            elif line.startswith("cfn="):
                called_object = call_object or obj
                call_object = ""
            elif line.startswith("calls="):
                pending_call = called_object
            elif line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
            elif line[0].isdigit() or line[0] in "+-*":
                fields = line.split()
                if len(fields) < 2:
                    pending_call = None
                    continue
                cost = int(fields[1])
                number = int(fields[0]) if fields[0].isdigit() else 0
                if pending_call is not None:
                    callee_project = os.path.realpath(pending_call) == program
                    pending_call = None
                    if not fn_project or callee_project:
                        continue  # counted where it runs
                    category = categoriser.category(source, number) or fallback()
                    if STARTUP_SYMBOLS.search(fn):
                        category = "start-up"
                    totals[category] += cost
                    continue
                if not fn_project:
                    continue
                category = categoriser.category(source, number)
                if category is None:
                    category = fallback()
                else:
                    last_line_category = category
                if STARTUP_SYMBOLS.search(fn):
                    category = "start-up"
                totals[category] += cost
    counted = sum(totals.values())
    # The loader, the C library's start and exit and what libraries run for
    # themselves: everything the program's own lines did not call.
    totals["start-up"] += total - counted
    return totals, total


def voice_frames(counter, mode, song):
    output = subprocess.run([counter, mode, song], check=True, capture_output=True, text=True).stdout.split()
    return int(output[0]), int(output[1])


def profile_song(vexo, mode, song, scratch):
    out = os.path.join(scratch, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
                    f"--callgrind-out-file={out}", vexo, f"--render={scratch}/out.wav",
                    f"--interpolation={mode}", song],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    totals, total = split_profile(out, os.path.realpath(vexo))
    os.unlink(out)
    return totals, total


def row(name, totals, total, frames, voices):
    per_frame = [totals[c] / frames for c in CATEGORIES]
    mixing = totals["routines"] + totals["ramping"]
    return (f"| {name} | {frames / 44100:.1f} | {voices / frames:.2f} | " +
            " | ".join(f"{v:.2f}" for v in per_frame) +
            f" | {total / frames:.2f} | {mixing / voices if voices else 0:.2f} |")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--modes=")]
    modes = next((a.split("=", 1)[1].split(",") for a in sys.argv[1:] if a.startswith("--modes=")), ["crossfade"])
    if not args:
        print(__doc__)
        return 2
    vexo = os.path.abspath(args[0])
    counter = os.path.join(os.path.dirname(vexo), "count_voice_frames")
    if len(args) > 1:
        songs = args[1:]
    else:
        corpus = os.environ.get("VEXO_CORPUS")
        if not corpus:
            print("name songs or set VEXO_CORPUS")
            return 2
        songs = [os.path.join(corpus, path) for path, _ in DEFAULT_SONGS]
    header = ("| song | s | voices | " + " | ".join(CATEGORIES) + " | total | mixing / voice-frame |\n|---|" +
              "---:|" * (len(CATEGORIES) + 4))
    with tempfile.TemporaryDirectory() as scratch:
        for mode in modes:
            print(f"\nmode {mode}: instructions per output frame (mixing per sounding voice-frame)\n")
            print(header)
            sums = dict.fromkeys(CATEGORIES, 0)
            sum_total = sum_frames = sum_voices = 0
            for song in songs:
                frames, voices = voice_frames(counter, mode, song)
                totals, total = profile_song(vexo, mode, song, scratch)
                for c in CATEGORIES:
                    sums[c] += totals[c]
                sum_total += total
                sum_frames += frames
                sum_voices += voices
                print(row(os.path.basename(song)[:32], totals, total, frames, voices), flush=True)
            print(row("set", sums, sum_total, sum_frames, sum_voices))
    return 0


if __name__ == "__main__":
    sys.exit(main())
