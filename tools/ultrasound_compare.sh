#!/bin/sh
# Compares the emulated UltraSound with the software mixer: for each module
# given, renders it with `vexo --render` (44.1 kHz 16-bit stereo) and plays
# it in real time through the UltraSound driver (-S2) with SDL's disk audio
# driver, then compares the loudness of the two in 50 ms windows (leading
# silence trimmed): prints the correlation of the two loudness curves and
# the time each ends at (last window above a low threshold).
# Exits 1 when the median correlation is below 0.95.
#
#   tools/ultrasound_compare.sh [-b build] module...
# Plays each module in real time: expect as many seconds as the songs last.
set -e
build=build
if [ "$1" = "-b" ]; then build=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: $0 [-b build] module..."; exit 2; }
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
    ULTRASND=220,1,1,11,5 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/card.raw XDG_CONFIG_HOME=$work/config \
        timeout "$seconds" "$build/vexo" --play -S2 "$module" >"$work/play.log" 2>&1 </dev/null || true
    python3 - "$work/ref.wav" "$work/card.raw" "$name" >>"$results" <<'PY'
import array, math, sys
def samples(path, skip):
    data = open(path, 'rb').read()[skip:]
    a = array.array('h'); a.frombytes(data[:len(data) // 4 * 4])
    return a
def curve(a, rate=44100, window=0.05):
    n = int(rate * window) * 2
    out = []
    for i in range(0, len(a) - n + 1, n):
        s = 0
        for v in a[i:i + n]: s += v * v
        out.append(math.sqrt(s / n))
    return out
def trim(c):
    top = max(c) if c else 0
    first = next((i for i, v in enumerate(c) if v > top * 0.01), 0)
    last = max((i for i, v in enumerate(c) if v > top * 0.01), default=0)
    return c[first:last + 1], first
ref, _ = trim(curve(samples(sys.argv[1], 44)))
card, _ = trim(curve(samples(sys.argv[2], 0)))
n = min(len(ref), len(card))
if n < 2:
    print("%s 0.0 %d %d" % (sys.argv[3], len(ref), len(card))); sys.exit()
x, y = ref[:n], card[:n]
mx, my = sum(x) / n, sum(y) / n
sxy = sum((a - mx) * (b - my) for a, b in zip(x, y))
sxx = sum((a - mx) ** 2 for a in x); syy = sum((b - my) ** 2 for b in y)
r = sxy / math.sqrt(sxx * syy) if sxx > 0 and syy > 0 else 0.0
print("%s %.3f %.2f %.2f" % (sys.argv[3], r, len(ref) * 0.05, len(card) * 0.05))
PY
    tail -1 "$results" | awk '{printf "%-50s correlation %s  ends %ss (render) %ss (card)\n", $1, $2, $3, $4}'
done
python3 - "$results" <<'PY'
import sys
values = sorted(float(line.split()[1]) for line in open(sys.argv[1]) if line.strip())
if not values: print("no results"); sys.exit(1)
median = values[len(values) // 2] if len(values) % 2 else (values[len(values) // 2 - 1] + values[len(values) // 2]) / 2
print("median correlation %.3f over %d modules" % (median, len(values)))
sys.exit(0 if median >= 0.95 else 1)
PY
