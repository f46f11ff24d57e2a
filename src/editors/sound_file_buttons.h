// The "Load..." and "Save..." buttons of the instrument and sample editors,
// which open the instrument and sample file dialog of the settings
// (settings/sound_file_dialog.h) through SoundFileCommands.
#pragma once

#include <functional>
#include <string>

#include "gui/button.h"

// What the buttons ask for, acting on the current song: instrument
// `number` is 1-based, `sampleIndex` 0-based. The application fills the
// table with the file dialog's functions at start-up
// (ConnectSettingsHooks, app/settings_hooks.h); until then the buttons do
// nothing.
struct SoundFileCommands {
    bool (*loadInstrument)(int number) = nullptr;
    bool (*saveInstrument)(int number) = nullptr;
    bool (*loadSample)(int number, int sampleIndex) = nullptr;
    bool (*saveSample)(int number, int sampleIndex) = nullptr;
};
extern SoundFileCommands soundFileCommands;

// The calls through the table.
void RequestLoadInstrument(int number);
void RequestSaveInstrument(int number);
void RequestLoadSample(int number, int sampleIndex);
void RequestSaveSample(int number, int sampleIndex);

class SoundFileButton : public gui::TextButton {
public:
    // `small`: the label in the 8 x 8 font, for the instrument editor's
    // 12-pixel rows.
    SoundFileButton(gui::Rect rect, std::string label, std::function<void()> act, bool small = false)
        : gui::TextButton(rect, std::move(label)), act(std::move(act)), small(small) {}
    void Action() override;
    void PaintContents(gui::Point origin, bool pressed) override;
    std::function<void()> act;
    bool small;
};

// The instrument editor's row: instrument `number()` and its sample
// `sampleIndex()` (both asked when pressed). Adds four buttons side by side
// in `row` (x1..x2 shared out, y1..y2 their height) through `add`.
void AddInstrumentFileButtons(gui::Rect row, const std::function<void(gui::EventZone*)>& add,
                              std::function<int()> number, std::function<int()> sampleIndex);
