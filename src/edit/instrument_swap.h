// Puts a new instrument in the place of one a voice may be playing.
#pragma once

struct Song;
struct Instrument;
struct UndoScope;

// Exchanges instrument `number` (1-based) of the song with `fresh` through
// the door: the voices that may read the old one end first. On the live
// song with a scope, the replaced instrument becomes an undo entry of
// that scope named `what` (or a step of the action open around it);
// otherwise it is released. `fresh` is left empty. False (nothing changed,
// `fresh` released) when the song has no such instrument.
bool SwapInInstrument(const Song& song, int number, Instrument& fresh, const UndoScope* scope, const char* what);
