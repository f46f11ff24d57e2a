#!/bin/sh
# Whether two builds render the same bytes: every song (by default every
# module of $VEXO_CORPUS) in every interpolation mode and in the output
# formats the conversions serve (8-, 16-, 24-bit and float WAV, FLAC, mono,
# other rates), rendered by both programs and compared byte for byte. For
# changes that must not change the sound: the renderings take minutes, so
# this is a bench script, not a test.
#
#   sh bench/render_identical.sh OLD/vexo NEW/vexo [SONG ...]
set -u
old="$1"
new="$2"
shift 2
# In memory where there is room: every rendering syncs its file to disk.
work="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ "$#" -eq 0 ]; then
    [ -n "${VEXO_CORPUS:-}" ] || { echo "name songs or set VEXO_CORPUS" >&2; exit 2; }
    set -- "$VEXO_CORPUS"/mod/* "$VEXO_CORPUS"/mod15/* "$VEXO_CORPUS"/s3m/* "$VEXO_CORPUS"/xm/* "$VEXO_CORPUS"/it/*
fi

# Each line: the output's extension, then the options.
configurations='wav --interpolation=crossfade
wav --interpolation=crossfade --bits=8 --rate=32000
wav --interpolation=ramp
wav --interpolation=linear
wav --interpolation=none
wav --mono --bits=8 --rate=22050
wav --bits=8 --interpolation=linear
wav --bits=24 --rate=48000
wav --bits=32f --interpolation=none
flac --bits=24
wav --mono --rate=11025 --volume=40'

# Whether two renderings hold the same bytes. A float WAV file's PEAK
# chunk (at byte 48) holds the time it was written (bytes 60 to 63).
same() {
    if [ "$(dd if="$1" bs=1 skip=48 count=4 2>/dev/null)" = PEAK ]; then
        cmp -s -n 60 "$1" "$2" && cmp -s -i 64 "$1" "$2"
    else
        cmp -s "$1" "$2"
    fi
}

songs=0
renderings=0
differences=0
for song in "$@"; do
    songs=$((songs + 1))
    echo "$configurations" | while read -r extension options; do
        # shellcheck disable=SC2086 # the options are words
        "$old" --render="$work/old.$extension" $options "$song" 2>/dev/null
        old_status=$?
        # shellcheck disable=SC2086
        "$new" --render="$work/new.$extension" $options "$song" 2>/dev/null
        new_status=$?
        if [ "$old_status" != "$new_status" ]; then
            echo "DIFFERENT: $song $options: exit $old_status, now $new_status"
        elif [ "$old_status" = 0 ] && ! same "$work/old.$extension" "$work/new.$extension"; then
            echo "DIFFERENT: $song $options"
        fi
        rm -f "$work/old.$extension" "$work/new.$extension"
    done | tee -a "$work/report"
done
renderings=$(($(echo "$configurations" | wc -l) * songs))
differences=$(grep -c '^DIFFERENT' "$work/report" || true)
echo "render_identical: $songs songs, $renderings renderings, $differences different"
[ "$differences" -eq 0 ]
