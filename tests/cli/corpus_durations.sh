#!/bin/sh
# Song lengths of real modules against two reference players: for every
# corpus module whose two reference durations agree (or that only one of
# them plays, as with the IT modules), the duration `vexo --info` reports
# must lie within 1% (or 0.5 s) of them for at least 90% of the modules.
# Skips without VEXO_CORPUS.
#
#   sh tests/cli/corpus_durations.sh path/to/vexo source_dir [-v]
vexo="$1"
verbose="$3"
corpus="${VEXO_CORPUS:-}"
if [ -z "$corpus" ]; then
    echo "VEXO_CORPUS is not set: skipped"
    exit 0
fi
manifest="$corpus/MANIFEST.tsv"
[ -f "$manifest" ] || { echo "no $manifest"; exit 1; }

checked=0
agreed=0
# The IT modules are held to the same share on their own, so the many
# modules of the other formats cannot hide them.
checked_it=0
agreed_it=0
report=$(mktemp)
# Columns: 1 file, 3 format, 9 first reference duration, 11 second.
tail -n +2 "$manifest" | awk -F '\t' '$3 ~ /^(MOD|S3M|XM|IT)/ && $9 > 0 && ($11 > 0 || $3 == "IT") {
        a = $9; b = $11 > 0 ? $11 : $9; d = a - b; if (d < 0) d = -d
        tolerance = a / 100; if (tolerance < 0.5) tolerance = 0.5
        if (d <= tolerance) print $1 "\t" a "\t" b
    }' > "$report.list"
while IFS="$(printf '\t')" read -r file first second; do
    ours=$("$vexo" --info "$corpus/$file" 2>/dev/null | sed -n 's/^duration: //p')
    checked=$((checked + 1))
    case "$file" in it/*) checked_it=$((checked_it + 1)) ;; esac
    verdict=$(awk -v ours="${ours:--1}" -v a="$first" -v b="$second" 'BEGIN {
        ok = 0
        n = split(a " " b, refs, " ")
        for (i = 1; i <= n; i++) {
            tolerance = refs[i] / 100; if (tolerance < 0.5) tolerance = 0.5
            d = ours - refs[i]; if (d < 0) d = -d
            if (ours >= 0 && d <= tolerance) ok = 1
        }
        print ok ? "ok" : "differs"
    }')
    if [ "$verdict" = ok ]; then
        agreed=$((agreed + 1))
        case "$file" in it/*) agreed_it=$((agreed_it + 1)) ;; esac
        [ -n "$verbose" ] && printf 'ok       %s: %s (references %s, %s)\n' "$file" "$ours" "$first" "$second"
    else
        printf 'differs  %s: %s (references %s, %s)\n' "$file" "${ours:-no duration}" "$first" "$second" >> "$report"
    fi
done < "$report.list"
cat "$report"
rm -f "$report" "$report.list"
echo "$agreed of $checked modules within 1% (or 0.5 s) of their reference durations"
echo "$agreed_it of $checked_it IT modules"
[ "$checked" -gt 0 ] || exit 1
# At least 90% must agree, of all and of the IT modules.
[ $((agreed * 10)) -ge $((checked * 9)) ] && [ $((agreed_it * 10)) -ge $((checked_it * 9)) ]
