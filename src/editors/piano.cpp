/*
 * Draws a six-octave keyboard with each note's sample number from the current instrument's sample
 * map, and handles two mouse gestures on it. A left drag picks a note range, highlighted while the
 * pointer moves and handed to MapNoteRange with the selected sample on release. A right drag plays
 * the note under the pointer, changing note as it moves. Each gesture polls the mouse in its own
 * loop until the button is released or ModalIdle returns false. rangeFirst and rangeLast are
 * shared between DragRange and painting, and -1 means no range.
 */
#include "editors/piano.h"

#include <algorithm>
#include <cstdio>

#include "edit/instrument_edits.h"
#include "editors/instrument_editor.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"
#include "midi/note_routing.h"
#include "song/song.h"

// Each octave is 70 pixels wide with seven 10-pixel white keys; above y 30 the black keys use
// 10-pixel slots shifted right by 5. For x 77, y 10 and firstOctave 3: octave 1, r 7, slot 0 gives
// C sharp, so 1 + 4 * 12 = 49.
int PianoNoteAt(int x, int y, int firstOctave) {
    static constexpr int kBlack[7] = {1, 3, -1, 6, 8, 10, -1};
    static constexpr int kWhite[7] = {0, 2, 4, 5, 7, 9, 11};
    // Clamping sends points left or right of the keyboard to its end keys.
    x = std::clamp(x, 0, 6 * 70 - 1);
    int octave = x / 70, r = x % 70;
    int semitone = kWhite[r / 10];
    // A -1 entry is a gap with no black key, where the white key stays.
    if (y < 30 && r >= 5 && (r - 5) / 10 < 7 && kBlack[(r - 5) / 10] >= 0) semitone = kBlack[(r - 5) / 10];
    return std::min(semitone + (firstOctave + octave) * 12, kNoteCount - 1);
}

namespace {

constexpr int kWhite[7] = {0, 2, 4, 5, 7, 9, 11};
// These offsets match the 5-pixel slots PianoNoteAt uses for hit testing.
constexpr int kBlackLeft[5] = {5, 15, 35, 45, 55};  // x of the black keys in an octave
constexpr int kBlackSemitone[5] = {1, 3, 6, 8, 10};
constexpr int kBlackHeight = 30;
constexpr uint8_t kRangeColour = 28;

// The sample number of a key, two digits stacked in the small font.
void DrawSampleNumber(const gui::DrawContext& dc, int x, int y, int number) {
    // Numbers below 10 are drawn once, 4 pixels lower; larger ones as tens above units, so 37
    // shows 3 over 7, and a hundreds digit is dropped.
    char text[4];
    if (number < 10) {
        std::snprintf(text, sizeof text, "%d", number);
        gui::DrawText(dc, x, y + 4, gui::Font8x8, text);
        return;
    }
    std::snprintf(text, sizeof text, "%d", number / 10 % 10);
    gui::DrawText(dc, x, y, gui::Font8x8, text);
    std::snprintf(text, sizeof text, "%d", number % 10);
    gui::DrawText(dc, x, y + 8, gui::Font8x8, text);
}

}  // namespace

Piano::Piano(int x, int y, InstrumentEditor* editor)
    : gui::EventZone(gui::Rect(x, y, x + kWidth - 1, y + kHeight - 1)), editor(editor) {
    // Only presses are delivered; the drags that follow are tracked inside the gesture loops.
    eventMask = gui::EventLeftPressed | gui::EventRightPressed;
}

void Piano::Paint(gui::Point origin, gui::Rect) {
    for (int octave = 0; octave < 6; ++octave) PaintOctave(origin, octave);
}

