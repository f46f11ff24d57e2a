// What --info tells of a song: its format, name, counts, the duration of a
// rendering with the default settings, and what saving it in each module
// format that holds less would lose. As text lines or as one JSON object.
#pragma once

#include <cstdint>
#include <string>

#include "song/formats/conversion_losses.h"

struct Song;

struct FormatLosses {
    const char* format = "";  // "xm", "mod"
    ConversionLosses losses;
    bool written = false;     // false: the writer refused the song
};

struct SongDescription {
    std::string file;
    std::string format;
    std::string name;  // UTF-8 (name_text.h): the title's code page 437 converted
    int tracks = 0, orders = 0, patterns = 0, instruments = 0, samples = 0;
    double seconds = 0;
    FormatLosses losses[2];
    // What the load could not take of the file (empty: nothing).
    std::string lost;
    // The playing rules of the song's format that differ from this
    // program's own (Song::playBehaviour).
    uint32_t rules = 0;
};

// Renders nothing to a file: the duration is measured, the conversions are
// written to memory. Uses the mixer as a rendering does.
SongDescription DescribeSong(const std::string& file, const std::string& format, Song* song);

// The names of the rules, separated by ", " (empty: none).
std::string PlayRulesText(uint32_t rules);

// One line of JSON, keys in a fixed order; "lost" and "rules" only when
// there is something to name.
std::string SongDescriptionJson(const SongDescription& description);

// A JSON string literal of text (quotes, escapes of the C0 and C1 controls
// and DEL; bytes that are not valid UTF-8 become U+FFFD, overlong forms,
// surrogates and code points beyond U+10FFFF included).
std::string JsonString(const std::string& text);
