#!/bin/sh
# The headless modes' command line: errors name the program and the file,
# options that do not go with a mode are refused, and --interpolation
# chooses the mixer's mode (ramp being the default).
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
expect 2 "vexo: --interpolation takes none, linear or ramp" --render="$work/x.wav" --interpolation=cubic "$demo"
expect 2 "vexo: --render needs a value: --render=..." --render "$demo"
expect 2 "vexo: --info takes no value" --info=x "$demo"
expect 2 "vexo: choose one of --render, --play, --info and --convert" --info --play "$demo"
expect 2 "vexo: name one module file" --info "$demo" "$demo"
expect 2 "vexo: unknown option --fast" --render="$work/x.wav" --fast "$demo"
[ -e "$work/x.wav" ] && fail "a refused command line wrote its output"

# The three modes sound different; ramp is the default.
for mode in none linear ramp; do
    "$vexo" --render="$work/$mode.wav" --end=0 --interpolation="$mode" "$demo" 2>/dev/null || fail "--interpolation=$mode: exit $?"
done
"$vexo" --render="$work/default.wav" --end=0 "$demo" 2>/dev/null || fail "default render: exit $?"
cmp -s "$work/default.wav" "$work/ramp.wav" || fail "the default is not --interpolation=ramp"
cmp -s "$work/none.wav" "$work/linear.wav" && fail "--interpolation=none sounds as linear"
cmp -s "$work/linear.wav" "$work/ramp.wav" && fail "--interpolation=linear sounds as ramp"

[ "$failures" -eq 0 ] && echo "command_line: ok"
exit "$failures"
