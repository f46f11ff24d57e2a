#!/bin/sh
# The headless modes' command line: errors name the program and the file,
# options that do not go with a mode are refused, --interpolation
# chooses the mixer's mode (crossfade being the default), the output's
# extension its format (an unknown one is refused), --info takes several
# files, and a batch renders the songs that load while naming those
# that fail.
#   sh command_line.sh path/to/vexo source_dir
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

[ -f "$demo" ] || { echo "FAIL: no demo song at $demo" >&2; exit 1; }
mkdir "$work/songs"

# expect CODE "STDERR LINE" ARGUMENTS...: the exit code and the whole error.
expect() {
    code="$1"
    message="$2"
    shift 2
    "$vexo" "$@" >"$work/out" 2>"$work/err" </dev/null
    got=$?
    [ "$got" -eq "$code" ] || fail "vexo $*: exit $got, expected $code"
    [ "$(cat "$work/err")" = "$message" ] || fail "vexo $*: said '$(cat "$work/err")', expected '$message'"
}

expect 1 "vexo: $work/songs: Is a directory" --info "$work/songs"
expect 1 "vexo: $work/songs/: Is a directory" --render="$work/x.wav" "$work/songs/"
expect 1 "vexo: $work/none.xm: File does not exist" --play "$work/none.xm"
expect 1 "vexo: $work/none.xm: File does not exist" --convert="$work/x.xm" "$work/none.xm"
expect 1 "vexo: $work/no/x.wav: Unable to open the file." --render="$work/no/x.wav" "$demo"
expect 2 "vexo: --loop does not go with --render" --render="$work/x.wav" --loop "$demo"
expect 2 "vexo: --start does not go with --play" --play --start=1 "$demo"
expect 2 "vexo: --rate does not go with --info" --info --rate=8000 "$demo"
expect 2 "vexo: -S1 does not go with --render" --render="$work/x.wav" -S1 "$demo"
expect 2 "vexo: --interpolation takes none, linear, ramp or crossfade" --render="$work/x.wav" --interpolation=cubic "$demo"
expect 2 "vexo: --render needs a value: --render=..." --render "$demo"
expect 2 "vexo: --info takes no value" --info=x "$demo"
expect 2 "vexo: choose one of --render, --play, --info and --convert" --info --play "$demo"
expect 2 "vexo: name one module file" --convert="$work/x.xm" "$demo" "$demo"
expect 2 "vexo: no sound file is written with the extension of $work/x.xyz (wav, flac, ogg, opus, aiff, aif, mp3)" \
    --render="$work/x.xyz" "$demo"
expect 2 "vexo: no sound file is written with the extension of $work/x (wav, flac, ogg, opus, aiff, aif, mp3)" \
    --render="$work/x" "$demo"
expect 2 "vexo: FLAC holds 8, 16 or 24 bits, not float" --render="$work/x.flac" --bits=32f "$demo"
expect 2 "vexo: Opus takes the rates 8000, 12000, 16000, 24000 and 48000" --render="$work/x.opus" --rate=44100 "$demo"
expect 2 "vexo: MP3 takes the rates 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 and 48000 Hz, not 96000" \
    --render="$work/x.mp3" --rate=96000 "$demo"
[ -w /dev/full ] && expect 1 "vexo: /dev/full: Disk full." --render=/dev/full --format=mp3 --end=0 "$demo"
expect 1 "vexo: $work/none/: No such directory" --render="$work/none/" "$demo"
expect 2 "vexo: --format takes wav, flac, ogg, opus, aiff, aif, mp3" --render="$work/" --format=xyz "$demo"
expect 2 "vexo: unknown option --fast" --render="$work/x.wav" --fast "$demo"
for refused in x.wav x.xyz x x.flac x.opus x.mp3; do
    [ -e "$work/$refused" ] && fail "a refused command line wrote $refused"
done

