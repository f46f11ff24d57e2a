// Panning commands: fine pan (with surround), E8y panning and the pan slide.
// Panning goes through SetChannelVoicePanning, which leaves the device to
// an active panning envelope and keeps a MIDI note's pan in step.
#include "player/effect_commands.h"
#include "player/instrument_playback.h"
#include "sound/sound_device.h"

namespace {

constexpr uint8_t kSurroundParameter = 164;

void PanSlideTick(int channel, int column) {
    if (IsFirstTickOfRow()) return;
    LeaveSurround(channel);
    SetChannelVoicePanning(channel, VoiceOf(channel).panning + ColumnState(channel, column).slideStep);
}

}  // namespace

// 0 is hard left, 64 centre, 128 and above hard right; 164 only switches
// the voice to surround and leaves its panning value alone.
void FirstTickFinePan(int channel, int column) {
    uint8_t parameter = ColumnState(channel, column).parameter;
    if (parameter == kSurroundParameter) {
        VXA.SetVoiceSurround(VoiceIndexOf(channel), 1);
        return;
    }
    LeaveSurround(channel);
    SetChannelVoicePanning(channel, 2 * parameter - 128);
}

void ExtendedPanning(int channel, int column) {
    LeaveSurround(channel);
    SetChannelVoicePanning(channel, 16 * (ColumnState(channel, column).parameter & 15) - 120);
}

void FirstTickPanSlide(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.slideStep = DownFirstSlideOf(Remember(state.panSlideMemory, state.parameter));
    state.tickHandler = PanSlideTick;
}
