// One shown track's name (14 characters wide, 8 in the small layout).
#pragma once

#include "gui/text_field.h"

class TrackNameField : public gui::QuietTextField {
public:
    TrackNameField(gui::Rect rect, int track, int maximumLength);
    void Validate() override;
    static std::string NameOf(int track);
    int track;
};
