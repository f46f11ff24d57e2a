/*
 * The module variables window edits the song's name, composer, frequency table flag, initial speed
 * and initial tempo through one widget per variable. Each widget compares its new value with the
 * song, builds a VariablesUndo before writing, then writes through ApplyVariables or
 * door::WriteName. Undo steps are SongVariablesEdit objects that swap a saved snapshot with the
 * live values, so one step serves both undo and redo. Consecutive changes by the same widget, with
 * the edit generation unchanged, join one undo entry tracked in lastRun. The window reloads its
 * fields when songGeneration moves or after an undo key.
 */
#include "editors/module_vars.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "edit/edit_history.h"
#include "edit/instrument_list_edits.h"
#include "edit/song_door.h"
#include "editors/list_settings.h"
#include "editors/optimizer.h"
#include "editors/undo_keys.h"
#include "gui/button.h"
#include "gui/dialog_box.h"
#include "gui/frame.h"
#include "gui/numeric_field.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"

using gui::Point;
using gui::Rect;

namespace {

constexpr int kFieldX = 104;

void OptimizeAction() { RunOptimizer(); }

// The song's variables as this window edits them.
struct SongVariables {
    char name[kNameSize] = {};
    char composer[kNameSize] = {};
    int32_t initialSpeed = 6;
    int32_t initialTempo = 125;
    int32_t flags = 0;
};

// Name and composer are copied as whole kNameSize arrays, terminator and tail bytes included.
SongVariables VariablesOf(const Song& song) {
    SongVariables v;
    std::copy_n(song.name, kNameSize, v.name);
    std::copy_n(song.composer, kNameSize, v.composer);
    v.initialSpeed = song.initialSpeed;
    v.initialTempo = song.initialTempo;
    v.flags = song.flags;
    return v;
}

// Speed and tempo are heard at once, as when they were typed; a new
// frequency table stops every track first.
void ApplyVariables(const Song& song, const SongVariables& v) {
    // The flags are written only by SetFrequencyTable; the in-place change below never touches
    // them.
    if (v.flags != song.flags) {
        for (int track = 0; track < kPlayerChannels; ++track) StopChannel(track);
        door::SetFrequencyTable(song, v.flags);
    }
    // Speed and tempo reach the player only when they differ from what the song held, so
    // reapplying equal values leaves playback alone.
    door::ChangeInPlace(song, SongVariablesKey(), [&](Song& writable) {
        std::copy_n(v.name, kNameSize, writable.name);
        std::copy_n(v.composer, kNameSize, writable.composer);
        if (writable.initialSpeed != v.initialSpeed) playState.speed = v.initialSpeed;
        writable.initialSpeed = v.initialSpeed;
        if (writable.initialTempo != v.initialTempo) SetPlayTempo(static_cast<uint8_t>(v.initialTempo));
        writable.initialTempo = v.initialTempo;
    });
}

class SongVariablesEdit : public EditStep {
public:
    explicit SongVariablesEdit(const SongVariables& before) : other_(before) {}
    // Swaps the snapshot with the live values. Example: with a saved speed of 6 and the song at 8,
    // undo sets 6 and keeps 8; the next call sets 8 again and keeps 6.
    bool Exchange() override {
        const Song& song = door::ReadSong();
        const SongVariables live = VariablesOf(song);
        ApplyVariables(song, other_);
        other_ = live;
        return true;
    }
    // The snapshot is held by value, so the step's own size is its whole cost.
    size_t Bytes() const override { return sizeof *this; }

private:
    SongVariables other_;
};

// Keys typed into one field, or clicks on one counter, with nothing else
// changing the song in between: one step.
struct ChangeRun {
    // Compared only by address, to recognise the widget that made the previous change.
    const void* field = nullptr;
    // The edit generation recorded at the end of that change; a different value at the next change
    // breaks the run.
    uint32_t generation = 0;
};
ChangeRun lastRun;

const UndoScope kVariablesScope{kModuleVarsScope, SongVariablesKey()};

// Made before a change of `field` (any address naming it): opens the
// change's undo action, or joins the run's entry.
class VariablesUndo {
public:
    // With no song nothing is opened, but the destructor still records the run.
    VariablesUndo(const void* field, const char* what) : field_(field) {
        const Song* song = door::SongForReading();
        if (!song) return;
        open_ = true;
        // The change joins only if it comes from the same widget, the generation has not moved,
        // and this scope can still undo; the run's first snapshot then already holds the values
        // from before the run.
        const bool joins = lastRun.field == field && lastRun.generation == door::editGeneration &&
                           editHistory.CanUndo(kVariablesScope);
        if (joins) {
            editHistory.BeginJoining(kVariablesScope);
            return;
        }
        editHistory.Begin(kVariablesScope, what);
        // The snapshot is taken here, before the caller writes, which is why the object must be
        // built ahead of the change.
        editHistory.Push(std::make_unique<SongVariablesEdit>(VariablesOf(*song)));
    }
    ~VariablesUndo() {
        if (open_) editHistory.End();
        // The generation is recorded as it stands after the change, so the next change by the same
        // widget compares against it.
        lastRun = {field_, door::editGeneration};
    }
    VariablesUndo(const VariablesUndo&) = delete;
    VariablesUndo& operator=(const VariablesUndo&) = delete;

private:
    const void* field_;
    bool open_ = false;
};

}  // namespace

