/*
 * Draws the sample editor's waveform and handles presses on it. Paint fills the strips and the
 * display, then draws the selection, the centre line, the wave and the markers, each over the ones
 * before. Frame positions come from the editor's PixelOfFrame and FrameAtPixel, and values are
 * brought to a 16-bit scale for ValueY. A left press picks a marker or the selection with DragAt.
 * It then runs its own loop, following the pointer through Follow until release, with the editor's
 * dragging flags set for the whole drag.
 */
#include "editors/waveform_view.h"

#include <algorithm>

#include "editors/sample_editor.h"
#include "editors/sample_effects.h"
#include "gui/draw.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"
#include "sound/sample_store.h"

namespace {

constexpr uint8_t kStripColour = 12;
constexpr uint8_t kBackground = 0;
constexpr uint8_t kSelectionColour = 27;
constexpr uint8_t kCentreColour = 9;
constexpr uint8_t kWaveColour = 2;
constexpr uint8_t kLoopColour = 6;
constexpr uint8_t kLoopOffColour = 10;
constexpr uint8_t kSustainColour = 3;
constexpr uint8_t kCursorColour = 7;

uint8_t TrueByte(const Sample& sample, uint32_t index) {
    // The range test is written as a difference from savedTailPosition, which keeps index +
    // kSampleGuard from overflowing.
    if (sample.savedLoopTail && index >= sample.savedTailPosition && index - sample.savedTailPosition < kSampleGuard)
        return sample.savedLoopTail[index - sample.savedTailPosition];
    return static_cast<uint8_t>(sample.data[index]);
}

}  // namespace

int32_t TrueFrame(const Sample& sample, uint32_t frame) {
    // An 8-bit frame is one signed byte. A 16-bit frame is two bytes, low first, each read through
    // TrueByte so a frame straddling the saved tail is still right.
    if (!(sample.flags & Sample16Bit)) return static_cast<int8_t>(TrueByte(sample, frame));
    uint32_t index = frame * 2;
    return static_cast<int16_t>(TrueByte(sample, index) | TrueByte(sample, index + 1) << 8);
}

WaveformView::WaveformView(gui::Rect rect, SampleEditor* editor) : gui::EventZone(rect), editor(editor) {
    eventMask = gui::EventLeftPressed;
}

int WaveformView::DisplayBottom() const { return kMarkerStrip + editor->displayHeight - 1; }

int WaveformView::ValueY(int32_t value16) const {
    int middle = (editor->displayHeight - 1) / 2;
    // middle is the half-height. With displayHeight 129, middle is 64, so value 16384 lands at
    // DisplayTop + 32 and value 0 at DisplayTop + 64.
    return DisplayTop() + middle - static_cast<int>(static_cast<int64_t>(value16) * middle / 32768);
}

void WaveformView::Paint(gui::Point origin, gui::Rect) {
    int width = gui::RectWidth(rect);
    gui::DrawContext dc = gui::ContextAt(origin, kStripColour, 0);
    // The strips above and below the display take the strip colour; the display itself takes the
    // background next.
    gui::FillRect(dc, {0, 0, static_cast<int16_t>(width - 1), kMarkerStrip - 1});
    gui::FillRect(dc, {0, static_cast<int16_t>(DisplayBottom() + 1), static_cast<int16_t>(width - 1),
                       static_cast<int16_t>(gui::RectHeight(rect) - 1)});
    dc.fill = kBackground;
    gui::FillRect(dc, {0, static_cast<int16_t>(DisplayTop()), static_cast<int16_t>(width - 1),
                       static_cast<int16_t>(DisplayBottom())});
    const Sample* sample = editor->CurrentSample();
    if (!sample || !sample->data) return;
    // The selection is painted before the centre line and the wave so they stay visible over it.
    if (editor->selectionLength > 0) {
        int from = std::max(0, editor->PixelOfFrame(editor->selectionStart));
        // The end column is the one before the pixel where the selection ends, clipped to the
        // display.
        int to = std::min(width - 1, editor->PixelOfFrame(editor->selectionStart + editor->selectionLength) - 1);
        // A selected frame wider than nothing still shows.
        to = std::max(to, std::min(from, width - 1));
        // A selection wholly left or right of the view is not drawn.
        if (from < width && to >= 0) {
            dc.fill = kSelectionColour;
            gui::FillRect(dc, {static_cast<int16_t>(from), static_cast<int16_t>(DisplayTop()), static_cast<int16_t>(to),
                               static_cast<int16_t>(DisplayBottom())});
        }
    }
    dc.pen = kCentreColour;
    gui::DrawHLine(dc, 0, width - 1, ValueY(0));
    PaintWave(dc, *sample);
    PaintMarkers(dc, *sample);
}

