#!/bin/sh
# Damaged modules on the command line: the loader's error is always printed,
# naming the file; --info and --render go on only with a partial song that
# has pattern data; --convert refuses any song that loaded with an error and
# warns when a conversion loses anything; what it writes loads again.
#   sh damaged_files.sh path/to/vexo source_dir
set -u
vexo="$1"
source_dir="$2"
demo="$(dirname "$vexo")/data/demo.qzm"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Writes the bytes of a printf format at an offset of an existing file.
poke() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null; }

zeros() { head -c "$2" /dev/zero >"$1"; }

# An XM header of version $2 stating 3 patterns, and nothing after it.
make_xm_header() {
    zeros "$1" 336
    poke "$1" 0 'Extended Module: '
    poke "$1" 37 '\032'
    poke "$1" 58 "$2"
    poke "$1" 60 '\024\001'   # header size 276
    poke "$1" 64 '\001'       # song length 1
    poke "$1" 68 '\004'       # 4 channels
    poke "$1" 70 '\003'       # 3 patterns
    poke "$1" 76 '\006'
    poke "$1" 78 '\175'
}

# A 4-channel MOD with one pattern and one sample of 2000 bytes of which only
# 10 are in the file.
make_short_mod() {
    zeros "$1" 1084
    poke "$1" 0 'cut sample'
    poke "$1" 42 '\003\350'   # 1000 words
    poke "$1" 45 '\100'       # volume 64
    poke "$1" 950 '\001'      # song length 1
    poke "$1" 1080 'M.K.'
    head -c 1024 /dev/zero >>"$1"
    poke "$1" 1084 '\020\254\020\000'  # C-2 with instrument 1 on row 0
    head -c 10 /dev/zero >>"$1"
}

[ -f "$demo" ] || { echo "FAIL: no demo song at $demo" >&2; exit 1; }
make_xm_header "$work/header-only.xm" '\004\001'
make_xm_header "$work/old-version.xm" '\003\001'
make_short_mod "$work/short.mod"

# Files with nothing to play: every mode fails, naming the file.
for file in header-only.xm old-version.xm; do
    for mode in --info "--render=$work/out.wav" "--convert=$work/out.qzm"; do
        rm -f "$work/out.wav" "$work/out.qzm"
        "$vexo" "$mode" "$work/$file" >/dev/null 2>"$work/err"
        status=$?
        [ "$status" -eq 1 ] || fail "$mode $file: exit $status, expected 1"
        grep -q "^vexo: $work/$file: " "$work/err" || fail "$mode $file: no message naming the file"
        [ -e "$work/out.qzm" ] && fail "$mode $file: a file was written"
    done
done
grep -q "version" "$work/err" || fail "old-version.xm: the message does not say what is wrong"

# A partial song with patterns: a warning, and --info and --render go on.
"$vexo" --info "$work/short.mod" >"$work/info" 2>"$work/err" || fail "--info of a truncated MOD: exit $?"
grep -q "^vexo: $work/short.mod: warning: MOD: sample data truncated" "$work/err" || fail "--info: no warning naming the file"
grep -q "^patterns: 1$" "$work/info" || fail "--info of a truncated MOD prints no pattern count"
"$vexo" --render="$work/short.wav" "$work/short.mod" 2>"$work/err" || fail "--render of a truncated MOD: exit $?"
grep -q "warning" "$work/err" || fail "--render: no warning"
[ -s "$work/short.wav" ] || fail "--render of a truncated MOD wrote nothing"

# ...but --convert refuses it, since saving would drop data unnoticed.
"$vexo" --convert="$work/short.qzm" "$work/short.mod" 2>"$work/err"
[ $? -eq 1 ] || fail "--convert of a truncated MOD is not refused"
[ -e "$work/short.qzm" ] && fail "--convert of a truncated MOD wrote a file"

# Names that are no regular files are refused at once, never waited on: a
# FIFO nobody writes would block a plain open for ever.
mkfifo "$work/pipe.xm"
for mode in --info "--render=$work/out.wav" "--convert=$work/out.qzm"; do
    timeout 20 "$vexo" "$mode" "$work/pipe.xm" >/dev/null 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "$mode of a FIFO: exit $status, expected 1"
    grep -q "^vexo: $work/pipe.xm: .*not a regular file" "$work/err" || fail "$mode of a FIFO: $(cat "$work/err")"
done

# Rendering into a FIFO whose reader stops taking the sound: Ctrl+C ends
# the program, and what was written stays written.
mkfifo "$work/sound.wav"
timeout 60 "$vexo" --render="$work/sound.wav" "$demo" 2>"$work/err" &
renderer=$!
{
    head -c 70000 >"$work/taken"
    kill -INT "$renderer"
    wait "$renderer"
    echo $? >"$work/status"
} <"$work/sound.wav"
[ "$(cat "$work/status")" -eq 130 ] || fail "render into a stalled FIFO: exit $(cat "$work/status"), expected 130"
[ "$(wc -c <"$work/taken")" -eq 70000 ] || fail "render into a FIFO: the reader got $(wc -c <"$work/taken") bytes"
[ -s "$work/err" ] && fail "render into a stalled FIFO stopped with a message: $(cat "$work/err")"

