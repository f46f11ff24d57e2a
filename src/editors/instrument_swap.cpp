/*
 * Replaces an instrument in place under the interrupt lock and releases the old record only after
 * the lock is let go.
 */
#include "editors/instrument_swap.h"

#include "platform/interrupt_lock.h"
#include "player/sequencer.h"
#include "song/song.h"

void SwapInInstrument(Instrument& live, const Instrument& fresh) {
    Instrument old;
    {
        platform::InterruptGuard guard;
        StopInstrument(&live);
        old = live;
        live = fresh;
    }
    ReleaseInstrument(old);
}
