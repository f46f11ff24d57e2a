// The pattern editor's settings that outlive one editor window: entry
// mode, recording options, layout, note names, track locks. The values that
// the configuration keeps start from the Defaults below, the one place that
// reads them, so that the configuration can supply them.
#pragma once

#include <cstdint>

#include "song/song.h"

enum NoteEntryMode : uint8_t { EntrySingleNote = 0, EntryChords = 1, EntryMulti = 2 };

struct PatternEditorSettings {
    uint8_t noteEntryMode = EntrySingleNote;
    uint8_t tickQuantize = 0;
    uint8_t recordKeyOff = 0;
    uint8_t recordVelocity = 0;
    uint8_t wideTracks = 0;
    int32_t noteNames = 0;  // 0 C D E..., 1 do ré mi...
    uint8_t skipLockedTracks = 1;
    uint8_t cursorFollowsScroll = 1;
    uint8_t trackLocks[kMaxTracks] = {};
    // Advanced paste: "Transparent" and the six field mask boxes.
    uint8_t pasteTransparent = 0;
    uint8_t pasteMask[6] = {1, 1, 1, 1, 1, 1};
    // The rows the cursor moves after an entry; kept while the editor is
    // closed.
    int editStep = 1;
};

extern PatternEditorSettings patternEditorSettings;

// The configuration's values for these settings; until the configuration
// record exists, its documented defaults.
PatternEditorSettings DefaultPatternEditorSettings();

bool TrackLocked(int track);