void WaveformView::PaintWave(const gui::DrawContext& context, const Sample& sample) {
    gui::DrawContext dc = context;
    dc.pen = kWaveColour;
    uint32_t frames = editor->FrameCount();
    if (frames == 0) return;
    bool wide = (sample.flags & Sample16Bit) != 0;
    // 8-bit frames are scaled by 256 so both widths share ValueY's 16-bit scale; 8-bit 127 becomes
    // 32512.
    auto value16 = [&](int64_t frame) { return wide ? TrueFrame(sample, frame) : TrueFrame(sample, frame) * 256; };
    int width = editor->displayWidth;
    int64_t first = editor->viewStart;
    // end stops at the sample's last frame when the view runs past it.
    int64_t end = std::min<int64_t>(first + editor->viewLength, frames);
    // More frames in view than columns means zoomed out.
    if (editor->viewLength > width) {
        // Zoomed out: each column spans its frames and the last frame of the
        // column before, so that neighbouring columns join.
        for (int x = 0; x < width; ++x) {
            int64_t from = std::max<int64_t>(editor->FrameAtPixel(x) - (x > 0 ? 1 : 0), 0);
            // Every column covers at least one frame, clipped to end.
            int64_t to = std::min<int64_t>(std::max(editor->FrameAtPixel(x + 1), from + 1), end);
            if (from >= to) continue;
            int32_t low = value16(from), high = low;
            for (int64_t f = from + 1; f < to; ++f) {
                int32_t v = value16(f);
                low = std::min(low, v);
                high = std::max(high, v);
            }
            // high gives the upper row, since larger values have smaller y.
            gui::DrawVLine(dc, x, ValueY(high), ValueY(low));
        }
        return;
    }
    // Zoomed in: a line through the frames, one past the view when it exists.
    int64_t last = std::min<int64_t>(end + 1, frames);
    int previousX = editor->PixelOfFrame(first), previousY = ValueY(value16(first));
    gui::DrawPixel(dc, previousX, previousY, kWaveColour);
    for (int64_t f = first + 1; f < last; ++f) {
        int x = editor->PixelOfFrame(f), y = ValueY(value16(f));
        // The line's end is clipped to the last column, and the loop stops after the first frame
        // beyond it.
        gui::DrawLine(dc, previousX, previousY, std::min(x, width - 1), y);
        previousX = x;
        previousY = y;
        if (x >= width) break;
    }
}

void WaveformView::PaintMarkers(const gui::DrawContext& context, const Sample& sample) {
    gui::DrawContext dc = context;
    int width = editor->displayWidth;
    // Loop points are held in bytes; dividing by frameBytes turns them into frames for
    // PixelOfFrame.
    uint32_t frameBytes = FrameBytes(editor->SixteenBit());
    uint8_t colour = kLoopOffColour;
    auto marker = [&](uint32_t bytes, bool top) {
        dc.pen = colour;
        int x = editor->PixelOfFrame(bytes / frameBytes);
        // A marker outside the display is skipped entirely, triangle included.
        if (x < 0 || x >= width) return;
        // The dotted line through the display uses every other row.
        for (int y = DisplayTop(); y <= DisplayBottom(); y += 2) gui::DrawPixel(dc, x, y, colour);
        // A triangle pointing at the display.
        for (int row = 0; row < kMarkerStrip - 1; ++row) {
            // The tip sits on the row next to the display. With kMarkerStrip 8, the top strip's
            // rows 0..6 have half-widths 3, 2, 2, 1, 1, 0, 0; the bottom strip runs the other way.
            int half = top ? (kMarkerStrip - 2 - row) / 2 : row / 2;
            int y = top ? row : DisplayBottom() + 1 + row;
            gui::DrawHLine(dc, std::max(0, x - half), std::min(width - 1, x + half), y);
        }
    };
    // Sustain markers are drawn only while the sustain loop is on.
    if (sample.sustainLoopType != LoopOff) {
        colour = kSustainColour;
        marker(sample.sustainLoopStart, true);
        marker(sample.sustainLoopEnd, false);
    }
    // The loop's markers over the sustain loop's where they meet.
    colour = sample.loopType != LoopOff ? kLoopColour : kLoopOffColour;
    marker(sample.loopStart, true);
    marker(sample.loopEnd, false);
    // The play cursor is drawn last, over both sets of markers, and only when it falls inside the
    // display.
    int cursor = editor->PlayCursorX();
    if (cursor >= 0 && cursor < width) {
        dc.pen = kCursorColour;
        gui::DrawVLine(dc, cursor, DisplayTop(), DisplayBottom());
    }
}

