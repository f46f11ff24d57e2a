// Puts a new instrument in the place of one a voice may be playing.
#pragma once

struct Song;
struct Instrument;

// Exchanges instrument `number` (1-based) of the song with `fresh` through
// the door: the voices that may read the old one end first. The replaced
// instrument becomes an undo step of `scope`; with scope 0 it is released.
// `fresh` is left empty. False (nothing changed, `fresh` released) when the
// song has no such instrument.
bool SwapInInstrument(Song& song, int number, Instrument& fresh, int scope);
