/*
 * Draws one envelope of the current instrument and edits it with the mouse. Shown finds the
 * envelope again on every call, so the editor follows whatever instrument the InstrumentEditor
 * reports. Mouse handles single presses, and Drag then polls the mouse in its own loop until the
 * left button is released. PointX, PointY and ValueAt convert between envelope values and pixels.
 * Every edit ends in Changed, which rebuilds the envelope for the shown instrument and tells the
 * InstrumentEditor.
 */
#include "editors/envelope_editor.h"

#include <algorithm>

#include "edit/instrument_edits.h"
#include "editors/instrument_editor.h"
#include "gui/draw.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"
#include "song/song.h"

namespace {

constexpr uint8_t kGridColour = 9;
constexpr uint8_t kLineColour = 2;
constexpr uint8_t kPointColour = 7;
constexpr uint8_t kSelectedColour = 4;
constexpr uint8_t kSustainColour = 6;
constexpr uint8_t kLoopColour = 3;

}  // namespace

EnvelopeEditor::EnvelopeEditor(int x, int y, InstrumentEditor* editor, EnvelopeKind kind)
    : gui::EventZone(gui::Rect(x, y, x + kWidth - 1, y + kHeight - 1)),
      editor(editor),
      kind(kind),
      panning(kind == EnvelopeKind::Panning) {
    // Only presses reach Mouse, and Drag follows the movement by polling.
    eventMask = gui::EventLeftPressed | gui::EventRightPressed;
}

const Envelope* EnvelopeEditor::Shown() const {
    const Instrument* instrument = editor->CurrentInstrumentRecord();
    if (!instrument) return nullptr;
    switch (kind) {
        case EnvelopeKind::Panning: return &instrument->panningEnvelope;
        case EnvelopeKind::Pitch: return &instrument->pitchEnvelope;
        // Any kind other than panning or pitch shows the volume envelope.
        default: return &instrument->volumeEnvelope;
    }
}

void EnvelopeEditor::Paint(gui::Point origin, gui::Rect) {
    gui::DrawContext dc = gui::ContextAt(origin, 0, kGridColour);
    gui::FillRect(dc, gui::LocalRect(kWidth, kHeight));
    // Dotted grid lines run every 16 rows and every 50 columns, with a dot on every second pixel
    // and a 2-pixel margin.
    for (int y = 2; y < kHeight; y += 16)
        for (int x = 2; x < kWidth; x += 2) gui::DrawPixel(dc, x, y, kGridColour);
    for (int x = 2; x < kWidth; x += 50)
        for (int y = 2; y < kHeight; y += 2) gui::DrawPixel(dc, x, y, kGridColour);
    const Envelope* envelope = Shown();
    if (!envelope) return;
    // An envelope whose EnvelopeOn flag is clear draws its lines in colour 10 instead of
    // kLineColour.
    uint8_t lineColour = (envelope->flags & EnvelopeOn) ? kLineColour : 10;
    dc.pen = lineColour;
    for (int i = 0; i + 1 < envelope->pointCount; ++i) {
        const EnvelopePoint& a = envelope->points[i];
        const EnvelopePoint& b = envelope->points[i + 1];
        gui::DrawLine(dc, PointX(a.x), PointY(a.y), PointX(b.x), PointY(b.y));
    }
    auto column = [&](int index, uint8_t colour) {
        // Sustain and loop indices outside the existing points are not drawn.
        if (index < 0 || index >= envelope->pointCount) return;
        int x = PointX(envelope->points[index].x);
        for (int y = 0; y < kHeight; y += 3) gui::DrawPixel(dc, x, y, colour);
    };
    if (envelope->flags & EnvelopeSustain) column(envelope->sustainPoint, kSustainColour);
    if (envelope->flags & EnvelopeLoop) {
        column(envelope->loopStart, kLoopColour);
        column(envelope->loopEnd, kLoopColour);
    }
    for (int i = 0; i < envelope->pointCount; ++i) {
        dc.fill = i == selected ? kSelectedColour : kPointColour;
        int x = PointX(envelope->points[i].x), y = PointY(envelope->points[i].y);
        // Each point is a 3 x 3 box centred on its pixel, and the selected point is filled in its
        // own colour.
        gui::FillRect(dc, gui::Rect(x - 1, y - 1, x + 1, y + 1));
    }
}

