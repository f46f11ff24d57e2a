#!/bin/sh
# The layer check passes on the source tree as it is, and fails, naming the
# file and the line, on an include planted to run up the order, on one
# between the two folders of a layer and on a folder the order does not
# know. The plants go into a copy of src/.
#   sh layer_check.sh path/to/vexo source_dir
set -u
source_dir="$2"
check="$source_dir/tools/check_layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

sh "$check" "$source_dir" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "the source tree does not pass"; }

# expect_failure WHAT EXPECTED_LINE: the copy must fail and print the line.
expect_failure() {
    if sh "$check" "$work" >"$work/out" 2>&1; then
        fail "$1 passes"
    elif ! grep -qF "$2" "$work/out"; then
        cat "$work/out" >&2
        fail "$1 not reported as \"$2\""
    fi
}

plant() {
    rm -rf "$work/src"
    cp -R "$source_dir/src" "$work/src"
    printf '#include "%s"\n' "$2" >>"$work/src/$1"
    wc -l <"$work/src/$1" | tr -d ' '
}

line=$(plant song/song.h player/sequencer.h)
expect_failure "song/ including player/" "src/song/song.h:$line: includes player/sequencer.h: player/ lies above song/"

line=$(plant sound/drivers/ultrasound.cpp gui/window.h)
expect_failure "sound/drivers/ including gui/" "src/sound/drivers/ultrasound.cpp:$line: includes gui/window.h"

line=$(plant editors/pattern_editor.h settings/key_map.h)
expect_failure "editors/ including settings/" "src/editors/pattern_editor.h:$line: includes settings/key_map.h: settings/ lies beside editors/"

rm -rf "$work/src"
cp -R "$source_dir/src" "$work/src"
mkdir "$work/src/extras"
printf '// planted\n' >"$work/src/extras/planted.h"
expect_failure "an unknown folder" "src/extras/planted.h: folder src/extras/ has no place in the layer order"

[ "$failures" -eq 0 ] && echo "layer_check: ok"
exit "$failures"
