// The optimizer's actions: emptying and removing patterns the order list
// never plays, clearing instruments no event uses, and packing the
// instrument list. What moves or is freed goes through the song's door,
// which ends every voice that may read it first. Renumbering tells what
// names patterns or instruments outside the song: the pattern editor's
// undo and block mark follow their patterns, and undo steps naming the old
// numbers go.
#pragma once

#include <cstdint>

struct Song;

// The module variables window's layout number (the optimizer runs from
// it): the scope of its undo steps.
constexpr int kModuleVarsScope = 7;

struct OptimizerOptions {
    uint8_t clearUnusedPatterns = 1;
    uint8_t rearrangePatterns = 1;
    uint8_t clearUnusedInstruments = 1;
    uint8_t rearrangeInstruments = 1;
};

// The options of the dialog, kept for the whole run.
extern OptimizerOptions optimizerOptions;

// Runs the steps the options ask for, in order; true when the song changed
// (songModified is then set). The caller reloads the play position.
bool ApplyOptimizer(const Song& song, const OptimizerOptions& options);

// The single steps.
bool ClearUnusedPatterns(const Song& song);
// Only patterns the order list names stay, in their order, renumbered.
bool RearrangePatterns(const Song& song);
bool ClearUnusedInstruments(const Song& song);
// Instruments with samples or MIDI output move to the lowest numbers in
// their order; instruments without either that some event still names
// follow them (so no event loses its instrument); the others go. Events,
// the channels' remembered numbers and the current instrument follow.
bool RearrangeInstruments(const Song& song);
