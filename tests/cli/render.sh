#!/bin/sh
# Headless rendering of the demo song and of a native file converted from it:
# valid WAV files, identical bytes on every run, a length that matches
# --info's duration to the millisecond, and errors on stderr with exit code 1.
#   sh render.sh path/to/vexo source_dir
set -u
vexo="$1"
demo="$(dirname "$vexo")/data/demo.qzm"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The 32-bit little-endian value at an offset of a file.
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }

[ -f "$demo" ] || { echo "FAIL: no demo song at $demo" >&2; exit 1; }

# Renders $1 to $2 and checks the file against --info's duration.
check_render() {
    song="$1"
    out="$2"
    "$vexo" --render="$out" "$song" 2>"$work/err" || { fail "render of $song: exit $?"; cat "$work/err" >&2; return; }
    [ "$(head -c 4 "$out")" = "RIFF" ] || fail "$out is not a RIFF file"
    [ "$(dd if="$out" bs=1 skip=8 count=8 2>/dev/null)" = "WAVEfmt " ] || fail "$out has no WAVE format chunk"
    data=$(u32 "$out" 40)
    riff=$(u32 "$out" 4)
    size=$(wc -c <"$out" | tr -d ' ')
    [ $((riff + 8)) -eq "$size" ] || fail "$out: RIFF size $riff for a file of $size bytes"
    [ "$data" -gt 0 ] || fail "$out: no sound data"
    duration=$("$vexo" --info "$song" | sed -n 's/^duration: //p')
    [ -n "$duration" ] || { fail "--info of $song gives no duration"; return; }
    # Seconds x 176400 bytes a second, against the data length, within the
    # millisecond --info rounds to: both end on the tick where the song does.
    expected=$(awk -v d="$duration" 'BEGIN { printf "%d", d * 176400 + 0.5 }')
    difference=$((data - expected))
    [ "$difference" -lt 0 ] && difference=$((-difference))
    [ "$difference" -le 176 ] || fail "$out: $data data bytes, --info says $duration s ($expected bytes)"
}

check_render "$demo" "$work/demo1.wav"
check_render "$demo" "$work/demo2.wav"
cmp -s "$work/demo1.wav" "$work/demo2.wav" || fail "two renderings of the demo song differ"

# The demo song converted to a native file of its own renders the same.
"$vexo" --convert="$work/copy.QZM" "$demo" || fail "--convert to .QZM: exit $?"
check_render "$work/copy.QZM" "$work/copy.wav"
cmp -s "$work/demo1.wav" "$work/copy.wav" || fail "the converted song renders differently"

# Settings reach the file header: 8-bit mono at 8000 Hz.
"$vexo" --render="$work/small.wav" --rate=8000 --bits=8 --mono --volume=32 "$demo" 2>/dev/null || fail "8-bit mono render"
[ "$(u32 "$work/small.wav" 24)" = 8000 ] || fail "8-bit mono: rate $(u32 "$work/small.wav" 24)"
[ "$(u32 "$work/small.wav" 28)" = 8000 ] || fail "8-bit mono: bytes per second"

# Into a pipe (--render=/dev/stdout, --format naming the format): the WAV
# header first, its sizes unknown, then the sound of a rendering into a
# file, and nothing after it. AIFF, whose header is completed last, is
# refused with the reason.
"$vexo" --render="$work/piped.wav" --end=0 "$demo" 2>/dev/null || fail "render of position 0"
"$vexo" --render=/dev/stdout --format=wav --end=0 "$demo" 2>"$work/err" | cat >"$work/stream.wav"
[ "$(u32 "$work/stream.wav" 4)" = 4294967295 ] || fail "a WAV stream's RIFF size is not 0xFFFFFFFF"
[ "$(u32 "$work/stream.wav" 40)" = 4294967295 ] || fail "a WAV stream's data size is not 0xFFFFFFFF"
data=$(u32 "$work/piped.wav" 40)
[ "$(wc -c <"$work/stream.wav" | tr -d ' ')" -eq $((44 + data)) ] || fail "a WAV stream is not header and sound alone"
cmp -s -i 44:44 -n "$data" "$work/piped.wav" "$work/stream.wav" || fail "a WAV stream's sound differs from the file's"
"$vexo" --render=/dev/stdout --format=aiff --end=0 "$demo" 2>"$work/err" | cat >"$work/stream.aiff"
[ ! -s "$work/stream.aiff" ] || fail "AIFF went into a pipe"
grep -q "A pipe cannot take this format" "$work/err" || fail "AIFF into a pipe: no reason given"

# The host libraries are loaded only where their format is used: a WAV
# rendering and --info load none of SDL, libsndfile and ALSA (each costs
# milliseconds of start-up); FLAC loads libsndfile alone. The C library's
# loader lists what it loads under LD_DEBUG=files (skipped where it does not).
loaded() {
    LD_DEBUG=files "$vexo" "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) .*/\1/p' | sed 's|.*/||' | sort -u
}
if [ -n "$(loaded --version)" ]; then
    for run in "--render=$work/lean.wav" "--info" "--render=$work/lean.flac"; do
        libraries=$(loaded "$run" "$demo" | grep -E 'libSDL2|libsndfile|libasound' | tr '\n' ' ')
        expected=""
        [ "$run" = "--render=$work/lean.flac" ] && expected="libsndfile.so.1 "
        [ "$libraries" = "$expected" ] || fail "$run loads '$libraries', expected '$expected'"
    done
fi

# Errors: stderr and exit code 1.
"$vexo" --info "$work/missing.qzm" >/dev/null 2>"$work/err"
[ $? -eq 1 ] && [ -s "$work/err" ] || fail "--info of a missing file"
"$vexo" --render="$work/no/such/dir/out.wav" "$demo" 2>"$work/err"
[ $? -eq 1 ] || fail "render into a missing directory: exit code"
grep -q "Unable to open the file." "$work/err" || fail "render into a missing directory: message"
"$vexo" --render="$work/x.wav" --bits=12 "$demo" 2>/dev/null
[ $? -eq 2 ] || fail "--bits=12 is not refused"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "render: all checks passed"