# Conversions: a warning line only when something is lost; every written
# file loads again with no error.
for target in copy.qzm copy.xm copy.mod; do
    "$vexo" --convert="$work/$target" "$demo" 2>"$work/err" || { fail "--convert to $target: exit $?"; continue; }
    [ "$(wc -l <"$work/err")" -le 1 ] || fail "--convert to $target: more than one line on stderr"
    "$vexo" --info "$work/$target" >/dev/null 2>"$work/err" || fail "$target does not load again"
    [ -s "$work/err" ] && fail "$target loads with a message: $(cat "$work/err")"
done
# A count beyond what the format holds is a damaged file, not an empty one.
cp "$work/copy.xm" "$work/many.xm"
poke "$work/many.xm" 72 '\000\001'   # 256 instruments
"$vexo" --info "$work/many.xm" >/dev/null 2>"$work/err" || fail "--info of an XM of 256 instruments: exit $?"
grep -q "^vexo: $work/many.xm: warning: " "$work/err" || fail "an XM stating 256 instruments loads without a warning"
"$vexo" --convert="$work/many.qzm" "$work/many.xm" 2>/dev/null && fail "--convert of an XM of 256 instruments"
"$vexo" --convert="$work/lossy.mod" "$demo" 2>"$work/err"
grep -q "^vexo: $work/lossy.mod: warning: .*commands" "$work/err" || fail "the demo song's volume column lost in a MOD gives no warning"
"$vexo" --convert="$work/again.qzm" "$work/copy.qzm" 2>"$work/err" || fail "--convert of a native copy"
[ -s "$work/err" ] && fail "a native copy of a native song warns: $(cat "$work/err")"

# IT modules: what the song cannot hold is named by --info and added to the
# writer's losses by --convert, which names what the song keeps and the
# format cannot (new-note actions in XM); a damaged compressed sample keeps
# what decoded before the damage, with a warning naming the sample and a
# sample counted as lost (never a silent partial song), and --convert
# refuses it. The module is a fuzz seed made by hand.
it="$source_dir/fuzz/seeds/fuzz_it/instrument_mode.it"
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
"$vexo" --info "$it" >"$work/info" 2>"$work/err" || fail "--info of an IT module: exit $?"
grep -q "^format: IT$" "$work/info" || fail "--info of an IT module names no IT format"
grep -q "^lost: " "$work/info" || fail "--info of an IT module names no loss"
grep -q "^lost: .*new note actions" "$work/info" && fail "--info of an IT module names new-note actions, which the song keeps"
"$vexo" --convert="$work/from-it.xm" "$it" 2>"$work/err" || fail "--convert of an IT module: exit $?"
grep -q "^vexo: $work/from-it.xm: warning: .*new note actions" "$work/err" || fail "--convert of an IT module: no warning with the load's losses"
"$vexo" --info "$work/from-it.xm" >/dev/null 2>"$work/err" || fail "the XM made of an IT module does not load"
cp "$it" "$work/damaged.it"
# The first sample header's offset follows the 5 orders and 2 instrument offsets.
header=$(u32 "$work/damaged.it" 205)
data=$(u32 "$work/damaged.it" $((header + 72)))
poke "$work/damaged.it" $((data + 2)) '\377\377'  # a change to bit width 0
"$vexo" --info "$work/damaged.it" >"$work/info" 2>"$work/err" || fail "--info of a damaged IT module: exit $?"
grep -q "^vexo: $work/damaged.it: warning: IT: sample 1 \".*\" damaged: silent after 0 of " "$work/err" || fail "a damaged IT module: no warning naming the sample"
grep -q "^lost: .*1 sample" "$work/info" || fail "a damaged IT module: the sample is not counted as lost"
"$vexo" --convert="$work/damaged.xm" "$work/damaged.it" 2>/dev/null
[ $? -eq 1 ] || fail "--convert of a damaged IT module is not refused"
head -c $((data + 10)) "$it" >"$work/short.it"
"$vexo" --info "$work/short.it" >/dev/null 2>"$work/err" || fail "--info of a truncated IT module: exit $?"
grep -q "^vexo: $work/short.it: warning: IT: sample data truncated" "$work/err" || fail "a truncated IT module: no warning"
"$vexo" --convert="$work/short.xm" "$work/short.it" 2>/dev/null
[ $? -eq 1 ] || fail "--convert of a truncated IT module is not refused"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "damaged_files: all checks passed"
