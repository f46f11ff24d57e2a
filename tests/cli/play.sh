#!/bin/sh
# Real-time playback: through SDL's disk audio driver the demo song comes out
# as the very bytes --render writes for it, the same every run, and the
# player ends by itself; without any audio device it says so and exits 1.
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
    od -An -tu1 -v "$1" | awk 'BEGIN { n = 0 } { for (i = 1; i <= NF; i++) { if ($i != 0) { print n; exit } n++ } } END { if (NR == 0 || n == 0) print 0 }' | head -n 1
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

# The emulated UltraSound mixes the song itself: it ends by itself, and what
# it plays lasts as long as the rendering, within one tick (20 ms at the
# demo's tempo 125, 3528 bytes of 16-bit stereo at 44100 Hz).
ULTRASND=220,1,1,11,5 SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE="$work/card.raw" \
    timeout 120 "$vexo" --play -S2 "$demo" </dev/null >"$work/out" 2>"$work/err" || fail "--play on the UltraSound: exit $?"
grep -q "Gravis Ultrasound" "$work/out" || fail "--play did not name the UltraSound"
span=$(perl -0777 -ne '/[^\0]/ or exit; $first = $-[0]; /[^\0]\0*\z/s; print $-[0] + 1 - $first' "$work/card.raw")
rendered=$(( $(u32 "$work/render.wav" 40) - $(first_sound "$work/data.raw") ))
difference=$(( ${span:-0} - rendered ))
[ "${difference#-}" -le 3528 ] || fail "the UltraSound played $span bytes of the song, the rendering $rendered"

# Through the disk driver the player writes the file itself, from the
# song's first tick to its end: a second run gives the very same bytes, on
# either card.
ULTRASND=220,1,1,11,5 SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE="$work/card2.raw" \
    timeout 120 "$vexo" --play -S2 "$demo" </dev/null >/dev/null 2>&1 || fail "second --play on the UltraSound: exit $?"
cmp -s "$work/card.raw" "$work/card2.raw" || fail "two runs on the UltraSound wrote different bytes"
SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE="$work/heard2.raw" \
    timeout 120 "$vexo" --play "$demo" </dev/null >/dev/null 2>&1 || fail "second --play through the disk driver: exit $?"
cmp -s "$work/heard.raw" "$work/heard2.raw" || fail "two runs on the Sound Blaster wrote different bytes"

# A song with ping-pong loops, when the corpus is at hand: the loops run
# back in real time exactly as in the rendering.
pingpong="${VEXO_CORPUS:-}/xm/flobopuyo__flobopuyo_gameover.xm"
if [ -n "${VEXO_CORPUS:-}" ] && [ -f "$pingpong" ]; then
    "$vexo" --render="$work/pp.wav" --interpolation=linear "$pingpong" 2>/dev/null || fail "ping-pong render failed"
    SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE="$work/pp_heard.raw" \
        timeout 120 "$vexo" --play --interpolation=linear "$pingpong" </dev/null >/dev/null 2>&1 ||
        fail "--play of the ping-pong song: exit $?"
    dd if="$work/pp.wav" of="$work/pp_render.raw" bs=44 skip=1 2>/dev/null
    data=$(u32 "$work/pp.wav" 40)
    head -c "$data" "$work/pp_render.raw" >"$work/pp_data.raw"
    start_render=$(first_sound "$work/pp_data.raw")
    start_heard=$(first_sound "$work/pp_heard.raw")
    cmp -s -n "$((data - start_render))" -i "$start_render:$start_heard" "$work/pp_data.raw" "$work/pp_heard.raw" ||
        fail "the ping-pong song sounds different in real time"
fi

[ "$failures" -eq 0 ] || exit 1
echo "play: ok"