// A text field on one of the song's name fields (name or composer).
class SongTextField : public gui::QuietTextField {
public:
    using Field = char (Song::*)[kNameSize];
    SongTextField(Rect rect, Field field)
        : gui::QuietTextField(rect, "", kNameSize - 1, 0, gui::Font8x16, gui::TextProportional), field(field) {}
    // The base field handles the key first; an undo action is opened and the name written only
    // when the key was taken and the text now differs from the song's field.
    bool OnKey(uint32_t key) override {
        const bool taken = gui::QuietTextField::OnKey(key);
        const Song* song = door::SongForReading();
        if (taken && song && text != (song->*field)) {
            VariablesUndo undo(this, "song name");
            door::WriteName(door::ReadSong().*field, kNameSize, text);
        }
        return taken;
    }
    void Show() {
        if (const Song* song = door::SongForReading()) SetText(song->*field);
    }
    Field field;
};

class SpeedCounter : public gui::QuietTextFieldCounter {
public:
    // Limited to 1..99 and shown with two digits.
    explicit SpeedCounter(Rect rect, int* value) : gui::QuietTextFieldCounter(rect, value, 1, 99, "%02i") {}
    void Changed() override {
        const Song& song = door::ReadSong();
        // An unchanged value returns early, so no empty undo step is made.
        if (song.initialSpeed == GetValue()) return;
        VariablesUndo undo(this, "initial speed");
        SongVariables wanted = VariablesOf(song);
        wanted.initialSpeed = GetValue();  // heard from the next row
        ApplyVariables(song, wanted);
    }
};

class TempoCounter : public gui::QuietTextFieldCounter {
public:
    explicit TempoCounter(Rect rect, int* value) : gui::QuietTextFieldCounter(rect, value, 20, 255, "%03i") {}
    void Changed() override {
        const Song& song = door::ReadSong();
        if (song.initialTempo == GetValue()) return;
        VariablesUndo undo(this, "initial tempo");
        SongVariables wanted = VariablesOf(song);
        wanted.initialTempo = GetValue();
        ApplyVariables(song, wanted);
    }
};

// "Periodic" (0) and "Linear" (1): every track stops, then the table changes.
class FrequencyTableFrame : public gui::RadioButtonFrame {
public:
    FrequencyTableFrame(Rect rect, int* variable) : gui::RadioButtonFrame(rect, "Frequency table", variable) {}
    bool CanSelect(int value) override {
        const Song& song = door::ReadSong();
        // Value 1 sets SongLinearFrequencies and 0 clears it; the other flag bits are kept.
        const int flags = value ? (song.flags | SongLinearFrequencies) : (song.flags & ~SongLinearFrequencies);
        // Reselecting the current table returns true without stopping tracks or opening an undo
        // action.
        if (flags == song.flags) return true;
        VariablesUndo undo(this, "frequency table");
        SongVariables wanted = VariablesOf(song);
        wanted.flags = flags;
        ApplyVariables(song, wanted);
        return true;
    }
};

