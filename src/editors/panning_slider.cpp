/*
 * Adapts the generic slider to one channels-window row. Presses and painting are ignored for rows
 * the owner does not show. A right press goes to the owner's panning menu instead of the slider. A
 * surround voice gets a "Srn" box in place of the normal thumb. Each value change is passed to the
 * voice's panning.
 */
#include "editors/panning_slider.h"

#include "editors/channels.h"
#include "gui/draw.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "player/sequencer.h"

using gui::Point;
using gui::Rect;

PanningSlider::PanningSlider(Rect rect, int* panning, int track, Channels* owner)
    : gui::Slider(rect, panning, -64, 64, 32), track(static_cast<uint8_t>(track)), owner(owner) {
    step = 1;
    // Adds right presses to the events this widget takes, so Mouse can hand them to the owner.
    eventMask |= gui::EventRightPressed;  // the panning menu
}

bool PanningSlider::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    // With no owner, every row counts as visible.
    if (owner && track >= owner->VisibleRows()) return false;
    if (gui::EventsOf(buttonsAndEvents) & gui::EventRightPressed) {
        if (owner) owner->OpenPanningMenu(track, origin + local);
        return true;
    }
    return gui::Slider::Mouse(inside, local, buttonsAndEvents, origin);
}

void PanningSlider::Paint(Point origin, Rect localRect) {
    if (owner && track >= owner->VisibleRows()) return;
    gui::Slider::Paint(origin, localRect);
}

void PanningSlider::DrawThumb(Point origin, int offset, int length, bool sunken) {
    if (!surround) {
        gui::Slider::DrawThumb(origin, offset, length, sunken);
        return;
    }
    // The box spans offset to offset+length-1 across the full slider height; the label sits 4
    // pixels in and is centred vertically for the 8x14 font.
    if (length <= 0) return;
    const int height = rect.y2 - rect.y1 + 1;
    gui::DrawContext dc = gui::ContextAt(origin, 20, 4);
    gui::DrawBox3D(dc, {static_cast<int16_t>(offset), 0, static_cast<int16_t>(offset + length - 1),
                        static_cast<int16_t>(height - 1)},
                   sunken);
    gui::DrawText(dc, offset + 4, (height - gui::Font8x14.height) / 2, gui::Font8x14, "Srn");
}

void PanningSlider::Changed() { SetVoicePan(track, GetValue()); }
