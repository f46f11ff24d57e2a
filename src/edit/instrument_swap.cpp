/*
 * Puts a replacement record in place of an existing instrument through the door. The displaced
 * record then either goes into an InstrumentStep of the open action or is released and reset.
 */
#include "edit/instrument_swap.h"

#include <optional>

#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/song_door.h"
#include "song/song.h"

bool SwapInInstrument(const Song& song, int number, Instrument& fresh, const UndoScope* scope, const char* what) {
    if (number < 1 || number > song.instrumentCount) {
        ReleaseInstrument(fresh);
        return false;
    }
    const bool kept = scope && door::IsLiveSong(song);
    // Optional, so an action is opened only when a step will be kept. It then stays open around
    // both the exchange and the push.
    std::optional<EditAction> action;
    if (kept) action.emplace(*scope, what);
    door::ExchangeInstrumentRecord(song, number, fresh);
    // `fresh` now holds the instrument that was replaced.
    if (kept) {
        editHistory.Push(InstrumentStep(number, fresh));
    } else {
        ReleaseInstrument(fresh);
        fresh = Instrument{};
    }
    return true;
}
