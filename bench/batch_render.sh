#!/bin/sh
# Rendering many songs at once: 8 corpus songs rendered one by one (one
# program run each, as a script would) and then as one batch with
# --jobs=2, in the same run, so the ratio holds whatever the machine's
# load. Goal on 2 cores: the batch takes at most 0.6 of the one-by-one
# time. Prints both times and the ratio.
#   VEXO_CORPUS=/path/to/corpus sh bench/batch_render.sh build/vexo [jobs] [extension]
set -u
vexo="$1"
jobs="${2:-2}"
extension="${3:-wav}"
corpus="${VEXO_CORPUS:?set VEXO_CORPUS to the corpus directory}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/one" "$work/batch"

songs=""
for name in mod/ironseed-data__AARD.MOD mod/ironseed-data__COMBAT.MOD mod/ironseed-data__DPAK.MOD \
    mod/ironseed-data__GENER1.MOD s3m/gl-117-data__dark.s3m s3m/gl-117-data__standby.s3m \
    s3m/gl-117-data__stars.s3m s3m/gweled__autonom.s3m; do
    [ -f "$corpus/$name" ] || { echo "batch_render: $corpus/$name is missing" >&2; exit 1; }
    songs="$songs $corpus/$name"
done

now() { date +%s.%N; }

start=$(now)
for song in $songs; do
    base=$(basename "$song")
    "$vexo" --render="$work/one/${base%.*}.$extension" "$song" 2>/dev/null || { echo "batch_render: $song failed" >&2; exit 1; }
done
middle=$(now)
# shellcheck disable=SC2086
"$vexo" --render="$work/batch/" --format="$extension" --jobs="$jobs" $songs > "$work/lines" || {
    cat "$work/lines"
    echo "batch_render: the batch failed" >&2
    exit 1
}
end=$(now)

# The batch writes what the single runs wrote.
for file in "$work/one"/*; do
    cmp -s "$file" "$work/batch/$(basename "$file")" || { echo "batch_render: $(basename "$file") differs" >&2; exit 1; }
done
awk -v a="$start" -v b="$middle" -v c="$end" -v jobs="$jobs" 'BEGIN {
    one = b - a; batch = c - b;
    printf "one by one: %.2f s, batch with --jobs=%s: %.2f s, ratio %.2f\n", one, jobs, batch, batch / one
}'