# --info: one block per file; --json one object per line.
"$vexo" --info "$demo" "$demo" >"$work/info" 2>/dev/null || fail "--info of two files: exit $?"
[ "$(grep -c '^file: ' "$work/info")" -eq 2 ] || fail "--info of two files printed $(grep -c '^file: ' "$work/info") blocks"
"$vexo" --info --json "$demo" "$work/none.xm" "$demo" >"$work/json" 2>"$work/err"
[ $? -eq 1 ] || fail "--info --json with a missing file did not exit with 1"
[ "$(wc -l <"$work/json")" -eq 2 ] || fail "--info --json printed $(wc -l <"$work/json") lines for two songs"
grep -q '^{"file":".*demo.qzm","format":"QZM","title":".*","tracks":[0-9]*,.*"duration":[0-9.]*,"losses":{"xm":{' \
    "$work/json" || fail "--info --json: $(head -1 "$work/json")"

# Names reach the terminal escaped: a title that would set the terminal's
# title and clear its screen is shown, not obeyed; --json holds valid UTF-8
# whatever bytes the title and the file's name hold.
poke() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null; }
zeros() { head -c "$2" /dev/zero >"$1"; }
"$vexo" --convert="$work/title.mod" "$demo" 2>/dev/null || fail "--convert to MOD: exit $?"
poke "$work/title.mod" 0 '\033]0;pwned\007\033[2J\000\000\000\000\000\000'
"$vexo" --info "$work/title.mod" >"$work/info" 2>&1 || fail "--info of a hostile title: exit $?"
grep -q "$(printf '[\033\007]')" "$work/info" && fail "--info passed control characters to the terminal"
grep -qF 'name: \x1b]0;pwned\x07\x1b[2J' "$work/info" || fail "--info did not show the title escaped: $(cat "$work/info")"
poke "$work/title.mod" 0 '\300\200\355\240\200\364\220\200\200\202'
bad="$work/$(printf 'x\377\300\200')-.mod"
cp "$work/title.mod" "$bad"
"$vexo" --info --json "$bad" >"$work/json" 2>&1 || fail "--info --json of odd bytes: exit $?"
iconv -f UTF-8 -t UTF-8 "$work/json" >/dev/null 2>&1 || fail "--info --json wrote invalid UTF-8: $(cat "$work/json")"
grep -q '"title":"\(\\u00..\|[^"\\]\)*"' "$work/json" || fail "--info --json: no title: $(cat "$work/json")"
"$vexo" --info "$bad" 2>&1 | grep -q "$(printf '\377')" && fail "--info passed a file name's stray bytes to the terminal"

# "--" ends the options: a song whose name begins with '-' is a file.
cp "$demo" "$work/-x.qzm"
program="$(cd "$(dirname "$vexo")" && pwd)/$(basename "$vexo")"
(cd "$work" && "$program" --info -- -x.qzm >/dev/null 2>"$work/err") || fail "--info -- -x.qzm: exit $?, $(cat "$work/err")"
mkdir "$work/dashed"
(cd "$work" && "$program" --render=dashed/ --end=0 -- -x.qzm >/dev/null 2>"$work/err") || fail "a batch of -x.qzm: exit $?"
[ -s "$work/dashed/-x.wav" ] || fail "a batch of -x.qzm rendered nothing: $(ls "$work/dashed")"
: >"$work/afile"
expect 1 "vexo: $work/afile/: Not a directory" --render="$work/afile/" "$demo"

# A batch: every song that loads is rendered, the one that does not is
# named, and the exit code says so.
mkdir "$work/batch"
cp "$demo" "$work/songs/a.qzm"
cp "$demo" "$work/songs/b.qzm"
"$vexo" --render="$work/batch/" --format=flac --jobs=2 --end=0 "$work/songs/a.qzm" "$work/none.xm" "$work/songs/b.qzm" \
    >"$work/lines" 2>/dev/null
[ $? -eq 1 ] || fail "a batch with a missing song did not exit with 1"
[ -s "$work/batch/a.flac" ] && [ -s "$work/batch/b.flac" ] || fail "the batch did not render both songs: $(ls "$work/batch")"
grep -q "none.xm: failed" "$work/lines" || fail "the batch did not name the failed song: $(cat "$work/lines")"
grep -q "^2 rendered, 1 failed$" "$work/lines" || fail "the batch's summary: $(tail -1 "$work/lines")"

