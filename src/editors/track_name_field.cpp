#include "editors/track_name_field.h"

#include <algorithm>
#include <cstring>

#include "edit/song_door.h"
#include "song/song.h"

TrackNameField::TrackNameField(gui::Rect rect, int track, int maximumLength)
    : gui::QuietTextField(rect, NameOf(track), maximumLength, 0, gui::Font8x8, gui::TextOpaque), track(track) {}

std::string TrackNameField::NameOf(int track) {
    if (!currentSong || track < 0 || track >= kMaxTracks) return "";
    const char* name = currentSong->trackNames[track];
    return std::string(name, strnlen(name, kTrackNameSize - 1));
}

void TrackNameField::Validate() {
    if (!currentSong || track < 0 || track >= kMaxTracks || text == NameOf(track)) return;
    char* name = currentSong->trackNames[track];
    std::memset(name, 0, kTrackNameSize);
    std::memcpy(name, text.data(), std::min<size_t>(text.size(), kTrackNameSize - 1));
    door::NoteSongChanged();
}
