#!/bin/sh
# The layer check passes on the source tree as it is, and fails, naming the
# file and the line, on an include planted to run up the order, on one
# between the two folders of a layer and on a folder the order does not
# know; and on window code (editors, settings, app) that calls a voice
# function of the sound device or writes the song other than through the
# door. The plants go into a copy of src/.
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

line=$(plant editors/order.h settings/configuration.h)
expect_failure "editors/ including settings/" "src/editors/order.h:$line: includes settings/configuration.h: settings/ lies beside editors/"

line=$(plant settings/help.cpp editors/instrument_editor.h)
expect_failure "settings/ including editors/" "src/settings/help.cpp:$line: includes editors/instrument_editor.h: editors/ lies beside settings/"

line=$(plant editors/order.h app/main_manager.h)
expect_failure "editors/ including app/" "src/editors/order.h:$line: includes app/main_manager.h: app/ lies above editors/"

line=$(plant gui/menu_control.h edit/song_door.h)
expect_failure "gui/ including edit/" "src/gui/menu_control.h:$line: includes edit/song_door.h: edit/ lies beside gui/"

# plant_code FILE TEXT: a line of code at the end of a file of the copy.
plant_code() {
    rm -rf "$work/src"
    cp -R "$source_dir/src" "$work/src"
    printf '%s\n' "$2" >>"$work/src/$1"
    wc -l <"$work/src/$1" | tr -d ' '
}

line=$(plant_code editors/channels.cpp 'void Planted(int track) { VXA.SetVoicePanning(track, -64); }')
expect_failure "a window setting a voice's panning on the device" \
    "src/editors/channels.cpp:$line:void Planted(int track) { VXA.SetVoicePanning(track, -64); }  <- a voice function of the sound device"

line=$(plant_code app/control_bar.cpp 'void Planted() { RampSetVoiceVolume(0, 0); }')
expect_failure "the application calling a mixer voice function" "src/app/control_bar.cpp:$line:"

line=$(plant_code settings/instrument_library.cpp 'Song& Planted() { return door::LiveSong(); }')
expect_failure "a window taking the song to write" \
    "src/settings/instrument_library.cpp:$line:Song& Planted() { return door::LiveSong(); }  <- the door's own access"

line=$(plant_code editors/order.cpp '#include "edit/live_song.h"')
expect_failure "a window including the door's own header" "src/editors/order.cpp:$line:"

line=$(plant_code editors/piano.cpp 'void Planted(const Instrument& i) { const_cast<Instrument&>(i).fadeout = 0; }')
expect_failure "a window casting a record's const away" "src/editors/piano.cpp:$line:"

line=$(plant_code app/main_manager.cpp 'void Planted() { currentSong->instruments[0].fadeout = 3; }')
expect_failure "the application writing through the song's global" \
    "src/app/main_manager.cpp:$line:void Planted() { currentSong->instruments[0].fadeout = 3; }  <- a write through the song's global"

line=$(plant_code app/main_manager.cpp 'void Planted() { currentSong->Play(); }')
expect_failure "the application starting the song past the door" "src/app/main_manager.cpp:$line:"

line=$(plant_code editors/instruments.cpp 'int Planted() { return currentSong->instrumentCount; }')
expect_failure "a window reading the song's global" \
    "src/editors/instruments.cpp:$line:int Planted() { return currentSong->instrumentCount; }  <- the song's global in a window"

rm -rf "$work/src"
cp -R "$source_dir/src" "$work/src"
mkdir "$work/src/extras"
printf '// planted\n' >"$work/src/extras/planted.h"
expect_failure "an unknown folder" "src/extras/planted.h: folder src/extras/ has no place in the layer order"

[ "$failures" -eq 0 ] && echo "layer_check: ok"
exit "$failures"