void Piano::PaintOctave(gui::Point origin, int octave) {
    const Instrument* instrument = editor->CurrentInstrumentRecord();
    int left = octave * kOctaveWidth;
    int base = (editor->firstOctave + octave) * 12;
    // min and max make the highlight work for a drag in either direction.
    auto inRange = [&](int note) {
        return rangeFirst >= 0 && note >= std::min(rangeFirst, rangeLast) && note <= std::max(rangeFirst, rangeLast);
    };
    gui::DrawContext dc = gui::ContextAt(origin, 7, 0);
    for (int key = 0; key < 7; ++key) {
        int note = base + kWhite[key];
        dc.fill = inRange(note) ? kRangeColour : 7;
        gui::FillRect(dc, gui::Rect(left + key * 10, 0, left + key * 10 + 9, kHeight - 1));
        dc.pen = 8;
        gui::DrawVLine(dc, left + key * 10 + 9, 0, kHeight - 1);
        // sampleMap is indexed only for notes below kNoteCount.
        if (instrument && note < kNoteCount) {
            dc.pen = 0;
            DrawSampleNumber(dc, left + key * 10 + 1, 32, instrument->sampleMap[note]);
        }
    }
    for (int key = 0; key < 5; ++key) {
        int note = base + kBlackSemitone[key];
        dc.fill = inRange(note) ? kRangeColour : 0;
        int x = left + kBlackLeft[key] + 1;
        gui::FillRect(dc, gui::Rect(x, 0, x + 7, kBlackHeight - 1));
        if (instrument && note < kNoteCount) {
            dc.pen = 7;
            DrawSampleNumber(dc, x, 6, instrument->sampleMap[note]);
        }
    }
    // The octave number at the top of its C key.
    char label[4];
    std::snprintf(label, sizeof label, "%d", editor->firstOctave + octave);
    dc.pen = 4;
    gui::DrawText(dc, left + 1, 0, gui::Font8x8, label);
}

bool Piano::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    uint16_t events = gui::EventsOf(buttonsAndEvents);
    // Without an instrument the click is taken but does nothing.
    if (!editor->CurrentInstrumentRecord()) return true;
    if (events & gui::EventLeftPressed) DragRange(origin, local);
    else if (events & gui::EventRightPressed) PlayFollowing(origin, local);
    return true;
}

void Piano::DragRange(gui::Point origin, gui::Point local) {
    // A range needs a selected sample to map onto.
    if (editor->selectedSample < 0) return;
    gui::WindowManager::DispatchScope scope(gui::windowManager);
    rangeFirst = rangeLast = PianoNoteAt(local.x, local.y, editor->firstOctave);
    // Painted at once, so the first key shows highlighted before the pointer moves.
    Paint(origin, {});
    for (;;) {
        gui::RefreshWindows();
        gui::MouseSnapshot snapshot = gui::ReadMouseSnapshot();
        if (!(snapshot.buttons & gui::ButtonLeft)) break;
        int note = PianoNoteAt(snapshot.x - origin.x, snapshot.y - origin.y, editor->firstOctave);
        // Repaints only when the pointer reaches another note.
        if (note != rangeLast) {
            rangeLast = note;
            Paint(origin, {});
        }
        if (!gui::ModalIdle()) break;
    }
    // The instrument is looked up again after the loop rather than kept from before it.
    if (const Instrument* instrument = editor->CurrentInstrumentRecord())
        MapNoteRange(*instrument, rangeFirst, rangeLast, editor->selectedSample);
    // Clearing the range and repainting removes the highlight.
    rangeFirst = rangeLast = -1;
    Paint(origin, {});
}

void Piano::PlayFollowing(gui::Point origin, gui::Point local) {
    gui::WindowManager::DispatchScope scope(gui::windowManager);
    int playing = PianoNoteAt(local.x, local.y, editor->firstOctave);
    GlobalNoteOn(playing, -1);
    for (;;) {
        gui::RefreshWindows();
        gui::MouseSnapshot snapshot = gui::ReadMouseSnapshot();
        if (!(snapshot.buttons & gui::ButtonRight)) break;
        int note = PianoNoteAt(snapshot.x - origin.x, snapshot.y - origin.y, editor->firstOctave);
        // The old note stops before the new one starts, so only one note sounds.
        if (note != playing) {
            GlobalNoteOff(playing);
            playing = note;
            GlobalNoteOn(playing, -1);
        }
        if (!gui::ModalIdle()) break;
    }
    // Stops the last note whether the loop ended on release or on ModalIdle.
    GlobalNoteOff(playing);
}
