#include "editors/pattern_name_field.h"

#include <cstring>

#include "edit/song_door.h"
#include "editors/pattern_editor.h"
#include "player/sequencer.h"
#include "song/song.h"

PatternNameField::PatternNameField(gui::Rect rect, PatternEditor* editor)
    : gui::QuietTextField(rect, CurrentName(), kNameSize - 1, 0, gui::Font8x14), editor(editor) {}

std::string PatternNameField::CurrentName() {
    if (!currentSong || GetPattern() >= currentSong->patternCount) return "";
    const char* name = currentSong->patterns[GetPattern()].name;
    return std::string(name, strnlen(name, kNameSize - 1));
}

void PatternNameField::Validate() {
    if (!currentSong || GetPattern() >= currentSong->patternCount) return;
    char* name = currentSong->patterns[GetPattern()].name;
    if (text == std::string(name, strnlen(name, kNameSize - 1))) return;
    std::memset(name, 0, kNameSize);
    std::memcpy(name, text.data(), std::min<size_t>(text.size(), kNameSize - 1));
    door::NoteSongChanged();
}
