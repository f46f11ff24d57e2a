/*
 * Implements the scroll bar widget. Three free functions turn track length, page and range into a
 * thumb length and offset, and turn an offset back into a value. Lift uses them for painting, hit
 * testing and dragging. The value sits behind ValueLink, either in the caller's int or in
 * ownValue. Changes from outside go through SetValue, which repaints only the strip the thumb
 * left. Changes by the user go through UserSets or Drag, which store the value and call Changed.
 * Drag runs its own loop until the left button is let go, and sets dragging meanwhile.
 */
#include "gui/lift.h"

#include <algorithm>
#include <cstdio>

#include "gui/draw.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"

namespace gui {

// Works in long long so that track * page cannot overflow. Example: track 100, page 10 and range
// 0..90 give 100*10/(10+90) = 10. Page 0 with range 90 gives 0, which is raised to 8. A negative
// range counts as 0. If page and range are both 0, the thumb fills the track. The result never
// exceeds the track, so a track shorter than 8 gets a thumb of the whole track.
int LiftThumbLength(int track, int page, int minimum, int maximum) {
    if (track <= 0) return 0;
    long long range = std::max(0LL, static_cast<long long>(maximum) - minimum);
    long long denominator = static_cast<long long>(std::max(page, 0)) + range;
    long long thumb = denominator > 0 ? static_cast<long long>(track) * std::max(page, 0) / denominator : track;
    thumb = std::max<long long>(thumb, kMinimumThumbLength);
    return static_cast<int>(std::min<long long>(thumb, track));
}

int LiftThumbOffset(int track, int thumb, int value, int minimum, int maximum) {
    int free = track - thumb;
    if (maximum <= minimum || free <= 0) return 0;
    long long v = std::clamp(value, minimum, maximum);
    return static_cast<int>((v - minimum) * free / (static_cast<long long>(maximum) - minimum));
}

// Inverts LiftThumbOffset, rounding to the nearest value by adding half the free track before
// dividing. Example: free 90, range 0..9 and offset 14 give (45 + 126)/90 = 1. Offsets outside
// 0..free are clamped first.
int LiftValueAtOffset(int track, int thumb, int offset, int minimum, int maximum) {
    int free = track - thumb;
    if (maximum <= minimum || free <= 0) return minimum;
    long long u = std::clamp(offset, 0, free);
    return static_cast<int>((free / 2 + u * (static_cast<long long>(maximum) - minimum)) / free + minimum);
}

// A null value pointer makes the lift keep its value in ownValue, which starts at minimum. Only
// left presses are asked for.
Lift::Lift(Rect rect, bool vertical, int* value, int minimum, int maximum, int page)
    : EventZone(rect), ValueLink(value ? value : &ownValue, minimum, maximum, page), vertical(vertical) {
    eventMask = EventLeftPressed;
    if (!value) ownValue = minimum;
}

// The lift's top-left on screen, built from the holder's origin that UserSets and Drag store in
// drawingOrigin.
Point Lift::ZoneOrigin() const { return drawingOrigin + rect.TopLeft(); }

int Lift::TrackLength() const { return vertical ? RectHeight(rect) : RectWidth(rect); }
int Lift::ThumbLength() const { return LiftThumbLength(TrackLength(), page, minimum, maximum); }
// The upper bound is never below minimum, so std::clamp stays valid even when maximum lies below
// minimum.
int Lift::ClampedValue() const { return std::clamp(GetValue(), minimum, std::max(minimum, maximum)); }
int Lift::ThumbOffset() const { return LiftThumbOffset(TrackLength(), ThumbLength(), ClampedValue(), minimum, maximum); }

// The span is clipped to the track, and an empty span paints nothing. This lets callers pass
// offset - 1 when the thumb sits at 0.
void Lift::PaintTrack(Point origin, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, TrackLength() - 1);
    if (to < from) return;
    DrawContext dc = ContextAt(origin, 10, 10);
    int across = (vertical ? RectWidth(rect) : RectHeight(rect)) - 1;
    if (vertical) FillRect(dc, {0, static_cast<int16_t>(from), static_cast<int16_t>(across), static_cast<int16_t>(to)});
    else FillRect(dc, {static_cast<int16_t>(from), 0, static_cast<int16_t>(to), static_cast<int16_t>(across)});
}

void Lift::DrawThumb(Point origin, int offset, int length, bool sunken) {
    if (length <= 0) return;
    DrawContext dc = ContextAt(origin, 12, 0);
    int across = (vertical ? RectWidth(rect) : RectHeight(rect)) - 1;
    if (vertical) {
        DrawBox3D(dc, {0, static_cast<int16_t>(offset), static_cast<int16_t>(across), static_cast<int16_t>(offset + length - 1)},
                  sunken);
    } else {
        DrawBox3D(dc, {static_cast<int16_t>(offset), 0, static_cast<int16_t>(offset + length - 1), static_cast<int16_t>(across)},
                  sunken);
    }
}

// Paints the track before and after the thumb, then the thumb, so no pixel is drawn twice. An
// offsetOverride of -1 takes the offset from the value; Drag passes the offset it shows.
void Lift::PaintAt(Point origin, int offsetOverride, bool sunken) {
    int track = TrackLength(), thumb = ThumbLength();
    if (track <= 0 || thumb <= 0) return;
    int offset = offsetOverride >= 0 ? offsetOverride : ThumbOffset();
    PaintTrack(origin, 0, offset - 1);
    PaintTrack(origin, offset + thumb, track - 1);
    DrawThumb(origin, offset, thumb, sunken);
}

