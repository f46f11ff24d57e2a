// How fast the software mixer's volume ramps run: its own pace, one step a
// frame (up to a tenth of a second for a change of the whole volume), or
// quick ones of about a millisecond and a half, as the players of the
// formats songs are imported from sound a change of volume, a note stopped
// or a note replaced. The player sets it from the song it takes; the
// mixer reads it in the tick, under the interrupt lock.
#pragma once

void SetQuickVolumeRamps(bool on);
bool QuickVolumeRamps();
