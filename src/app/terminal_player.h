// The command line's real-time player:
//
//   vexo --play FILE [--loop] [--rate=HZ] [--bits=8|16] [--mono]
//        [--volume=1..64] [-Sx -Axxx -Ixx -Dx -Bxxxxx]
//
// Plays the module through the sound device chosen as at start-up and shows
// position, pattern, row and elapsed time on one line. It ends where a
// rendering with the same settings would (or plays on with --loop), or on
// q, Escape or Ctrl+C.
#pragma once

#include <cstdint>

struct Song;

bool PlayModeAsked(int argc, char** argv);
// The program's exit code: 0 played, 1 no audio device or unreadable file,
// 2 arguments that make no sense.
int RunTerminalPlayer(int argc, char** argv);

struct PlaybackSettings {
    int32_t rate = 44100;
    int32_t bits = 16;
    int32_t channels = 2;
    int32_t volume = 16;  // amplification = volume x 8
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