WaveformView::Drag WaveformView::DragAt(gui::Point local) const {
    const Sample* sample = editor->CurrentSample();
    // Without sample data, every press selects.
    if (!sample || !sample->data) return Drag::Selection;
    uint32_t frameBytes = FrameBytes(editor->SixteenBit());
    auto distance = [&](uint32_t bytes) { return std::abs(local.x - editor->PixelOfFrame(bytes / frameBytes)); };
    const bool sustain = sample->sustainLoopType != LoopOff;
    // The nearer marker of the strip; the loop's where both are as near.
    auto pick = [&](uint32_t loop, uint32_t sustainPoint, Drag loopDrag, Drag sustainDrag) {
        const int toLoop = distance(loop);
        // A sustain loop that is off counts as out of reach.
        const int toSustain = sustain ? distance(sustainPoint) : kMarkerReach + 1;
        if (toLoop <= kMarkerReach && toLoop <= toSustain) return loopDrag;
        // Press at x 50, loop start at 55, sustain start at 52: toLoop is 5 and toSustain is 2, so
        // the sustain start is dragged.
        if (toSustain <= kMarkerReach) return sustainDrag;
        return Drag::Selection;
    };
    // Only presses in the strips pick markers: above the display the start markers, below it the
    // end markers.
    if (local.y < DisplayTop()) return pick(sample->loopStart, sample->sustainLoopStart, Drag::LoopStart, Drag::SustainStart);
    if (local.y > DisplayBottom()) return pick(sample->loopEnd, sample->sustainLoopEnd, Drag::LoopEnd, Drag::SustainEnd);
    return Drag::Selection;
}

void WaveformView::Follow(Drag drag, int64_t anchor, int x) {
    // The marker moves receive this frame unclamped; only the selection clamps it.
    int64_t frame = editor->FrameAtPixel(x);
    switch (drag) {
        case Drag::LoopStart: editor->MoveLoopStart(frame); break;
        case Drag::LoopEnd: editor->MoveLoopEnd(frame); break;
        case Drag::SustainStart: editor->MoveSustainStart(frame); break;
        case Drag::SustainEnd: editor->MoveSustainEnd(frame); break;
        case Drag::Selection: {
            int64_t last = std::max<int64_t>(int64_t{editor->FrameCount()} - 1, 0);
            int64_t n = std::clamp<int64_t>(frame, 0, last);
            // The selection spans the anchor and the pointer's frame inclusively, in either
            // direction. Anchor 10 with the pointer at 4 selects from 4 for 7 frames.
            editor->SetSelection(std::min(anchor, n), (n > anchor ? n - anchor : anchor - n) + 1);
            break;
        }
    }
}

bool WaveformView::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    // Only a left press starts anything; every event is reported as handled.
    if (!(gui::EventsOf(buttonsAndEvents) & gui::EventLeftPressed)) return true;
    // An empty or missing sample does nothing, which also keeps last from going negative.
    if (!editor->CurrentSample() || editor->FrameCount() == 0) return true;
    gui::WindowManager::DispatchScope scope(gui::windowManager);
    Drag drag = DragAt(local);
    int64_t last = int64_t{editor->FrameCount()} - 1;
    // The anchor is clamped into the sample, so a press past the end anchors on the last frame.
    int64_t anchor = std::clamp<int64_t>(editor->FrameAtPixel(local.x), 0, last);
    // The dragging flags are set before the first Follow and cleared only after the loop ends.
    editor->draggingLoopStart = drag == Drag::LoopStart;
    editor->draggingLoopEnd = drag == Drag::LoopEnd;
    editor->draggingSustainStart = drag == Drag::SustainStart;
    editor->draggingSustainEnd = drag == Drag::SustainEnd;
    Follow(drag, anchor, local.x);
    // Repaints, reads the mouse and follows it until the left button is up or ModalIdle returns
    // false.
    for (;;) {
        gui::RefreshWindows();
        gui::MouseSnapshot snapshot = gui::ReadMouseSnapshot();
        if (!(snapshot.buttons & gui::ButtonLeft)) break;
        // The snapshot is in screen coordinates; subtracting origin makes it local, like the
        // press.
        Follow(drag, anchor, snapshot.x - origin.x);
        if (!gui::ModalIdle()) break;
    }
    editor->draggingLoopStart = editor->draggingLoopEnd = false;
    editor->draggingSustainStart = editor->draggingSustainEnd = false;
    gui::RefreshWindows();
    return true;
}
