// Commands of notes that outlive their track's next one, and of what such
// notes carry: the past-note and new-note actions with the envelope
// switches, the filter, and surround.
#include "player/background_voices.h"
#include "player/effect_commands.h"
#include "player/instrument_playback.h"
#include "sound/sound_device.h"

namespace {

// The filter command's resonance values 80..8F: 0..15 in steps of 8.
constexpr uint8_t kResonanceParameter = 0x80;
constexpr uint8_t kLastResonanceParameter = 0x8F;
constexpr int kResonanceStep = 8;

}  // namespace

// 0..2 act on the track's earlier notes, 3..6 set what the sounding note
// does when the next one starts, 7..C switch its envelopes off and on.
void FirstTickNoteAction(int channel, int column) {
    const uint8_t parameter = ColumnState(channel, column).parameter;
    const int voice = VoiceIndexOf(channel);
    switch (parameter) {
    case NoteActionPastCut:
    case NoteActionPastOff:
    case NoteActionPastFade: ActOnPastNotes(channel, parameter); break;
    case NoteActionSetCut:
    case NoteActionSetContinue:
    case NoteActionSetOff:
    case NoteActionSetFade: voices[voice].newNoteAction = static_cast<uint8_t>(parameter - NoteActionSetCut); break;
    case NoteActionVolumeEnvelopeOff: SetVoiceEnvelope(voice, VoiceVolumeEnvelope, false); break;
    case NoteActionVolumeEnvelopeOn: SetVoiceEnvelope(voice, VoiceVolumeEnvelope, true); break;
    case NoteActionPanningEnvelopeOff: SetVoiceEnvelope(voice, VoicePanningEnvelope, false); break;
    case NoteActionPanningEnvelopeOn: SetVoiceEnvelope(voice, VoicePanningEnvelope, true); break;
    case NoteActionPitchEnvelopeOff: SetVoiceEnvelope(voice, VoicePitchEnvelope, false); break;
    case NoteActionPitchEnvelopeOn: SetVoiceEnvelope(voice, VoicePitchEnvelope, true); break;
    default: break;
    }
}

// The track keeps the values for its next notes; the sounding note takes
// them at once.
void FirstTickFilter(int channel, int column) {
    const uint8_t parameter = ColumnState(channel, column).parameter;
    ChannelState& state = channels[channel];
    if (parameter < kResonanceParameter)
        state.filterCutoff = parameter;
    else if (parameter <= kLastResonanceParameter)
        state.filterResonance = static_cast<uint8_t>((parameter & 15) * kResonanceStep);
    else
        return;
    VoiceState& voice = VoiceOf(channel);
    voice.filterCutoff = state.filterCutoff;
    voice.filterResonance = state.filterResonance;
    ApplyVoiceFilter(VoiceIndexOf(channel));
}

// 1 puts the track's notes in surround, 0 back to their panning.
void FirstTickSurround(int channel, int column) {
    const uint8_t parameter = ColumnState(channel, column).parameter;
    if (parameter > 1) return;
    ChannelState& state = channels[channel];
    VoiceState& voice = VoiceOf(channel);
    state.surround = parameter;
    voice.surround = parameter;
    if (parameter)
        VXA.SetVoiceSurround(VoiceIndexOf(channel), 1);
    else
        SetChannelVoicePanning(channel, voice.panning);
}

void LeaveSurround(int channel) {
    channels[channel].surround = 0;
    VoiceOf(channel).surround = 0;
}
