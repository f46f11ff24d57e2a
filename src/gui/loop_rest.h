// How the main loop and the modal loops rest between turns. A turn ends by
// showing what it changed on the screen (at most once per display refresh),
// then sleeps until host input comes, unless something else needs a turn
// sooner: a changed picture whose present is not yet due, displays that
// follow playback (a turn every display frame), or a wake-up a loop asked
// for (held-button repeats). Interrupt code that leaves something for the
// foreground (MIDI bytes) ends the rest through platform::WakeRestingLoop.
// With nothing playing and nothing touched, the program does no work at all.
#pragma once

namespace gui {

// About one display frame: how often displays that move by themselves are
// brought up to date.
constexpr int kDisplayFrameMilliseconds = 16;

// Tells whether something on the screen moves by itself (the song plays).
using LiveDisplayQuery = bool (*)();
// Returns the previous query; null means nothing moves by itself.
LiveDisplayQuery SetLiveDisplayQuery(LiveDisplayQuery query);

// The next rest ends after `milliseconds` at the latest.
void WakeWithin(int milliseconds);
// Forgets such a request when something else stood in for the rest (a
// modal loop's test hook).
void CancelWake();

// Draws the pointer where it is now and presents the screen if it changed
// and a present is due.
void ShowScreenChanges();
// How long the rest may last: milliseconds, or -1 for "until host input".
// 0 when a mouse event already waits in the queue.
int RestMilliseconds();
// ShowScreenChanges, then waits for host input for RestMilliseconds().
void RestUntilInput();

}  // namespace gui
