// The pattern editor's status line: what the command under the cursor does.
#pragma once

#include <string>

#include "gui/event_zone.h"
#include "song/song.h"

// "Left  A04  Vol down 4" for the cursor on fields 0..5 (note, instrument,
// left command), "Right ..." on the right command's fields; an empty column
// shows its name only.
std::string CommandStatusText(const PatternEvent& event, int cursorField);

class CommandStatusLine : public gui::EventZone {
public:
    explicit CommandStatusLine(gui::Rect rect) : gui::EventZone(rect) {}
    void Paint(gui::Point origin, gui::Rect localRect) override;
    // Repaints at the holder's drawing origin when the text changes.
    void Show(const std::string& newText);
    std::string text;
};
