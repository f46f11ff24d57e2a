#!/bin/sh
# Compares the emulated UltraSound with the software mixer: for each module
# given, renders it with `vexo --render` (44.1 kHz 16-bit stereo) and plays
# it through the UltraSound driver (-S2) with SDL's disk audio driver (with
# no delay between buffers, so faster than real time), then compares the
# loudness of the two in 50 ms windows (the card's output aligned on the
# rendering first, since the host device starts when it likes): prints the
# correlation of the two loudness curves and the time each ends at (last
# 10 ms above 1 % of the loudest).
# Exits 1 when the median correlation is below 0.95.
#
#   tools/ultrasound_compare.sh [-b build] [-i] module...
# -i plays through the InterWave (-S3) instead.
set -e
build=build
device=-S2
if [ "$1" = "-b" ]; then build=$2; shift 2; fi
if [ "$1" = "-i" ]; then device=-S3; export INTERWAVE=1; shift; fi
[ $# -gt 0 ] || { echo "usage: $0 [-b build] [-i] module..."; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results
: >"$results"
for module in "$@"; do
    name=$(basename "$module")
    XDG_CONFIG_HOME=$work/config "$build/vexo" --render="$work/ref.wav" --rate=44100 --bits=16 "$module" >/dev/null 2>&1 || {
        echo "$name: render failed"; continue; }
    seconds=$(python3 -c "import os;print(int((os.path.getsize('$work/ref.wav')-44)/176400)+5)")
    rm -f "$work/card.raw"
    ULTRASND=220,1,1,11,5 SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE=$work/card.raw XDG_CONFIG_HOME=$work/config \
        timeout "$seconds" "$build/vexo" --play $device "$module" >"$work/play.log" 2>&1 </dev/null || true
    python3 - "$work/ref.wav" "$work/card.raw" "$name" >>"$results" <<'PY'
import array, math, sys
def samples(path, skip):
    data = open(path, 'rb').read()[skip:]
    a = array.array('h'); a.frombytes(data[:len(data) // 4 * 4])
    return a
def energy(a, frames=441):  # 10 ms windows of stereo frames
    n = frames * 2
    return [sum(v * v for v in a[i:i + n]) / n for i in range(0, len(a) - n + 1, n)]
def correlation(x, y):
    n = min(len(x), len(y))
    if n < 2: return 0.0
    x, y = x[:n], y[:n]
    mx, my = sum(x) / n, sum(y) / n
    sxy = sum((a - mx) * (b - my) for a, b in zip(x, y))
    sxx = sum((a - mx) ** 2 for a in x); syy = sum((b - my) ** 2 for b in y)
    return sxy / math.sqrt(sxx * syy) if sxx > 0 and syy > 0 else 0.0
def loudness(e, group=5):  # 50 ms windows
    return [math.sqrt(sum(e[i:i + group]) / group) for i in range(0, len(e) - group + 1, group)]
def last_sound(c):
    top = max(c) if c else 0
    return max((i for i, v in enumerate(c) if v > top * 0.01), default=0)
def first_sound(e):
    top = max(e) if e else 0
    return next((i for i, v in enumerate(e) if v > top * 1e-4), 0)
ref = energy(samples(sys.argv[1], 44))
card = energy(samples(sys.argv[2], 0))
# The host device starts playing at its own moment: both start at their
# first sound, then the card's output is aligned on the rendering (up to
# 200 ms either way) before comparing.
ref, card = ref[first_sound(ref):], card[first_sound(card):]
rough = lambda e: [math.sqrt(v) for v in e]
best = max(range(-20, 21), key=lambda lag: correlation(rough(ref[max(lag, 0):]), rough(card[max(-lag, 0):])))
ref_aligned, card_aligned = ref[max(best, 0):], card[max(-best, 0):]
r = correlation(loudness(ref_aligned), loudness(card_aligned))
print("%s %.3f %.2f %.2f" % (sys.argv[3], r, last_sound(rough(ref_aligned)) * 0.01, last_sound(rough(card_aligned)) * 0.01))
PY
    tail -1 "$results" | awk '{printf "%-50s correlation %s  ends %ss (render) %ss (card) %+4.0f ms\n", $1, $2, $3, $4, ($4 - $3) * 1000}'
done
python3 - "$results" <<'PY'
import sys
values = sorted(float(line.split()[1]) for line in open(sys.argv[1]) if line.strip())
if not values: print("no results"); sys.exit(1)
median = values[len(values) // 2] if len(values) % 2 else (values[len(values) // 2 - 1] + values[len(values) // 2]) / 2
print("median correlation %.3f over %d modules" % (median, len(values)))
sys.exit(0 if median >= 0.95 else 1)
PY
