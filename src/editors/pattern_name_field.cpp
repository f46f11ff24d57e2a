/*
 * Edits the current pattern's name, at most kNameSize - 1 characters. The field starts from
 * CurrentName, and Validate writes the edited text back through the song's door.
 */
#include "editors/pattern_name_field.h"

#include <cstring>

#include "edit/song_door.h"
#include "editors/pattern_editor.h"
#include "player/sequencer.h"
#include "song/song.h"

PatternNameField::PatternNameField(gui::Rect rect, PatternEditor* editor)
    : gui::QuietTextField(rect, CurrentName(), kNameSize - 1, 0, gui::Font8x14), editor(editor) {}

std::string PatternNameField::CurrentName() {
    const Song* song = door::SongForReading();
    if (!song || GetPattern() >= song->patternCount) return "";
    const char* name = song->patterns[GetPattern()].name;
    // strnlen stops at kNameSize - 1, so a name stored without a terminator still gives a bounded
    // string.
    return std::string(name, strnlen(name, kNameSize - 1));
}

void PatternNameField::Validate() {
    const Song* song = door::SongForReading();
    // Without a song, or with a pattern index past the song's patterns, the edit is dropped.
    if (!song || GetPattern() >= song->patternCount) return;
    door::WriteName(door::ReadSong().patterns[GetPattern()].name, kNameSize, text);
}
