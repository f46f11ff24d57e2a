/*
 * Holds the one global set of pattern editor settings, filled at start-up by
 * DefaultPatternEditorSettings. That function sets each scalar field and leaves the track locks
 * and the paste mask at their member defaults, all tracks unlocked and all six mask boxes on.
 * TrackLocked answers from that global's lock table.
 */
#include "editors/pattern_editor_settings.h"

PatternEditorSettings patternEditorSettings = DefaultPatternEditorSettings();

PatternEditorSettings DefaultPatternEditorSettings() {
    PatternEditorSettings settings;
    settings.noteEntryMode = EntrySingleNote;  // noteEntryMode
    settings.tickQuantize = 0;                 // tickQuantize
    settings.recordKeyOff = 0;                 // recordKeyOff
    settings.recordVelocity = 0;               // recordVelocity
    settings.wideTracks = 0;                   // wideTracks
    settings.noteNames = 0;                    // noteNames
    settings.skipLockedTracks = 1;             // skipLockedTracks
    settings.cursorFollowsScroll = 1;          // cursorFollowsScroll
    settings.pasteTransparent = 0;             // pasteTransparent
    settings.editStep = 1;                     // editStep
    return settings;
}

bool TrackLocked(int track) {
    // A track index outside 0..kMaxTracks-1 reads as unlocked instead of indexing the array, so
    // callers may pass -1 or a track past the end.
    return track >= 0 && track < kMaxTracks && patternEditorSettings.trackLocks[track] != 0;
}
