#!/bin/sh
# Songs without ping-pong loops render to exactly the bytes they rendered to
# before the mixer learnt ping-pong loops and to skip silent voices: the
# demo song in two formats and, when VEXO_CORPUS names the shared corpus, a
# set of real songs of 4 to 32 channels (MOD, S3M, XM, 8- and 16-bit
# samples). The checksums are POSIX cksum values of the whole WAV file. A
# deliberate change to what the player or mixer plays changes them: record
# the new values with the new program then, after listening to the result.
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
check 1274592612 "$demo"
check 3297662318 "$demo" --mono --bits=8 --rate=22050

if [ -n "${VEXO_CORPUS:-}" ] && [ -d "$VEXO_CORPUS" ]; then
    while read -r sum file; do
        check "$sum" "$VEXO_CORPUS/$file"
    done <<'LIST'
3144431635 mod/ironseed-data__AARD.MOD
1161038843 mod/bomberclone-data__cinderella_clown.mod
151605567 mod15/libxmp-testdata__dragonf.mod
455586357 s3m/pathogen__music.s3m
925211997 s3m/gl-117-data__stars.s3m
3630989432 s3m/bb__bb3.s3m
1819037011 xm/ri-li-data__jeu2.xm
2987366888 xm/flobopuyo__strange_fear.xm
4097207940 xm/vor__mph.xm
851771953 xm/powermanga-data__music_game.zik.xm
LIST
else
    echo "render_unchanged: VEXO_CORPUS unset, corpus songs skipped"
fi

[ "$failures" -eq 0 ] && echo "render_unchanged: ok"
exit "$failures"
