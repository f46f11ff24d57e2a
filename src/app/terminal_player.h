// The command line's real-time player (vexo --play, see headless_options.h).
//
// Plays the module through the sound device chosen as at start-up and shows
// position, pattern, row and elapsed time on one line. It ends where a
// rendering with the same settings would (or plays on with --loop), or on
// q, Escape or Ctrl+C.
#pragma once

#include <cstdint>

#include "render/mix_settings.h"

struct Song;
struct HeadlessSettings;

// Plays the loaded song through the sound device the command line's sound
// options (-Sx, -Axxx...) choose. The program's exit code: 0 played, 1 no
// audio device.
int RunTerminalPlayer(Song* song, const HeadlessSettings& settings, int argc, char** argv);

// Mixed as a rendering is (bits 8 or 16, rate up to 48000); with loop the
// song plays on where a rendering would end.
struct PlaybackSettings : MixSettings {
    bool loop = false;
};

// Sets the current device's output as a rendering with these settings
// would be made (rate, width, channels, gain, interpolation), starts the
// song from its first position with everything the player keeps starting
// afresh, and watches for the song's end. Returns with the song playing.
void StartRealTimePlayback(Song* song, const PlaybackSettings& settings);
// True once the song has ended (never with loop set); from the tick where
// that was seen, the player no longer runs and every voice is silent.
bool RealTimePlaybackEnded();
void StopRealTimePlayback(Song* song);
