// Names one object of the song an edit changes: a sample of an instrument,
// an instrument's own record (its properties and its list of samples), a
// pattern's grid, the pattern list (how many patterns there are and their
// numbers), the order list, the song's variables or the instrument list.
// Undo steps and the windows' undo scopes are keyed by these, and each
// object has a version the door advances when it changes
// (edit_versions.h).
#pragma once

#include <cstdint>
#include <string>

enum class ObjectKind : uint8_t {
    None,
    Sample,
    Instrument,
    Pattern,
    PatternList,
    OrderList,
    SongVariables,
    InstrumentList,
};

struct ObjectKey {
    ObjectKind kind = ObjectKind::None;
    int number = 0;  // instrument 1.., pattern 0..
    int index = 0;   // sample 0.. of the instrument
    bool operator==(const ObjectKey&) const = default;
    bool operator<(const ObjectKey& other) const;
};

inline ObjectKey SampleKey(int instrument, int index) { return {ObjectKind::Sample, instrument, index}; }
inline ObjectKey InstrumentKey(int instrument) { return {ObjectKind::Instrument, instrument, 0}; }
inline ObjectKey PatternKey(int pattern) { return {ObjectKind::Pattern, pattern, 0}; }
inline ObjectKey PatternListKey() { return {ObjectKind::PatternList, 0, 0}; }
inline ObjectKey OrderListKey() { return {ObjectKind::OrderList, 0, 0}; }
inline ObjectKey SongVariablesKey() { return {ObjectKind::SongVariables, 0, 0}; }
inline ObjectKey InstrumentListKey() { return {ObjectKind::InstrumentList, 0, 0}; }

// How the status line names it: "sample 1.0", "instrument 3", "pattern 3",
// "the order list", ...
std::string ObjectName(const ObjectKey& key);