ModuleVars::ModuleVars(Rect rect, Rect* savedRect, int entryNumber)
    : gui::SavedRealWindow(rect, "Module vars", savedRect, gui::StyleCloseButton), menuControl_(entryNumber) {
    layoutNumber = kModuleVarsScope;
    // The last client column: the name fields stretch to it and both counters are right-aligned
    // against it.
    const int right = ClientWidth() - 1;
    Add(new gui::Text(4, 2, "Song name"));
    songName = new SongTextField(Rect(kFieldX, 2, right, 17), &Song::name);
    Add(songName);
    Add(new gui::Text(4, 22, "Composer"));
    composer = new SongTextField(Rect(kFieldX, 22, right, 37), &Song::composer);
    Add(composer);
    frequencyFrame = new FrequencyTableFrame(Rect(0, 44, 150, 104), &frequencyTable);
    Add(frequencyFrame);
    Add(new gui::TextRadioButton(12, 62, "Periodic", frequencyFrame, 0));
    Add(new gui::TextRadioButton(12, 82, "Linear", frequencyFrame, 1));
    Add(new gui::Text(164, 50, "Initial speed"));
    speedCounter = new SpeedCounter(Rect(right - 23, 50, right, 65), &speed);
    gui::AddNumericField(*this, speedCounter);
    Add(new gui::Text(164, 72, "Initial tempo"));
    tempoCounter = new TempoCounter(Rect(right - 31, 72, right, 87), &tempo);
    gui::AddNumericField(*this, tempoCounter);
    Add(new gui::TextFunctionButton(Rect(164, 94, right, 111), "Optimize...", OptimizeAction));
    // Starting at the current generation keeps the first Update from reloading what this
    // constructor just bound.
    shownGeneration_ = songGeneration;
    if (const Song* song = door::SongForReading()) {
        speed = song->initialSpeed;
        tempo = song->initialTempo;
        frequencyTable = song->flags & SongLinearFrequencies ? 1 : 0;
        songName->text = song->name;
        composer->text = song->composer;
    }
}

// Bind leaves the text fields alone; callers that want them reloaded assign their text first.
void ModuleVars::Bind() {
    const Song* song = door::SongForReading();
    if (!song) return;
    speed = song->initialSpeed;
    tempo = song->initialTempo;
    frequencyTable = song->flags & SongLinearFrequencies ? 1 : 0;
    PaintAll();
}

bool ModuleVars::Key(uint32_t key) {
    // While any field is being edited the key goes to the base window handling instead of undo.
    if (!songName->Editing() && !composer->Editing() && !speedCounter->Editing() && !tempoCounter->Editing() &&
        HandleUndoKey(key, kVariablesScope)) {
        if (const Song* song = door::SongForReading()) {
            songName->text = song->name;
            composer->text = song->composer;
        }
        Bind();
        // An undo here may take back the optimizer's entry, which shares this scope, so both lists
        // are made to redraw fully.
        ++orderListShown;
        ++instrumentListShown;
        return true;
    }
    return gui::SavedRealWindow::Key(key);
}

void ModuleVars::Update() {
    // Reloads only when songGeneration has moved since the last reload.
    if (shownGeneration_ == songGeneration) return;
    shownGeneration_ = songGeneration;
    const Song* song = door::SongForReading();
    if (!song) return;
    songName->text = song->name;
    composer->text = song->composer;
    Bind();
}

bool RunOptimizer() {
    if (!door::SongForReading()) return false;
    auto* dialog = new gui::DialogBox("Optimizer");
    dialog->Add(new gui::Frame(Rect(2, 2, 149, 56), "Patterns"));
    // The tick boxes write straight into optimizerOptions, so the choices carry over to the next
    // run.
    dialog->Add(new gui::TextTickBox(12, 16, "Clear unused", &optimizerOptions.clearUnusedPatterns));
    dialog->Add(new gui::TextTickBox(12, 34, "Rearrange list", &optimizerOptions.rearrangePatterns));
    dialog->Add(new gui::Frame(Rect(2, 62, 149, 116), "Instruments"));
    dialog->Add(new gui::TextTickBox(12, 76, "Clear unused", &optimizerOptions.clearUnusedInstruments));
    dialog->Add(new gui::TextTickBox(12, 94, "Rearrange list", &optimizerOptions.rearrangeInstruments));
    dialog->Add(new gui::OKButton(Rect(2, 126, 72, 145), dialog));
    dialog->Add(new gui::CancelButton(Rect(80, 126, 149, 145), dialog));
    // Any answer from Run other than 1 leaves the song untouched and returns false.
    if (dialog->Run(152, 148) != 1) return false;
    const bool changed = ApplyOptimizer(door::ReadSong(), optimizerOptions);
    SetPosition(GetPosition());
    // The result is ApplyOptimizer's, so confirming with nothing to change answers false.
    return changed;
}
