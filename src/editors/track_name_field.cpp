/*
 * Edits one track's name. The field starts from the song's stored name, and Validate writes the
 * text back through the song door. Both are skipped when there is no song or the track is out of
 * range.
 */
#include "editors/track_name_field.h"

#include <algorithm>
#include <cstring>

#include "edit/song_door.h"
#include "song/song.h"

TrackNameField::TrackNameField(gui::Rect rect, int track, int maximumLength)
    : gui::QuietTextField(rect, NameOf(track), maximumLength, 0, gui::Font8x8, gui::TextOpaque), track(track) {}

std::string TrackNameField::NameOf(int track) {
    const Song* song = door::SongForReading();
    if (!song || track < 0 || track >= kMaxTracks) return "";
    const char* name = song->trackNames[track];
    // The copy stops at the first NUL or after kTrackNameSize - 1 characters, so a stored name
    // without a terminator is still bounded.
    return std::string(name, strnlen(name, kTrackNameSize - 1));
}

void TrackNameField::Validate() {
    if (!door::SongForReading() || track < 0 || track >= kMaxTracks) return;
    door::WriteName(door::ReadSong().trackNames[track], kTrackNameSize, text);
}
