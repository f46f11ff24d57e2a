// The instrument list's "Add", "Sub" and "Clear", through the song's door:
// every voice that may read an instrument that moves or goes ends first;
// the current instrument keeps pointing at the same instrument (or at
// none). Each marks the song modified and changes
// instrumentLayoutGeneration when it changed the song. On the current
// song each leaves an undo step in the instrument list's scope: what "Sub"
// and "Clear" remove comes back whole, samples included.
#pragma once

#include <cstdint>

struct Song;
struct Instrument;

constexpr int kMaxInstruments = 255;
// The instrument list's layout number, the scope of its undo steps.
constexpr int kInstrumentListScope = 4;

// Samples or MIDI output: what the instrument list draws in the bright pen
// and what the optimizer's "Rearrange list" keeps first.
bool InstrumentInUse(const Instrument& instrument);

bool AddInstrument(const Song& song);     // nothing at 255 instruments
bool SubInstrument(const Song& song);     // removes the last one; nothing without instruments
bool ClearInstrument(const Song& song, int number);  // 1-based; nothing outside 1..count

// Ends every voice that may read any instrument of the song's array: the
// array is about to move. Call with the interrupt lock held.
void EndVoicesOfEveryInstrument(const Song& song);
// After instruments changed through the door: the lists and editors
// rebuild.
void NoteInstrumentsChanged();

// The song generation the instrument list last showed; incrementing it
// forces the list to redraw everything at its next update.
extern uint32_t instrumentListShown;
// Changes whenever instruments are added, removed, cleared or moved, so
// that an open instrument or sample editor rebuilds from the new records.
extern uint32_t instrumentLayoutGeneration;
