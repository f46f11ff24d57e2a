/*
 * Grows, shrinks and clears the song's instrument array. Add and Sub build the new array outside
 * the lock, stop every instrument's voices and swap the array in under the interrupt lock, and
 * free the old array only once the lock is let go. Clear hands its work to SwapInInstrument.
 */
#include "editors/instrument_list_edits.h"

#include <algorithm>
#include <new>

#include "editors/instrument_swap.h"
#include "editors/list_settings.h"
#include "platform/interrupt_lock.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"

bool InstrumentInUse(const Instrument& instrument) {
    return instrument.sampleCount != 0 || instrument.midiEnabled != 0;
}

void EndVoicesOfEveryInstrument(const Song& song) {
    for (int i = 0; i < song.instrumentCount; ++i) StopInstrument(&song.instruments[i]);
}

// Once the list window has set instrumentListShown to songGeneration, bumping it makes the two
// differ, so the next Update redraws every line.
void NoteInstrumentsChanged() {
    songModified = 1;
    ++instrumentListShown;
    ++instrumentLayoutGeneration;
}

// A failed allocation leaves the song as it was. Example: with 3 instruments a 4-slot array is
// made, slots 0..2 are copied, slot 3 is initialised and the count becomes 4.
bool AddInstrument(Song& song) {
    if (song.instrumentCount >= kMaxInstruments) return false;
    const int count = song.instrumentCount;
    auto* instruments = new (std::nothrow) Instrument[count + 1];
    if (!instruments) return false;
    std::copy_n(song.instruments, count, instruments);
    InitInstrument(instruments[count]);
    Instrument* old = song.instruments;
    {
        // Voices stop before the pointer changes, so no voice keeps reading the array that is
        // about to be deleted.
        platform::InterruptGuard guard;
        EndVoicesOfEveryInstrument(song);
        song.instruments = instruments;
        song.instrumentCount = static_cast<uint8_t>(count + 1);
    }
    delete[] old;  // the records moved: nothing of theirs is freed
    NoteInstrumentsChanged();
    return true;
}

bool SubInstrument(Song& song) {
    if (song.instrumentCount == 0) return false;
    const int count = song.instrumentCount - 1;
    Instrument* instruments = nullptr;
    if (count > 0) {
        instruments = new (std::nothrow) Instrument[count];
        if (!instruments) return false;
        std::copy_n(song.instruments, count, instruments);
    }
    Instrument* old = song.instruments;
    {
        platform::InterruptGuard guard;
        EndVoicesOfEveryInstrument(song);
        song.instruments = instruments;
        song.instrumentCount = static_cast<uint8_t>(count);
        // currentInstrument is 1-based: with 5 instruments count is 4, so a current of 5 (the
        // removed one) becomes 0, meaning none.
        if (currentInstrument == count + 1) currentInstrument = 0;
    }
    // Only the dropped last record is released, after the lock; the others were copied into the
    // new array.
    ReleaseInstrument(old[count]);
    delete[] old;
    Relayout();
    NoteInstrumentsChanged();
    return true;
}

bool ClearInstrument(Song& song, int number) {
    if (number < 1 || number > song.instrumentCount) return false;
    Instrument fresh;
    InitInstrument(fresh);
    SwapInInstrument(song.instruments[number - 1], fresh);
    Relayout();
    NoteInstrumentsChanged();
    return true;
}
