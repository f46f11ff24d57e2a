// Replacing or clearing the current song: "New" from the control bar, and a
// module loaded by name. Everything here first silences every track, so no
// tick can reach an instrument, sample or pattern while it is freed.
#pragma once

#include <string>

#include "settings/file_commands.h"  // currentSongPath, currentSongFormat

struct Song;

// Stops the song when it plays and silences every track at once (the
// player's records forget their instruments and samples).
void SilenceEveryTrack();

// Makes `song` current in place of the old one, which is deleted: the
// player prepares it, songGeneration changes and songModified is cleared.
void ReplaceCurrentSong(Song* song);

// "New" entries. Each returns true when it changed something.
bool NewModule();       // an empty song in place of the current one
bool NewSong();         // no patterns and no order list; instruments kept
bool NewInstruments();  // every instrument deleted; nothing when there is none

// A path made absolute against the current directory, kept whole.
std::string AbsolutePath(const std::string& path);

// A new song: empty, with one empty instrument to take notes and samples.
Song* MakeNewSong();

// Makes the first instrument whose samples hold sound current (after a
// load); the first instrument when none does.
void SelectFirstSoundingInstrument();

// Loads a module by name, as the user's "Load" does: on failure the error
// box, and an empty song (or, after "Ignore", the partly loaded one).
// Returns true when it loaded.
bool LoadModuleByName(const std::string& path);

// Saves the current song under currentSongPath in currentSongFormat (or,
// without one, the format the extension names); false (after the error
// box) when there is no such file name or the write fails. The old file is
// kept whole when anything fails.
bool SaveCurrentSong();
