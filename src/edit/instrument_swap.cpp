#include "edit/instrument_swap.h"

#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/song_door.h"
#include "song/song.h"

bool SwapInInstrument(Song& song, int number, Instrument& fresh, int scope) {
    if (number < 1 || number > song.instrumentCount) {
        ReleaseInstrument(fresh);
        return false;
    }
    door::ExchangeInstrumentRecord(song, number, fresh);
    // `fresh` now holds the instrument that was replaced.
    if (scope != 0) {
        editHistory.Push(scope, InstrumentStep(number, fresh));
    } else {
        ReleaseInstrument(fresh);
        fresh = Instrument{};
    }
    return true;
}
