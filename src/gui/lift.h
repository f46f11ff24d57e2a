// Scroll bars ("lifts"). The thumb's length shows the page against the
// range and its offset the value; a press beside the thumb moves a page, a
// press on it drags it. Lifts are their own value link: the value may live
// elsewhere (pass a pointer) or in the lift.
//
// With a track of L pixels, page P and range [min, max]:
//   thumb length T = L * P / (P + max - min), at least 8 and at most L;
//   thumb offset t = (value - min) * (L - T) / (max - min), 0 when the range
//   or the free track is empty.
#pragma once

#include <cstdint>

#include "gui/event_zone.h"
#include "gui/value_link.h"

namespace gui {

constexpr int kMinimumThumbLength = 8;

// Pure geometry, shared by painting, hit testing and dragging.
int LiftThumbLength(int track, int page, int minimum, int maximum);
int LiftThumbOffset(int track, int thumb, int value, int minimum, int maximum);
// The value for a thumb dragged to `offset`, rounded to the nearest step.
int LiftValueAtOffset(int track, int thumb, int offset, int minimum, int maximum);

class Lift : public EventZone, public ValueLink {
public:
    Lift(Rect rect, bool vertical, int* value, int minimum, int maximum, int page);

    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    void Paint(Point origin, Rect localRect) override;

    // Sets the value from outside: repaints only what moved; ignored while
    // the thumb is dragged, and for values above the maximum.
    void SetValue(int v) override;
    // Down or right moves on: three steps a notch on a vertical lift.
    bool Wheel(Point local, int notches, uint8_t modifiers, Point origin) override {
        StepValue(*this, vertical ? 3 * notches : notches);
        return true;
    }
    // Changes the range and page, clamps the value, repaints.
    void SetRange(int newMinimum, int newMaximum, int newPage);
    // Repaints the whole lift at the current drawing origin (the holder's
    // origin).
    void RepaintAll();

    int TrackLength() const;
    int ThumbLength() const;
    int ThumbOffset() const;
    int ClampedValue() const;
    bool Dragging() const { return dragging; }

    // The thumb, raised or sunken; a counter lift shows the value on it.
    virtual void DrawThumb(Point origin, int offset, int length, bool sunken);

    bool vertical;
    bool dragging = false;
    int ownValue = 0;

protected:
    // Stores a value chosen by the user; calls Changed when it differs.
    void UserSets(Point origin, int v);
    void PaintTrack(Point origin, int from, int to);
    void PaintAt(Point origin, int offsetOverride = -1, bool sunken = false);
    void Drag(Point origin, int grabOffset);
    // The strip of the track between two thumb positions is repainted.
    void MoveThumb(Point origin, int fromOffset, int toOffset);
    Point ZoneOrigin() const;
};

class VerticalLift : public Lift {
public:
    VerticalLift(Rect rect, int* value, int minimum, int maximum, int page)
        : Lift(rect, true, value, minimum, maximum, page) {}
};

class HorizontalLift : public Lift {
public:
    HorizontalLift(Rect rect, int* value, int minimum, int maximum, int page)
        : Lift(rect, false, value, minimum, maximum, page) {}
};

// The thumb also shows the value, centred, at the lift's top.
class HorizontalLiftCounter : public HorizontalLift {
public:
    using HorizontalLift::HorizontalLift;
    void DrawThumb(Point origin, int offset, int length, bool sunken) override;
};

}  // namespace gui
