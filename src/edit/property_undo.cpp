#include "edit/property_undo.h"

#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/song_door.h"
#include "song/song.h"

namespace {

// The run the last step belongs to, and the edit generation its last change
// left: a change in between (anywhere, undo included) ends the run.
PropertyUndo::Run lastRun;
uint32_t lastRunGeneration = 0;
bool lastRunOpen = false;

}  // namespace

int InstrumentNumberOf(const Instrument& instrument) {
    const Song* shown = door::SongForReading();
    if (!shown) return 0;
    const Song& song = *shown;
    if (!song.instruments || &instrument < song.instruments || &instrument >= song.instruments + song.instrumentCount)
        return 0;
    return static_cast<int>(&instrument - song.instruments) + 1;
}

bool FindSongSample(const Sample& sample, int& number, int& index) {
    const Song* shown = door::SongForReading();
    if (!shown) return false;
    const Song& song = *shown;
    for (int i = 0; i < song.instrumentCount; ++i) {
        const Instrument& instrument = song.instruments[i];
        if (!instrument.samples || &sample < instrument.samples || &sample >= instrument.samples + instrument.sampleCount)
            continue;
        number = i + 1;
        index = static_cast<int>(&sample - instrument.samples);
        return true;
    }
    return false;
}

PropertyUndo::PropertyUndo(const Instrument& instrument, int field, int scope) {
    run_.scope = scope;
    run_.number = InstrumentNumberOf(instrument);
    if (run_.number == 0) return;
    Begin(field);
    if (!JoinsLastRun()) editHistory.Push(scope, InstrumentPropertiesStep(run_.number, instrument));
}

PropertyUndo::PropertyUndo(const Sample& sample, int field, int scope) {
    run_.scope = scope;
    run_.sample = true;
    if (!FindSongSample(sample, run_.number, run_.index)) return;
    Begin(field);
    if (!JoinsLastRun()) editHistory.Push(scope, SamplePropertiesStep(run_.number, run_.index, sample));
}

void PropertyUndo::Begin(int field) {
    run_.field = field;
    kept_ = true;
}

bool PropertyUndo::JoinsLastRun() const {
    return run_.field != kEveryChangeApart && lastRunOpen && lastRun == run_ &&
           lastRunGeneration == door::editGeneration && editHistory.CanUndo(run_.scope);
}

PropertyUndo::~PropertyUndo() {
    if (!kept_) return;
    lastRun = run_;
    lastRunGeneration = door::editGeneration;
    lastRunOpen = true;
}
