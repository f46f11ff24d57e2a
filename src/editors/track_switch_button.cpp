/*
 * Provides a switch for one track. Left clicks go through the base switch, whose CanSwitch call
 * sets the sequencer's channel state. Right presses are caught first and handed to the editor's
 * SoloTrack.
 */
#include "editors/track_switch_button.h"

#include <cstdio>

#include "editors/pattern_editor.h"
#include "gui/draw.h"
#include "gui/mouse.h"
#include "player/sequencer.h"

TrackSwitchButton::TrackSwitchButton(gui::Rect rect, PatternEditor* editor, int track)
    : gui::SwitchButton(rect, IsChannelEnabled(track) != 0), editor(editor), track(track) {
    // Right presses are added to the events this zone takes; otherwise only the base's mask
    // applies.
    eventMask |= gui::EventRightPressed;
}

bool TrackSwitchButton::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    if (inside && (gui::EventsOf(buttonsAndEvents) & gui::EventRightPressed)) {
        editor->SoloTrack(track);
        return true;
    }
    return gui::SwitchButton::Mouse(inside, local, buttonsAndEvents, origin);
}

bool TrackSwitchButton::CanSwitch(bool newState) {
    // Applies the new state to the channel and always accepts the switch.
    SetChannelEnabled(track, newState ? 1 : 0);
    return true;
}

void TrackSwitchButton::PaintLabel(gui::Point origin) {
    gui::DrawContext dc;
    dc.origin = origin;
    dc.pen = 0;
    char text[24];
    std::snprintf(text, sizeof text, "Track %d", track + 1);
    int width = rect.x2 - rect.x1 + 1;
    // Narrower than 70 pixels, the label falls back to the bare number. The shown number is
    // 1-based, while track is 0-based.
    if (width < 70) std::snprintf(text, sizeof text, "%d", track + 1);
    int textWidth = gui::TextWidth(gui::Font8x14, gui::TextProportional, text);
    gui::DrawText(dc, (width - textWidth) / 2, 2, gui::Font8x14, text);
}
