/*
 * Keeps two settings in file-scope variables, plus the order list's redraw counter; the reading
 * functions turn an out-of-range stored value into a default, so the setters can store anything.
 */
#include "editors/list_settings.h"

#include "editors/pattern_editor_settings.h"
#include "song/song.h"

uint32_t orderListShown = 0;

namespace {

int newPatternRowsSetting = kDefaultPatternRows;
int scopesStyleSetting = kDefaultScopesStyle;

}  // namespace

int NewPatternRows() {
    // A stored 0, or anything above kMaxRows, answers kDefaultPatternRows; a stored 32 answers 32.
    if (newPatternRowsSetting < 1 || newPatternRowsSetting > kMaxRows) return kDefaultPatternRows;
    return newPatternRowsSetting;
}

void SetNewPatternRowsSetting(int rows) { newPatternRowsSetting = rows; }

int ScopesStyle() { return scopesStyleSetting == 1 || scopesStyleSetting == 2 ? scopesStyleSetting : 0; }

void SetScopesStyle(int style) { scopesStyleSetting = style; }

// One note-name style for the whole program: the pattern editor's.
int NoteNameStyle() { return patternEditorSettings.noteNames; }
