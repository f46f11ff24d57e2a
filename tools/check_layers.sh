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
exit "$status"
