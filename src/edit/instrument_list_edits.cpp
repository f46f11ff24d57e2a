/*
 * Carries out the instrument list's Add, Sub and Clear by handing records to the door. Add and Sub
 * grow or shrink the song's instrument array; on the live song they push one list step under an
 * EditAction named for the edit. Clear hands a freshly initialised record to SwapInInstrument.
 * Each edit that succeeds ends with NoteInstrumentsChanged, so the list and the editors rebuild.
 */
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

// Add and Sub open their actions in this scope, and Clear passes it to SwapInInstrument, so all
// three leave their steps in one history.
const UndoScope kListScope{kInstrumentListScope, InstrumentListKey()};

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

bool AddInstrument(const Song& song) {
    if (song.instrumentCount >= kMaxInstruments) return false;
    EditAction action(kListScope, "add instrument");
    Instrument record;
    InitInstrument(record);
    if (!door::AppendInstrument(song, record)) {
        // The door refused, for example because memory for the larger array was short; nothing
        // took the initialised record, so it is released here.
        ReleaseInstrument(record);
        return false;
    }
    // Steps name instruments of the current song: edits of another song (a
    // song being built) keep none.
    if (door::IsLiveSong(song)) editHistory.Push(InstrumentListStep(nullptr));
    NoteInstrumentsChanged();
    return true;
}

bool SubInstrument(const Song& song) {
    if (song.instrumentCount == 0) return false;
    // This is read before the door shrinks the count. With 5 instruments and the fifth current, it
    // is true: the door first moves currentInstrument to 4, and the next lines set it to 0.
    const bool removesCurrent = currentInstrument == song.instrumentCount;
    EditAction action(kListScope, "sub instrument");
    Instrument record;
    if (!door::TakeLastInstrument(song, record)) return false;
    if (removesCurrent) currentInstrument = 0;
    // The instrument keeps its samples in the step: "Sub" can be taken back.
    if (door::IsLiveSong(song)) editHistory.Push(InstrumentListStep(&record));
    else ReleaseInstrument(record);
    NoteInstrumentsChanged();
    return true;
}

bool ClearInstrument(const Song& song, int number) {
    if (number < 1 || number > song.instrumentCount) return false;
    Instrument fresh;
    InitInstrument(fresh);
    SwapInInstrument(song, number, fresh, &kListScope, "clear instrument");
    NoteInstrumentsChanged();
    return true;
}
