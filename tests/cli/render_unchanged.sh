#!/bin/sh
# Songs without ping-pong loops render to exactly the bytes they rendered to
# before the mixer learnt ping-pong loops and to skip silent voices: the
# demo song in two formats and, when VEXO_CORPUS names the shared corpus, a
# set of real songs of 4 to 32 channels (MOD, S3M, XM, 8- and 16-bit
# samples). The checksums are POSIX cksum values of the whole WAV file. A
# deliberate change to what the player or mixer plays changes them: record
# the new values with the new program then, after listening to the result.
# The demo's were last recorded when renderings began to end on the tick
# where the song ends instead of after the block holding that tick: the
# same sound, 960 to 2048 frames shorter (7936 for the 8-bit mono
# rendering). The corpus songs' were recorded again when imported songs
# began to play by their formats' rules (song/play_behaviour.h): quick
# volume ramps in all of them; the Amiga's clock, arpeggio, vibrato and
# tremolo rules in the MODs; sample offsets, tremor, note delays, loops and
# vibrato in the S3Ms; fadeout, auto-vibrato, vibrato, tremolo, tremor and
# note rules in the XMs.
# Those checks are pinned to the ramping mode (--interpolation=ramp); the
# crossfading mode, the default since, has checks of its own, recorded when
# it came.
#   sh render_unchanged.sh path/to/vexo source_dir
set -u
vexo="$1"
demo="$(dirname "$vexo")/data/demo.qzm"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# check EXPECTED SONG [OPTIONS...]
check() {
    expected="$1"
    song="$2"
    shift 2
    "$vexo" --render="$work/out.wav" "$@" "$song" 2>"$work/err" || { echo "FAIL: render of $song: exit $?" >&2; failures=$((failures + 1)); return; }
    got=$(cksum <"$work/out.wav" | cut -d' ' -f1)
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $song $*: checksum $got, expected $expected" >&2
        failures=$((failures + 1))
    fi
}

[ -f "$demo" ] || { echo "FAIL: no demo song at $demo" >&2; exit 1; }
check 803912554 "$demo" --interpolation=ramp
check 3651214184 "$demo" --mono --bits=8 --rate=22050
check 937952499 "$demo"
# The default (crossfading) mode at other rates and widths.
check 3119925824 "$demo" --bits=8 --rate=32000
check 2389430975 "$demo" --rate=22050
# Every interpolation mode, and the output widths the conversions serve
# (8-bit stereo, 24-bit through the sound file library), at other rates.
check 3354989499 "$demo" --interpolation=linear
check 1130824757 "$demo" --interpolation=none
check 1998695493 "$demo" --interpolation=ramp --bits=8
check 1680210314 "$demo" --interpolation=ramp --bits=24 --rate=48000
check 1911761824 "$demo" --interpolation=none --bits=8 --rate=32000

if [ -n "${VEXO_CORPUS:-}" ] && [ -d "$VEXO_CORPUS" ]; then
    while read -r sum file; do
        check "$sum" "$VEXO_CORPUS/$file" --interpolation=ramp
    done <<'LIST'
3868920097 mod/ironseed-data__AARD.MOD
331992727 mod/bomberclone-data__cinderella_clown.mod
2112026581 mod15/libxmp-testdata__dragonf.mod
3334063477 s3m/pathogen__music.s3m
2824430973 s3m/gl-117-data__stars.s3m
3339207526 s3m/bb__bb3.s3m
96761234 xm/ri-li-data__jeu2.xm
1249050429 xm/flobopuyo__strange_fear.xm
290248238 xm/vor__mph.xm
3108776902 xm/powermanga-data__music_game.zik.xm
LIST
    while read -r sum file; do
        check "$sum" "$VEXO_CORPUS/$file" --interpolation=crossfade
    done <<'LIST'
3299334475 mod/ironseed-data__AARD.MOD
809565599 s3m/bb__bb3.s3m
1046477770 xm/ri-li-data__jeu2.xm
4014701840 xm/vor__mph.xm
2941716984 xm/rafkill-data__song5.xm
427258863 mod/bomberclone-data__cinderella_clown.mod
4247304254 s3m/pathogen__music.s3m
2561001081 it/pingus-data__gd-cancn.it
314591279 it/pingus-data__sorcerer.it
LIST
    check 762662321 "$VEXO_CORPUS/xm/ri-li-data__jeu2.xm" --interpolation=linear
    check 898099188 "$VEXO_CORPUS/mod/ironseed-data__AARD.MOD" --interpolation=none --bits=8
    check 937239663 "$VEXO_CORPUS/s3m/bb__bb3.s3m" --interpolation=linear --bits=8 --rate=48000
else
    echo "render_unchanged: VEXO_CORPUS unset, corpus songs skipped"
fi

[ "$failures" -eq 0 ] && echo "render_unchanged: ok"
exit "$failures"