void Lift::Paint(Point origin, Rect localRect) { PaintAt(origin); }

void Lift::RepaintAll() { PaintAt(ZoneOrigin()); }

// Repaints only the union of the old and new thumb spans. Example: a thumb of 10 moving from 20 to
// 25 repaints track 20..24, gets an empty span 35..34, and draws the thumb at 25..34.
void Lift::MoveThumb(Point origin, int fromOffset, int toOffset) {
    int thumb = ThumbLength();
    if (thumb <= 0) return;
    int first = std::min(fromOffset, toOffset), last = std::max(fromOffset, toOffset) + thumb - 1;
    PaintTrack(origin, first, toOffset - 1);
    PaintTrack(origin, toOffset + thumb, last);
    DrawThumb(origin, toOffset, thumb, false);
}

void Lift::SetValue(int v) {
    if (dragging) return;
    if (vertical && v > maximum) return;
    // A change too small to move the thumb costs no painting.
    int before = ThumbOffset();
    ValueLink::SetValue(v);
    int after = ThumbOffset();
    if (before != after) MoveThumb(ZoneOrigin(), before, after);
}

// Uses ValueLink::SetValue, so the dragging and above-maximum rules of Lift::SetValue do not block
// the clamp. The whole lift is repainted because the thumb's length may have changed.
void Lift::SetRange(int newMinimum, int newMaximum, int newPage) {
    minimum = newMinimum;
    maximum = std::max(newMinimum, newMaximum);
    page = newPage;
    int v = GetValue();
    if (v < minimum || v > maximum) ValueLink::SetValue(std::clamp(v, minimum, maximum));
    RepaintAll();
}

// Stores the holder's origin in drawingOrigin before Changed, so that listeners and later
// RepaintAll or SetValue calls draw in the right place.
void Lift::UserSets(Point origin, int v) {
    if (v == GetValue()) return;
    ValueLink::SetValue(v);
    PaintAt(origin);
    drawingOrigin = origin - rect.TopLeft();
    Changed();
}

// A press before the thumb moves one page towards the minimum, and a press after it one page
// towards the maximum. The sums are done in long long so that value ± page cannot overflow. A
// press on the thumb starts a drag that remembers where on the thumb it was grabbed.
bool Lift::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    if (!(EventsOf(buttonsAndEvents) & EventLeftPressed)) return true;
    int position = vertical ? local.y : local.x;
    int offset = ThumbOffset(), thumb = ThumbLength();
    int value = ClampedValue();
    if (position < offset) {
        UserSets(origin, static_cast<int>(std::max<long long>(static_cast<long long>(value) - page, minimum)));
    } else if (position >= offset + thumb) {
        UserSets(origin, static_cast<int>(std::min<long long>(static_cast<long long>(value) + page, maximum)));
    } else {
        Drag(origin, position - offset);
    }
    return true;
}

void Lift::Drag(Point origin, int grabOffset) {
    WindowManager::DispatchScope scope(windowManager);
    // The lift's rectangle moved so that its top-left is origin, for testing whether the pointer
    // is still over the lift.
    Rect screenRect = rect.Offset(origin - rect.TopLeft());
    int track = TrackLength(), thumb = ThumbLength();
    int shownOffset = ThumbOffset();
    bool shownSunken = true;
    // Set before the loop so that SetValue calls from outside, including any made by Changed
    // listeners, are ignored during the drag.
    dragging = true;
    PaintAt(origin, shownOffset, true);
    for (;;) {
        RefreshWindows();
        MouseSnapshot snapshot = ReadMouseSnapshot();
        if (!(snapshot.buttons & ButtonLeft)) break;
        Point pointer{snapshot.x, snapshot.y};
        // Outside the lift the thumb is shown raised once and the value is left as it is.
        if (!screenRect.Contains(pointer)) {
            if (shownSunken) {
                DrawThumb(origin, shownOffset, thumb, false);
                shownSunken = false;
            }
            if (!ModalIdle()) break;
            continue;
        }
        int position = vertical ? pointer.y - origin.y : pointer.x - origin.x;
        // The thumb follows the pointer pixel by pixel. The value is stored, and Changed called,
        // only when the rounded value differs.
        int offset = std::clamp(position - grabOffset, 0, std::max(0, track - thumb));
        int value = LiftValueAtOffset(track, thumb, offset, minimum, maximum);
        bool valueChanged = value != GetValue();
        if (valueChanged) ValueLink::SetValue(value);
        if (offset != shownOffset || !shownSunken || valueChanged) {
            MoveThumb(origin, shownOffset, offset);
            DrawThumb(origin, offset, thumb, true);
            shownOffset = offset;
            shownSunken = true;
        }
        if (valueChanged) {
            drawingOrigin = origin - rect.TopLeft();
            Changed();
        }
        if (!ModalIdle()) break;
    }
    dragging = false;
    // Drawing at the final value's offset snaps the raised thumb to where the rounded value puts
    // it.
    int finalOffset = ThumbOffset();
    MoveThumb(origin, shownOffset, finalOffset);
}

// Draws the number centred on the thumb's span at the lift's top, over the plain thumb.
void HorizontalLiftCounter::DrawThumb(Point origin, int offset, int length, bool sunken) {
    Lift::DrawThumb(origin, offset, length, sunken);
    if (length <= 0) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", ClampedValue());
    DrawContext dc = ContextAt(origin, 12, 0);
    int width = TextWidth(Font8x14, TextProportional, text);
    DrawText(dc, offset + (length - width) / 2, 0, Font8x14, text);
}

}  // namespace gui
