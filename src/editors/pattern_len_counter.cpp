/*
 * A three-digit counter bound to the editor's lengthValue and limited to 1..kMaxRows, which hands
 * each validated value to the editor's SetPatternLength.
 */
#include "editors/pattern_len_counter.h"

#include "editors/pattern_editor.h"
#include "song/song.h"

PatternLenCounter::PatternLenCounter(gui::Rect rect, PatternEditor* editor)
    : gui::QuietTextFieldCounter(rect, &editor->lengthValue, 1, kMaxRows, "%03i", gui::TextFieldReplaceOnType,
                                 gui::Font8x14),
      editor(editor) {}

void PatternLenCounter::Validated() { editor->SetPatternLength(GetValue()); }
