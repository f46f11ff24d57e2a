// How the tracker makes use of a large screen. A first start picks the
// desktop that has room below the control bar for the pattern editor
// showing at least 32 rows and 8 tracks, at the largest whole scale that
// leaves that room; on a desktop with that room the pattern editor opens
// there when it has no place of its own.
#pragma once

#include "gui/geometry.h"

constexpr int kRoomyRows = 32;
constexpr int kRoomyTracks = 8;

// The desktop's size (in its own pixels) that holds the control bar and,
// below it, the pattern editor showing kRoomyRows rows and kRoomyTracks
// tracks.
void RoomyDesktopSize(int& width, int& height);
// The scale a first start picks for a screen of this size (host pixels):
// the largest that leaves a roomy desktop, or 0 (the largest that leaves
// the smallest desktop) when even scale 1 does not.
int FirstDesktopScale(int screenWidth, int screenHeight);
// Settles a record that has not chosen its desktop (a first start, or a
// record kept from before the desktop could follow the window): one that
// kept a fixed mode other than 640x480, which only a user chose, keeps it;
// any other follows the window, opened filling the host's screen, at the
// scale FirstDesktopScale picks for it; when that desktop is roomy, the
// pattern editor's place is forgotten if it is still the record's default.
void ChooseFirstDesktop();
// Where the pattern editor opens without a place of its own on the desktop
// as it is now: from below the control bar to the desktop's bottom, from
// its left edge, wide enough for kRoomyTracks small tracks. Empty (x2 < x1)
// when the desktop has not that room.
gui::Rect RoomyPatternEditorRect();
