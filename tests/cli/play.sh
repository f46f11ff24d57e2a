#!/bin/sh
# Real-time playback: through SDL's disk audio driver the demo song comes out
# as the very bytes --render writes for it, and the player ends by itself;
# without any audio device it says so and exits 1.
#   sh play.sh path/to/vexo source_dir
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

u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }

# Offset of the first byte that is not zero (the file's length if none).
first_sound() {
    od -An -tu1 -v "$1" | awk '{ for (i = 1; i <= NF; i++) { if ($i != 0) { print n; exit } n++ } } END { if (NR == 0 || n == 0) print 0 }' | head -n 1
}

[ -f "$demo" ] || { echo "FAIL: no demo song at $demo" >&2; exit 1; }

# No audio device at all.
if SDL_AUDIODRIVER=no-such-driver "$vexo" --play "$demo" </dev/null >"$work/out" 2>"$work/err"; then
    fail "--play without audio succeeded"
else
    [ $? -eq 1 ] || fail "--play without audio: exit code other than 1"
fi
grep -q "No audio device" "$work/err" || fail "--play without audio does not say so"

# The disk driver, as fast as it goes.
"$vexo" --render="$work/render.wav" "$demo" 2>/dev/null || fail "render failed"
SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE="$work/heard.raw" \
    timeout 120 "$vexo" --play "$demo" </dev/null >"$work/out" 2>"$work/err" || fail "--play through the disk driver: exit $?"
grep -q "Sound Blaster 16" "$work/out" || fail "--play did not name the card"
dd if="$work/render.wav" of="$work/render.raw" bs=44 skip=1 2>/dev/null
data=$(u32 "$work/render.wav" 40)
head -c "$data" "$work/render.raw" >"$work/data.raw"
start_render=$(first_sound "$work/data.raw")
start_heard=$(first_sound "$work/heard.raw")
length=$((data - start_render))
cmp -s -n "$length" -i "$start_render:$start_heard" "$work/data.raw" "$work/heard.raw" ||
    fail "what was heard differs from the rendering"

[ "$failures" -eq 0 ] || exit 1
echo "play: ok"
