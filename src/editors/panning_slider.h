// The slider of one channels-window row: shows and sets its track's
// panning, shows "Srn" while the voice is in surround, and opens the
// panning menu on a right press.
#pragma once

#include <cstdint>

#include "gui/slider.h"

class Channels;

class PanningSlider : public gui::Slider {
public:
    PanningSlider(gui::Rect rect, int* panning, int track, Channels* owner);

    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    void DrawThumb(gui::Point origin, int offset, int length, bool sunken) override;
    void Changed() override;

    uint8_t track;
    uint8_t surround = 0;
    Channels* owner;  // not owned
};
