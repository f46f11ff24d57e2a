// The module variables window: the song's name and composer, its
// frequency table, initial speed and tempo (heard at once), and the
// optimizer. Every change marks the song modified and can be undone in the
// window (the optimizer's cleared instruments too).
#pragma once

#include <cstdint>

#include "gui/menu_control.h"
#include "gui/real_window.h"

class SongTextField;
class SpeedCounter;
class TempoCounter;
class FrequencyTableFrame;

class ModuleVars : public gui::SavedRealWindow {
public:
    ModuleVars(gui::Rect rect, gui::Rect* savedRect = nullptr, int entryNumber = -1);

    bool IsDirty() override { return true; }
    void Update() override;
    // The undo keys take back or make again the window's last edit.
    bool Key(uint32_t key) override;

    // Binds the fields to the current song and redraws them.
    void Bind();

    int speed = 6;
    int tempo = 125;
    int frequencyTable = 1;
    SongTextField* songName = nullptr;
    SongTextField* composer = nullptr;
    SpeedCounter* speedCounter = nullptr;
    TempoCounter* tempoCounter = nullptr;
    FrequencyTableFrame* frequencyFrame = nullptr;

private:
    uint32_t shownGeneration_ = 0;
    MenuControl menuControl_;
};

// The modal "Optimizer" dialog; "OK" runs the steps its options ask for on
// the current song and reloads the play position. True when it ran.
bool RunOptimizer();
