// The settings the order list, the instrument list and the scopes read,
// each through one function, and the counters through which other code
// makes the two lists redraw fully. Until the configuration holds these
// settings, the functions answer with their defaults.
#pragma once

#include <cstdint>

// Rows of a pattern the order list creates: 1..999; anything else is 64.
int NewPatternRows();
// 0 "Dots", 1 "Lines", 2 "Surfaces"; anything else counts as "Dots".
// The setting starts as "Lines".
constexpr int kDefaultScopesStyle = 1;
int ScopesStyle();
void SetScopesStyle(int style);
// 0 names notes "C-", "C#"...; 1 names them "do", "d#"...
int NoteNameStyle();

// Setting the stored value (the configuration does, later); NewPatternRows
// still answers 64 for a value outside 1..999.
void SetNewPatternRowsSetting(int rows);

// The song generation each list last showed; incrementing one forces that
// list to redraw everything at its next update.
extern uint32_t orderListShown;
extern uint32_t instrumentListShown;
// Changes whenever instruments are added, removed, cleared or moved, so
// that an open instrument or sample editor rebuilds from the new records.
extern uint32_t instrumentLayoutGeneration;
