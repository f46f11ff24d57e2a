// The instrument list's "Add", "Sub" and "Clear". Every voice that may read
// an instrument that moves or is freed is ended at once, under the
// interrupt lock, before the array is swapped or the instrument released;
// the current instrument keeps pointing at the same instrument (or at none).
// Each sets songModified and changes instrumentLayoutGeneration when it
// changed the song.
#pragma once

struct Song;
struct Instrument;

constexpr int kMaxInstruments = 255;

// Samples or MIDI output: what the instrument list draws in the bright pen
// and what the optimizer's "Rearrange list" keeps first.
bool InstrumentInUse(const Instrument& instrument);

bool AddInstrument(Song& song);     // nothing at 255 instruments
bool SubInstrument(Song& song);     // removes the last one; nothing without instruments
bool ClearInstrument(Song& song, int number);  // 1-based; nothing outside 1..count

// Ends every voice that may read any instrument of the song's array: the
// array is about to move. Call with the interrupt lock held.
void EndVoicesOfEveryInstrument(const Song& song);
// After instruments changed: the lists and editors rebuild.
void NoteInstrumentsChanged();
