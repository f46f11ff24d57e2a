// The names of a rendering's stems: the output's name with the track's
// number, and its name where the song gives one, before the extension
// (song.flac -> song-01.flac, song-02-Bass.flac).
#pragma once

#include <string>

// track counts from 0; trackName may be empty or null.
std::string StemFileName(const std::string& output, int track, const char* trackName);
