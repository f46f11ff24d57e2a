// The door's own access to the song it changes: the edit layer (the door,
// the undo steps and the edits of edit/) writes the song's records through
// these; nothing above it includes this header (tools/check_layers.sh).
#pragma once

struct Song;

namespace door {

// The current song, to change: there is always one.
Song& LiveSong();

// The record the door was given to change, as the song holds it. The
// windows pass the song's records as const; only the door writes them.
template <typename Record>
Record& Writable(const Record& record) {
    return const_cast<Record&>(record);
}

}  // namespace door
