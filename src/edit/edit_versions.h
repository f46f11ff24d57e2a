// Versions of the live song's objects. Every change the door makes gives
// the object it changes a new version; an undo step records the version it
// replaced and goes back only onto that version, so it never takes back
// (or writes over) an edit made since by another window. Undo and redo put
// back the version of what they restore.
//
// Records carry their version (Pattern, Sample and Instrument editVersion),
// so a version follows its record when patterns are renumbered and comes
// back with a record an undo step kept; the song's lists and variables
// have theirs here. Only the foreground reads or writes versions.
#pragma once

#include <cstdint>

#include "edit/object_key.h"

struct Song;
struct Instrument;
struct Sample;

namespace door {

// The version of an object that does not exist (a sample past the end).
constexpr uint32_t kAbsent = 0xFFFFFFFF;

// The live object's version; kAbsent when the live song has no such
// object. A record never versioned gets one of its own here.
uint32_t VersionOf(const ObjectKey& key);
// Gives the live object that version (nothing when it does not exist).
void SetVersion(const ObjectKey& key, uint32_t version);
// A version no object had before.
uint32_t NewVersion();

// Where a record of the live song sits: the instrument's number (1-based)
// or a sample's instrument and index; 0 / false when it is not one of the
// live song's.
int NumberOfInstrument(const Instrument& instrument);
bool PlaceOfSample(const Sample& sample, int& number, int& index);
// The object of the live song holding the byte at `address` (a name, a
// field of a record); None when no object of the song holds it.
ObjectKey KeyOfAddress(const void* address);

}  // namespace door
