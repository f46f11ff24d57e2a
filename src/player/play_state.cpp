// The player's global records and its waveforms.
#include "player/play_state.h"

#include "player/frequency_tables.h"
#include "song/song.h"

// The one play-state record, cleared by ResetPlayerRecords and reached through the header's extern
// declaration.
PlayState playState;
ChannelState channels[kPlayerChannels];
VoiceState voices[kVoiceRecords];

// 128 * sin(2 pi i / 64), truncated toward zero.
const int32_t sineWave[kWaveformLength] = {
    0, 12, 24, 37, 48, 60, 71, 81, 90, 98, 106, 112, 118, 122, 125, 127,
    128, 127, 125, 122, 118, 112, 106, 98, 90, 81, 71, 60, 48, 37, 24, 12,
    0, -12, -24, -37, -48, -60, -71, -81, -90, -98, -106, -112, -118, -122, -125, -127,
    -128, -127, -125, -122, -118, -112, -106, -98, -90, -81, -71, -60, -48, -37, -24, -12,
};

// 128 - 4i
const int32_t rampDownWave[kWaveformLength] = {
    128, 124, 120, 116, 112, 108, 104, 100, 96, 92, 88, 84, 80, 76, 72, 68,
    64, 60, 56, 52, 48, 44, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4,
    0, -4, -8, -12, -16, -20, -24, -28, -32, -36, -40, -44, -48, -52, -56, -60,
    -64, -68, -72, -76, -80, -84, -88, -92, -96, -100, -104, -108, -112, -116, -120, -124,
};

// -124 + 4i
const int32_t rampUpWave[kWaveformLength] = {
    -124, -120, -116, -112, -108, -104, -100, -96, -92, -88, -84, -80, -76, -72, -68, -64,
    -60, -56, -52, -48, -44, -40, -36, -32, -28, -24, -20, -16, -12, -8, -4, 0,
    4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64,
    68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128,
};

// +128 for the first 32 entries and -128 for the last 32, spanning the same -128..128 range as the
// other three waves.
const int32_t squareWave[kWaveformLength] = {
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
    -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
    -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
};

namespace {

// Gives one track's channel record its start state: all fields back to ChannelState defaults, then
// its own voice (channel k drives voice k) and sine vibrato and tremolo.
void ResetChannel(int index) {
    ChannelState& channel = channels[index];
    channel = ChannelState{};
    channel.voice = index;
    channel.vibratoWave = sineWave;
    channel.tremoloWave = sineWave;
}

}  // namespace

void ResetPlayerRecords() {
    // Clearing the play state also sets periodOfNote and setVoicePeriod back to null, so a
    // frequency mode is installed straight after.
    playState = PlayState{};
    InstallFrequencyMode(SongLinearFrequencies);
    // Every one of the 32 channel records is reset, including those beyond the song's track count.
    for (int index = 0; index < kPlayerChannels; ++index) ResetChannel(index);
    // All 256 voice records, spare ones included, become idle (null instrument, owner -1) with
    // sine auto-vibrato.
    for (VoiceState& voice : voices) {
        voice = VoiceState{};
        voice.vibratoWave = sineWave;
    }
}

namespace {

// The records start the program in the state a reset gives them (after the
// waveforms above, which this file defines first).
const bool recordsReset = (ResetPlayerRecords(), true);

}  // namespace
