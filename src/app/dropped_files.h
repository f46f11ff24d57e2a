// Files dropped on the tracker's window: a module replaces the song (after
// the unsaved-changes question), an instrument or sample file goes into
// the current instrument (one is added when the song has none).
#pragma once

#include <string>

// What a dropped file is taken for, by its extension; anything else is
// tried as a module, whose loader looks at the contents.
enum class DroppedKind { Module, Instrument, Sample };
DroppedKind DroppedKindOf(const std::string& path);

// Opens one dropped file as the user's own command would, with the same
// error boxes. Returns true when it loaded.
bool OpenDroppedFile(const std::string& path);

// Opens every file dropped since the last call (the main loop's turn).
void OpenDroppedFiles();
