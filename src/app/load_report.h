// How the command line takes what the module loader and writers report.
//
// A reader that fails part-way returns what it read; the tracker then asks
// whether to go on with it ("Ignore"). The headless modes decide the same
// way without asking: the error is always printed, naming the file, and a
// partial song is used only where that is safe and it has patterns to play.
#pragma once

#include <string>

#include "song/formats/conversion_losses.h"

struct Song;

enum class PartialSong {
    Refuse,             // any load error fails (saving it would drop data unnoticed)
    KeepWithPatterns,   // a song with patterns is kept, the error printed as a warning
};

// Loads the module at path. Returns the song, or null after printing
// "vexo: PATH: TEXT" on stderr. A song that loaded with an error is returned
// only under KeepWithPatterns and when it has pattern data, after printing
// "vexo: PATH: warning: TEXT (going on with what was read)". format as for
// LoadModule.
Song* LoadForCommandLine(const std::string& path, int* format, PartialSong partial);

// Saves the song in the format of path's extension. A failed save prints
// "vexo: PATH: TEXT" and removes what it wrote (a partial file would not
// load); a save that could not store everything the song holds, or of a
// song whose load lost loadLosses, prints one warning line naming the
// file. Returns 0 or the writer's error code.
int SaveConversion(const std::string& path, Song* song, const ConversionLosses& loadLosses = {});

// "3 commands, 1 note; features: new note actions" from the non-zero
// counts and the features named.
std::string LossSummary(const ConversionLosses& losses);

// The text for the loader's or a writer's last error: where it failed when
// the reader said so, else the error code's own text.
std::string LastLoadErrorText();

// Whether what a failed load read can stand in for a song: a track count
// the player takes, and at least one position whose pattern holds events.
// Counts read from damaged headers leave songs that are neither.
bool IsUsableSong(const Song& song);

// "2 positions, 4 patterns, 6 instruments": what a song holds, as a
// failed load's "Ignore" would keep it.
std::string SongContents(const Song& song);
