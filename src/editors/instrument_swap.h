// Puts a new instrument in the place of one a voice may be playing.
#pragma once

struct Instrument;

// Ends the voices of `live` and copies `fresh` over it under the interrupt
// lock, so that no voice reads the old samples, which are freed after the
// lock is let go. `live` owns what `fresh` held afterwards.
void SwapInInstrument(Instrument& live, const Instrument& fresh);
