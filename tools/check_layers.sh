#!/bin/sh
# The folders of src/ form layers, and includes point down them only:
#
#   platform < song < sound < player < midi, render < edit, gui < editors, settings < app
#
# A file may include headers of its own folder and of any folder below it.
# An include of a folder above, or of the other folder of its own layer
# (midi and render, edit and gui, editors and settings), fails with the file and the line:
# either would let two folders need each other. Subfolders belong to their
# folder (song/formats is song, sound/drivers is sound).
#
# The includes listed in TOLERATED below still run up the order while the
# work that removes them goes on; the list only shrinks. An entry whose
# include has gone is reported, so it can be struck off.
#   sh tools/check_layers.sh [source_dir]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Known upward includes, "file:header", grouped by the work that removes them.
TOLERATED='
'

# Ranks of the folders of src/.
RANKS='platform 0 song 1 sound 2 player 3 midi 4 render 4 edit 5 gui 5 editors 6 settings 6 app 7'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "$TOLERATED" | grep '^src/' >"$work/tolerated"
(cd "$root" && find src \( -name '*.cpp' -o -name '*.h' \) | sort) >"$work/files"
# "file:line:text" for every quoted include of a folder-qualified header.
(cd "$root" && xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]*/' /dev/null <"$work/files") \
    >"$work/includes" || true

awk -v ranks="$RANKS" -v tolerated="$work/tolerated" -v used="$work/used" -v files="$work/files" '
BEGIN {
    n = split(ranks, r, " ")
    for (i = 1; i < n; i += 2) rank[r[i]] = r[i + 1]
    while ((getline entry < tolerated) > 0) allowed[entry] = 1
    status = 0
    while ((getline file < files) > 0) {
        split(file, part, "/")
        if (!(part[2] in rank)) {
            print file ": folder src/" part[2] "/ has no place in the layer order (tools/check_layers.sh)"
            status = 1
        }
    }
}
{
    colon = index($0, ":")
    file = substr($0, 1, colon - 1)
    rest = substr($0, colon + 1)
    line = substr(rest, 1, index(rest, ":") - 1)
    header = $0
    sub(/^[^"]*"/, "", header)
    sub(/".*$/, "", header)
    split(file, part, "/")
    folder = part[2]
    target = substr(header, 1, index(header, "/") - 1)
    if (!(folder in rank) || !(target in rank) || target == folder) next
    if (rank[target] < rank[folder]) next
    if ((file ":" header) in allowed) {
        print file ":" header > used
        next
    }
    where = rank[target] > rank[folder] ? "above" : "beside"
    print file ":" line ": includes " header ": " target "/ lies " where " " folder "/" (where == "beside" ? " in the same layer" : "")
    status = 1
}
END { exit status }
' "$work/includes"
status=$?

# Entries that no longer match an include.
touch "$work/used"
while IFS= read -r entry; do
    grep -qxF "$entry" "$work/used" || echo "note: tolerated $entry no longer occurs; strike it off the list"
done <"$work/tolerated"

[ "$status" -eq 0 ] &&
    echo "layers: no include points up but the $(wc -l <"$work/tolerated" | tr -d ' ') tolerated ones"

# The windows (src/editors, src/settings, src/app) read the song as const
# and change it only through the song's door (src/edit/song_door.h), and
# they ask the player for what the voices do: what the check finds there
# fails with the file and the line.
#   - a voice function of the sound device: a VXA slot of one voice, or
#     a Mixer, Ramp or Plain voice function (the voice count is the setup's);
#   - the door's own access to the song to write (edit/live_song.h,
#     LiveSong, Writable) or a const_cast of a song record;
#   - a write through the song's global: an assignment, an increment or a
#     transport call through currentSong, which the editors and the
#     settings do not name at all.
windows_status=0
(cd "$root" && find src/editors src/settings src/app \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort) \
    >"$work/windows"
report() {
    # report WHAT PATTERN FILES...: every match, comments left out.
    what=$1
    pattern=$2
    shift 2
    [ "$#" -gt 0 ] || return 0
    (cd "$root" && grep -HnE "$pattern" "$@" /dev/null) | grep -vE '^[^:]*:[0-9]+:[[:space:]]*//' >"$work/found" || true
    if [ -s "$work/found" ]; then
        sed "s/\$/  <- $what/" "$work/found"
        windows_status=1
    fi
}
set -- $(cat "$work/windows")
report "a voice function of the sound device: ask the player" \
    'VXA\.(IsVoice|GetVoice|SetVoice(Frequency|Volume|Panning|Surround|Position|Active)|StartVoice|EndVoice)|\b(Mixer|Ramp|Plain)(Set|Get|Is|Start|End)Voice(Frequency|Volume|Panning|Surround|Position|Active|16Bit|s?Reading)?[[:space:]]*\(' \
    "$@"
report "the door's own access to the song: change it through the door" \
    'edit/live_song\.h|\bLiveSong[[:space:]]*\(|\bWritable[[:space:]]*\(|const_cast<[[:space:]]*(Song|Instrument|Sample|Pattern|PatternEvent|Envelope|OrderEntry)\b' \
    "$@"
report "a write through the song's global: change it through the door" \
    '\bcurrentSong[[:space:]]*->[[:space:]]*([A-Za-z_]+[[:space:]]*(\[[^]]*\][[:space:]]*)*(\.|->)[[:space:]]*)*[A-Za-z_]+[[:space:]]*(\[[^]]*\][[:space:]]*)*([-+*/%|&^]?=[^=]|\+\+|--)|\bcurrentSong[[:space:]]*->[[:space:]]*(Play|Stop|SetTrackCount|SetFrequencyTable|ResizeTracks)[[:space:]]*\(' \
    "$@"
set -- $(grep -E '^src/(editors|settings)/' "$work/windows")
report "the song's global in a window: read it through the door" '\bcurrentSong\b' "$@"
[ "$windows_status" -eq 0 ] &&
    echo "windows: the song is read as const and changed through the door; the voices through the player"
[ "$status" -eq 0 ] && [ "$windows_status" -eq 0 ]
exit $?
