// The pattern editor's status line: what the command under the cursor does.
#pragma once

#include <cstdint>
#include <string>

#include "gui/event_zone.h"
#include "song/song.h"

// "Left  A04  Vol down 4" for the cursor on fields 0..5 (note, instrument,
// left command), "Right ..." on the right command's fields; an empty column
// shows its name only.
std::string CommandStatusText(const PatternEvent& event, int cursorField);

// The command a typed letter enters on a command field: the letter's own
// command whatever Shift or Caps Lock say ("a" and "A" both give A), and
// with Alt the scaled-module command of the same letter (d, f, e, k, a);
// -1 when the key enters none. `code` as the key map compares keys.
int CommandOfKey(uint16_t code);

// After a letter that two commands share was typed: which one the key
// entered and how to reach the other, "   Alt+A gives a: Set speed 2"
// or "   A without Alt gives A: Vol down 2"; empty for other commands.
std::string SharedLetterHint(uint8_t command, uint8_t parameter);

class CommandStatusLine : public gui::EventZone {
public:
    explicit CommandStatusLine(gui::Rect rect) : gui::EventZone(rect) {}
    void Paint(gui::Point origin, gui::Rect localRect) override;
    // Repaints at the holder's drawing origin when the text changes.
    void Show(const std::string& newText);
    std::string text;
};