int EnvelopeEditor::PointAt(gui::Point local) const {
    const Envelope* envelope = Shown();
    if (!envelope) return -1;
    int found = -1;
    for (int i = 0; i < envelope->pointCount; ++i) {
        int x = PointX(envelope->points[i].x), y = PointY(envelope->points[i].y);
        // For example, a volume point at tick 10 with value 32 sits at (12, 50), so a press at
        // (13, 51) hits it. A later point overwrites an earlier match, so the last point wins
        // where boxes overlap.
        if (std::abs(local.x - x) <= 2 && std::abs(local.y - y) <= 2) found = i;
    }
    return found;
}

bool EnvelopeEditor::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    const Envelope* envelope = Shown();
    if (!envelope) return true;
    uint16_t events = gui::EventsOf(buttonsAndEvents);
    int hit = PointAt(local);
    if (events & gui::EventRightPressed) {
        // Because the test is hit > 0, the first point is never deleted. A negative result from
        // DeleteEnvelopePoint leaves the selection and the envelope as they were.
        if (hit > 0) {
            int next = DeleteEnvelopePoint(*envelope, hit);
            if (next >= 0) {
                selected = next;
                Changed();
            }
        }
        return true;
    }
    if (!(events & gui::EventLeftPressed)) return true;
    // The first press on an empty pitch envelope only gives it its points and selects the first
    // one, with no drag.
    if (envelope->pointCount == 0 && kind == EnvelopeKind::Pitch) {
        if (const Instrument* instrument = editor->CurrentInstrumentRecord()) GivePitchEnvelopePoints(*instrument);
        selected = 0;
        Changed();
        return true;
    }
    if (hit < 0) {
        // Subtracting 2 undoes PointX's margin. For a volume envelope, row 34 gives (64 - 34 + 2)
        // * 2 = 64. A negative index means no point was inserted, and the press ends there.
        hit = InsertEnvelopePoint(*envelope, local.x - 2, ValueAt(local.y), kind);
        if (hit < 0) return true;
        Changed();
    }
    selected = hit;
    Drag(origin, hit, local);
    return true;
}

void EnvelopeEditor::Drag(gui::Point origin, int index, gui::Point grab) {
    const Envelope* envelope = Shown();
    gui::WindowManager::DispatchScope scope(gui::windowManager);
    // Keeping the grab offset stops the point from jumping to the cursor when the drag starts.
    int offsetX = grab.x - PointX(envelope->points[index].x);
    int offsetY = grab.y - PointY(envelope->points[index].y);
    Paint(origin, {});
    bool moved = false;
    // The loop runs until the left button is released or ModalIdle returns false.
    for (;;) {
        gui::RefreshWindows();
        gui::MouseSnapshot snapshot = gui::ReadMouseSnapshot();
        if (!(snapshot.buttons & gui::ButtonLeft)) break;
        int x = snapshot.x - origin.x - offsetX - 2;
        int value = ValueAt(snapshot.y - origin.y - offsetY);
        // MoveEnvelopePoint may not move the point where it was asked to, so only a real change of
        // position repaints and counts as a move.
        EnvelopePoint before = envelope->points[index];
        MoveEnvelopePoint(*envelope, index, x, value, kind);
        if (envelope->points[index].x != before.x || envelope->points[index].y != before.y) {
            moved = true;
            Paint(origin, {});
        }
        if (!gui::ModalIdle()) break;
    }
    // Changed runs once after the drag instead of once per step.
    if (moved) Changed();
    Paint(origin, {});
}

void EnvelopeEditor::Changed() {
    const Envelope* envelope = Shown();
    if (!envelope) return;
    // The rebuild uses the editor's shownInstrument. EnvelopeChanged then re-reads the editor's
    // values and marks a repaint.
    RebuildEnvelope(editor->shownInstrument, *envelope);
    editor->EnvelopeChanged();
}
