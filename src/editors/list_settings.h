// The settings the order list, the instrument list and the scopes read,
// each through one function, and the counter through which other code
// makes the order list redraw fully. Until the configuration holds these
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

// The song generation the order list last showed; incrementing it forces
// the list to redraw everything at its next update (the instrument list's
// is instrumentListShown, edit/instrument_list_edits.h).
extern uint32_t orderListShown;
