/*
 * Forwards the editors' load and save requests to the SoundFileCommands function table, whose
 * entries stay null until filled. It also builds the instrument editor's row of four buttons. Each
 * button's action calls a request with the instrument number and sample index read at the moment
 * of the press.
 */
#include "editors/sound_file_buttons.h"

#include "gui/draw.h"
#include "gui/font.h"
#include "gui/widget_art.h"

SoundFileCommands soundFileCommands;

void RequestLoadInstrument(int number) {
    // Each request checks its pointer, so a press does nothing while the table is unfilled; the
    // function's bool result is dropped.
    if (soundFileCommands.loadInstrument) soundFileCommands.loadInstrument(number);
}

void RequestSaveInstrument(int number) {
    if (soundFileCommands.saveInstrument) soundFileCommands.saveInstrument(number);
}

void RequestLoadSample(int number, int sampleIndex) {
    if (soundFileCommands.loadSample) soundFileCommands.loadSample(number, sampleIndex);
}

void RequestSaveSample(int number, int sampleIndex) {
    if (soundFileCommands.saveSample) soundFileCommands.saveSample(number, sampleIndex);
}

void SoundFileButton::Action() {
    if (act) act();
}

// Buttons that are not small keep the base label drawing. Small ones draw through
// DrawSmallButtonLabel, with pen colour 10 when disabled.
void SoundFileButton::PaintContents(gui::Point origin, bool pressed) {
    if (!small) {
        gui::TextButton::PaintContents(origin, pressed);
        return;
    }
    gui::DrawSmallButtonLabel(gui::ContextAt(origin, face, Disabled() ? 10 : 0), rect, label, pressed);
}

void AddInstrumentFileButtons(gui::Rect row, const std::function<void(gui::EventZone*)>& add,
                              std::function<int()> number, std::function<int()> sampleIndex) {
    constexpr int kGap = 4, kButtons = 4;
    // The width left after the three 4-pixel gaps is split in four. A row 101 wide gives buttons
    // 22 wide, leaving one spare pixel at the right.
    const int width = (row.x2 - row.x1 + 1 - (kButtons - 1) * kGap) / kButtons;
    auto rectAt = [&](int i) {
        const int x1 = row.x1 + i * (width + kGap);
        return gui::Rect(x1, row.y1, x1 + width - 1, row.y2);
    };
    // The lambdas copy the getters by value, so they outlive this call's parameters.
    add(new SoundFileButton(rectAt(0), "Load instr...", [number] { RequestLoadInstrument(number()); }, true));
    add(new SoundFileButton(rectAt(1), "Save instr...", [number] { RequestSaveInstrument(number()); }, true));
    add(new SoundFileButton(rectAt(2), "Load sample...",
                            [number, sampleIndex] { RequestLoadSample(number(), sampleIndex()); }, true));
    add(new SoundFileButton(rectAt(3), "Save sample...",
                            [number, sampleIndex] { RequestSaveSample(number(), sampleIndex()); }, true));
}
