#include "edit/instrument_list_edits.h"

#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/instrument_swap.h"
#include "edit/song_door.h"
#include "player/sequencer.h"
#include "song/song.h"

uint32_t instrumentListShown = 0;
uint32_t instrumentLayoutGeneration = 0;

namespace {

// Steps name instruments of the current song: edits of another song (a
// song being built) keep none.
int ScopeFor(const Song& song) { return door::IsLiveSong(song) ? kInstrumentListScope : 0; }

}  // namespace

bool InstrumentInUse(const Instrument& instrument) {
    return instrument.sampleCount != 0 || instrument.midiEnabled != 0;
}

void EndVoicesOfEveryInstrument(const Song& song) {
    for (int i = 0; i < song.instrumentCount; ++i) StopInstrument(&song.instruments[i]);
}

void NoteInstrumentsChanged() {
    ++instrumentListShown;
    ++instrumentLayoutGeneration;
}

bool AddInstrument(Song& song) {
    if (song.instrumentCount >= kMaxInstruments) return false;
    Instrument record;
    InitInstrument(record);
    if (!door::AppendInstrument(song, record)) {
        ReleaseInstrument(record);
        return false;
    }
    if (int scope = ScopeFor(song)) editHistory.Push(scope, InstrumentListStep(nullptr));
    NoteInstrumentsChanged();
    return true;
}

bool SubInstrument(Song& song) {
    if (song.instrumentCount == 0) return false;
    const bool removesCurrent = currentInstrument == song.instrumentCount;
    Instrument record;
    if (!door::TakeLastInstrument(song, record)) return false;
    if (removesCurrent) currentInstrument = 0;
    // The instrument keeps its samples in the step: "Sub" can be taken back.
    if (int scope = ScopeFor(song)) editHistory.Push(scope, InstrumentListStep(&record));
    else ReleaseInstrument(record);
    NoteInstrumentsChanged();
    return true;
}

bool ClearInstrument(Song& song, int number) {
    if (number < 1 || number > song.instrumentCount) return false;
    Instrument fresh;
    InitInstrument(fresh);
    SwapInInstrument(song, number, fresh, ScopeFor(song));
    NoteInstrumentsChanged();
    return true;
}
