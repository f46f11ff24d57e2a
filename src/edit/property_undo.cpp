/*
 * Decides, for each PropertyUndo, whether its change starts a new undo entry holding the record's
 * properties or joins the previous entry. The constructor finds the record in the live song and
 * opens the history action. The destructor ends the action and stores the run and the edit
 * generation in file statics, which the next constructor compares against.
 */
#include "edit/property_undo.h"

#include "edit/edit_steps.h"
#include "edit/edit_versions.h"
#include "edit/song_door.h"
#include "song/song.h"

namespace {

// The run the last step belongs to, and the edit generation its last change
// left: a change in between (anywhere, undo included) ends the run.
PropertyUndo::Run lastRun;
uint32_t lastRunGeneration = 0;
bool lastRunOpen = false;

}  // namespace

int InstrumentNumberOf(const Instrument& instrument) { return door::NumberOfInstrument(instrument); }

bool FindSongSample(const Sample& sample, int& number, int& index) { return door::PlaceOfSample(sample, number, index); }

UndoScope InstrumentEditorScope(const Instrument& instrument) {
    return {kInstrumentEditorScope, InstrumentKey(InstrumentNumberOf(instrument))};
}

UndoScope InstrumentEditorScope(const Sample& sample) {
    int number = 0, index = 0;
    FindSongSample(sample, number, index);
    return {kInstrumentEditorScope, InstrumentKey(number)};
}

PropertyUndo::PropertyUndo(const Instrument& instrument, int field, std::string what)
    : PropertyUndo(instrument, field, std::move(what), InstrumentEditorScope(instrument)) {}

PropertyUndo::PropertyUndo(const Instrument& instrument, int field, std::string what, const UndoScope& scope) {
    run_.number = InstrumentNumberOf(instrument);
    // A record outside the song opens nothing, so the destructor leaves the history and the last
    // run untouched.
    if (run_.number == 0) return;
    Open(field, scope, std::move(what), InstrumentPropertiesStep(run_.number, instrument));
}

PropertyUndo::PropertyUndo(const Sample& sample, int field, std::string what)
    : PropertyUndo(sample, field, std::move(what), InstrumentEditorScope(sample)) {}

PropertyUndo::PropertyUndo(const Sample& sample, int field, std::string what, const UndoScope& scope) {
    // This is set before the lookup, so a sample's run never equals an instrument's run with the
    // same number.
    run_.sample = true;
    if (!FindSongSample(sample, run_.number, run_.index)) return;
    Open(field, scope, std::move(what), SamplePropertiesStep(run_.number, run_.index, sample));
}

void PropertyUndo::Open(int field, const UndoScope& scope, std::string what, std::unique_ptr<EditStep> step) {
    run_.field = field;
    run_.window = scope.window;
    run_.object = scope.object;
    open_ = true;
    // The step pushed at the start of the run already holds the properties from before the first
    // change, so `step` is dropped.
    if (JoinsLastRun()) {
        editHistory.BeginJoining(scope);
        return;
    }
    editHistory.Begin(scope, std::move(what));
    editHistory.Push(std::move(step));
}

bool PropertyUndo::JoinsLastRun() const {
    // An undo or any other edit advances editGeneration in between and so breaks the run.
    return run_.field != kEveryChangeApart && lastRunOpen && lastRun == run_ &&
           lastRunGeneration == door::editGeneration && editHistory.CanUndo({run_.window, run_.object});
}

PropertyUndo::~PropertyUndo() {
    if (!open_) return;
    editHistory.End();
    // This is stored after End, together with the generation the change itself produced.
    lastRun = run_;
    lastRunGeneration = door::editGeneration;
    lastRunOpen = true;
}