# A module whose name is as long as the file system allows renders,
# converts and batch-renders: the names made from it are cut to fit.
long=$(head -c 245 /dev/zero | tr '\0' 'n')
cp "$demo" "$work/$long.qzm"
"$vexo" --render="$work/$long.wav" --end=0 "$work/$long.qzm" 2>"$work/err" || fail "render of a long name: $(cat "$work/err")"
"$vexo" --convert="$work/$long.xm" "$work/$long.qzm" 2>"$work/err" || fail "convert of a long name: $(cat "$work/err")"
mkdir "$work/long"
"$vexo" --render="$work/long/" --end=0 --stems --format=flac "$work/$long.qzm" >/dev/null 2>"$work/err" ||
    fail "batch of a long name: $(cat "$work/err")"
[ "$(ls "$work/long" | grep -c '^nnn.*-0[0-9].*\.flac$')" -ge 1 ] || fail "batch stems of a long name: $(ls "$work/long")"

# A batch piped into a reader that is gone ends at its first line: its
# workers end with it, the summary goes to stderr and the exit code is 1.
mkdir "$work/piped"
{ "$vexo" --render="$work/piped/" --jobs=1 --end=0 "$work/songs/a.qzm" "$work/songs/b.qzm" "$work/songs/a.qzm" \
    2>"$work/err"; echo $? >"$work/status"; } | true
[ "$(cat "$work/status")" = 1 ] || fail "a batch into a closed pipe: exit $(cat "$work/status")"
grep -q "^vexo: the output was closed: the batch ended; .* not started$" "$work/err" ||
    fail "a batch into a closed pipe gave no summary: $(cat "$work/err")"
ls -A "$work/piped" | grep -q vexo-batch && fail "a batch into a closed pipe left a worker's directory"

# Ctrl+C during a batch stops its workers: no rendering is left under the
# name a finished one would have, and the summary still prints. The song
# is a silent MOD of two hours (speed 31, 32 BPM), long enough to be
# stopped half-way.
zeros "$work/slow.mod" 2108
poke "$work/slow.mod" 950 '\177'
poke "$work/slow.mod" 1080 'M.K.'
poke "$work/slow.mod" 1084 '\000\000\017\037\000\000\017\040'
expect 1 "vexo: $work/quiet.flac: No track sounds: no stem was written." --render="$work/quiet.flac" --stems --end=0 \
    "$work/slow.mod"
[ -n "$(ls "$work" | grep '^quiet')" ] && fail "stems of a silent song wrote $(ls "$work" | grep '^quiet')"
mkdir "$work/stopped"
"$vexo" --render="$work/stopped/" --jobs=2 --rate=192000 "$work/slow.mod" "$work/slow.mod" >"$work/lines" 2>"$work/err" &
batch=$!
tries=0
while [ "$(ls -A "$work/stopped" | grep -c vexo-batch)" -lt 2 ] && [ $tries -lt 200 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
kill -INT $batch
wait $batch
status=$?
[ $status -eq 130 ] || fail "a stopped batch: exit $status"
[ -z "$(ls -A "$work/stopped")" ] || fail "a stopped batch left files: $(ls -A "$work/stopped")"
grep -q "^0 rendered, 2 failed$" "$work/lines" || fail "a stopped batch's summary: $(cat "$work/lines")"

# The four modes sound different; crossfade is the default.
for mode in none linear ramp crossfade; do
    "$vexo" --render="$work/$mode.wav" --end=0 --interpolation="$mode" "$demo" 2>/dev/null || fail "--interpolation=$mode: exit $?"
done
"$vexo" --render="$work/default.wav" --end=0 "$demo" 2>/dev/null || fail "default render: exit $?"
cmp -s "$work/default.wav" "$work/crossfade.wav" || fail "the default is not --interpolation=crossfade"
cmp -s "$work/none.wav" "$work/linear.wav" && fail "--interpolation=none sounds as linear"
cmp -s "$work/linear.wav" "$work/ramp.wav" && fail "--interpolation=linear sounds as ramp"
cmp -s "$work/ramp.wav" "$work/crossfade.wav" && fail "--interpolation=ramp sounds as crossfade"

[ "$failures" -eq 0 ] && echo "command_line: ok"
exit "$failures"
