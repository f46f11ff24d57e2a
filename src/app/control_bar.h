// The control bar: the window along the top of the screen with the title
// row, the transport, the global volume, the track, octave and instrument
// counters, the file buttons, the quit box and the status panel. It has no
// frame of its own and is the zone manager of its widgets.
#pragma once

#include <cstdint>
#include <string>

#include "app/status_panel.h"
#include "gui/button.h"
#include "gui/counter.h"
#include "gui/event_zone.h"
#include "gui/lift.h"
#include "gui/menu.h"
#include "gui/switch_button.h"
#include "gui/text_field.h"
#include "gui/window.h"

class ControlBar;

// The bar opened at start-up; null before and after.
extern ControlBar* controlBar;

// The global volume the lift edits (0-64); the player follows it.
extern int globalVolume;

constexpr gui::Rect kControlBarRect = {0, 0, 639, 74};

// Switches the Play and Pause buttons off (playback was stopped elsewhere).
// Nothing when there is no control bar.
void SwitchTransportOff();

// Transport operations on the player, as the buttons perform them.
// Play while already playing restarts the current position at row 0;
// resuming continues where playback stopped.
bool SongHasPositions();
void RestartCurrentPosition();
void StepPosition(int delta);
// Releases every track's note.
void ReleaseEveryTrack();

class PlayButton : public gui::SwitchButton {
public:
    using gui::SwitchButton::SwitchButton;
    bool CanSwitch(bool newState) override;
    void PaintLabel(gui::Point origin) override;
};

class PauseButton : public gui::SwitchButton {
public:
    using gui::SwitchButton::SwitchButton;
    bool CanSwitch(bool newState) override;
    void PaintLabel(gui::Point origin) override;
};

class StopButton : public gui::Button {
public:
    using gui::Button::Button;
    void OnClick(uint32_t buttonsAndEvents) override;
    void PaintContents(gui::Point origin, bool pressed) override;
};

class RewindButton : public gui::RepetitiveButton {
public:
    using gui::RepetitiveButton::RepetitiveButton;
    void OnClick(uint32_t buttonsAndEvents) override { StepPosition(-1); }
    void PaintContents(gui::Point origin, bool pressed) override;
};

class ForwardButton : public gui::RepetitiveButton {
public:
    using gui::RepetitiveButton::RepetitiveButton;
    void OnClick(uint32_t buttonsAndEvents) override { StepPosition(1); }
    void PaintContents(gui::Point origin, bool pressed) override;
};

class RepButton : public gui::TextSwitchButton {
public:
    explicit RepButton(gui::Rect rect) : gui::TextSwitchButton(rect, "Rep") {}
    bool CanSwitch(bool newState) override;
};

class GlobalVolumeLift : public gui::HorizontalLift {
public:
    explicit GlobalVolumeLift(gui::Rect rect);
    void Changed() override;
};

// The counters take the wheel, and a click on the number lets the user
// type one (the musical keyboard keeps quiet meanwhile).
class NumTrackCounter : public gui::QuietTextFieldCounter {
public:
    explicit NumTrackCounter(gui::Rect rect);
    void Changed() override;
    int shown = 4;
};

class OctaveCounter : public gui::QuietTextFieldCounter {
public:
    explicit OctaveCounter(gui::Rect rect);
};

class InstrumentCounter : public gui::QuietTextFieldCounter {
public:
    explicit InstrumentCounter(gui::Rect rect);
};

// The current instrument's name, typed in place (each change goes to the
// song at once); a right press, or a left one without a current
// instrument, lists the instruments to choose from.
class InstrNameField2 : public gui::QuietTextField {
public:
    explicit InstrNameField2(gui::Rect rect);
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    bool OnKey(uint32_t key) override;
    std::string ShownText() const override { return CurrentName(); }
    // The current instrument's name ("" without one).
    std::string CurrentName() const;
    // Shows the current name unless it is being typed.
    void Follow();
};

class LibraryButton : public gui::TextButton {
public:
    explicit LibraryButton(gui::Rect rect) : gui::TextButton(rect, "Library") {}
    // Opens the instrument library, or brings it to the top.
    void Action() override;
};

// The quit box at the end of the title row.
class MainCloseButton : public gui::Button {
public:
    using gui::Button::Button;
    void Action() override;
    void PaintContents(gui::Point origin, bool pressed) override;
};

// "New": a drop-down of "Module", "Song" and "Instruments".
class NewMenu : public gui::PullDownMenu {
public:
    explicit NewMenu(gui::Rect rect);

protected:
    void Chose(gui::MenuItem* item) override;

private:
    // The face's text; not an entry of the menu.
    gui::MenuItem label_{"New"};
};

class ControlBar : public gui::Window, public gui::EventZoneManager {
public:
    ControlBar(gui::Rect rect = kControlBarRect);
    ~ControlBar() override;

    void Activate(bool active) override;
    bool IsDirty() override { return true; }
    // Redraws what changed: status fields, counters, the title.
    void Update() override;
    // Keys go to a number being typed; the bar takes no other key.
    bool Key(uint32_t key) override;
    bool Mouse(gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    // The wheel turns the counter under the pointer.
    bool Wheel(gui::Point local, int notches, uint8_t modifiers, gui::Point origin) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    void SetEventMask(uint16_t mask) override { eventMask = mask; }
    uint16_t GetEventMask() override { return eventMask; }

    // The global play keys: each switch gets its new state stored and its
    // CanSwitch called with it, then is redrawn.
    void PlayKey();            // Rep off, then Play on
    void PlayPatternKey();     // Rep on, then Play on
    void PlayFromCursorKey();  // Pause on, then Play on
    // Switches Play on and lets it act, as a press would (playback starts
    // at once).
    void StartPlaying();
    // Switches Play and Pause off and redraws them.
    void TransportOff();

    // "Song name" text of the title row; what the last undo or redo did
    // (or why it was refused), from its key until the song changes again.
    std::string TitleText() const;

    PlayButton* play = nullptr;
    PauseButton* pause = nullptr;
    StopButton* stop = nullptr;
    RewindButton* rewind = nullptr;
    ForwardButton* forward = nullptr;
    RepButton* rep = nullptr;
    GlobalVolumeLift* volume = nullptr;
    NumTrackCounter* tracks = nullptr;
    OctaveCounter* octave = nullptr;
    InstrumentCounter* instrument = nullptr;
    InstrNameField2* instrumentName = nullptr;
    gui::TextFunctionButton* load = nullptr;
    gui::TextFunctionButton* save = nullptr;
    NewMenu* newMenu = nullptr;
    LibraryButton* library = nullptr;
    MainCloseButton* quitBox = nullptr;
    StatusPanel status;
    bool active = false;

private:
    // Stores a switch's state and lets it act, with the drawing set up for
    // the bar.
    void SetSwitch(gui::SwitchButton* button, bool on);
    void PaintTitle(gui::Point origin);
    // Runs `draw` with the drawing clipped to the bar's visible parts.
    template <typename Draw>
    void DrawOnBar(Draw draw);

    // Takes up a new message of the edit history.
    void FollowHistoryMessage();

    std::string shownTitle_;
    std::string shownHostTitle_;
    std::string historyMessage_;
    uint32_t historyMessageCount_ = 0;
    uint32_t historyMessageGeneration_ = 0;
    uint32_t shownGeneration_ = 0;
    int shownOctave_ = -1;
    int shownInstrument_ = -1;
    bool shownRecording_ = false;
};

// The window title of the host: the song name and a mark while it has
// unsaved changes.
std::string HostWindowTitle();
