// Long names for file lists: every listed module, instrument and sample
// shows the title stored inside it, read from the file only when the file
// is new or changed since the last listing of its directory.
//
// What was read is cached per directory under the user's cache directory
// (never in the listed directory itself), keyed on the whole file name and
// the full modification time. The cache file is hostile input like any
// other file: a damaged, foreign or newer one counts as empty.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos_directory.h"

constexpr int kLongNameLength = 32;

// Where a title stands inside a file of one kind.
struct LongNameSource {
    char extension[4];       // dot and up to three letters, zero-padded
    int signatureOffset;     // -1: no signature
    const char* signature;   // nullptr: none
    int signatureLength;
    int titleOffset;
    int titleLength;
};
constexpr int kLongNameSourceCount = 12;
extern const LongNameSource LongNameSources[kLongNameSourceCount];

struct LongNameEntry {
    std::string fileName;
    std::string longName;
    int64_t modifiedSeconds = 0;
    int32_t modifiedNanoseconds = 0;
    bool seen = false;
};

// One directory listing, owned by the caller.
struct LongNameListing {
    platform::DosFindData find;  // the current file
    std::string longName;        // its long name
    std::string directory;       // the listed directory, as given
    std::string cachePath;       // "" when there is nowhere to keep a cache
    std::vector<LongNameEntry> entries;
    // Where each file name stands in `entries`, so that large directories
    // are looked up in constant time.
    std::unordered_map<std::string, size_t> index;
    bool modified = false;
};

// Starts listing `pattern` (a directory and a wildcard, "/music/*.xm")
// with the attribute mask of DosFindFirst. 0 with the first file and its
// long name in the listing, -1 when nothing matches.
int OpenLongNameDirectory(const char* pattern, LongNameListing& listing, uint8_t attributes);
// 0 with the next file and its long name; -1 at the end, when the cache
// has been brought up to date. A listing must run until -1.
int NextLongName(LongNameListing& listing);
// The long name of the listing's current file, called `fileName`.
int LookupLongName(LongNameListing& listing, std::string& longName, const std::string& fileName);

// The title at a file's table row, or the file's own name when no row
// fits (at most kLongNameLength characters; control bytes become blanks).
std::string ReadLongName(const std::string& path);

// A path in `directory` (which ends with '/' or is empty) whose name does
// not exist yet, made from a long name: "st-01:my sample" gives
// "mysample", then "mysamp_2"...; only letters, digits and '_' are taken,
// and a name left empty becomes "untitled". `extension` includes the dot.
std::string MakeShortFileName(const std::string& directory, const std::string& longName, const std::string& extension);

// The cache file that holds a directory's long names ("" without a cache
// directory).
std::string LongNameCachePath(const std::string& directory);

// How many files the long-name lookups have opened to read a title (tests
// see that an unchanged directory is not read again).
extern uint64_t longNameFileReads;

// The cache's bytes, as written and read (exposed for tests).
std::vector<uint8_t> EncodeLongNameCache(const std::string& directory, const std::vector<LongNameEntry>& entries);
// False (and no entries) for anything damaged, foreign or of another
// directory.
bool DecodeLongNameCache(const uint8_t* data, size_t size, const std::string& directory,
                         std::vector<LongNameEntry>& entries);
