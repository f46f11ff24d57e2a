// The MIDI side of a channel whose instrument sends MIDI: note on and off,
// program, volume, pan and pitch bend following the player's own values.
// The player reaches it through its channel MIDI table.
#include "midi/midi_notes.h"

#include "midi/midi_output.h"
#include "player/channel_midi.h"
#include "player/frequency_tables.h"
#include "player/instrument_playback.h"
#include "player/play_state.h"
#include "song/song.h"

namespace {

constexpr int32_t kUnpitchedReference = 131072;
// Half the 14-bit bend range: a bend must stay within -8192..8191, the values PitchBend sends.
constexpr int32_t kBendSpan = 8192;

// Keys outside 0..127 are not MIDI data bytes: a transposed or bent key is
// held at the ends of the keyboard.
uint8_t MidiKey(int32_t key) { return static_cast<uint8_t>(ClampInt(key, 0, 127)); }

MIDIChannelCache& CacheOf(const ChannelState& state) {
    return state.midiOut->channelCache[state.midiChannel & 15];
}

void StopNote(int channel);

void StartNote(int channel) {
    ChannelState& state = channels[channel];
    VoiceState& voice = VoiceOf(channel);
    // Ends any MIDI note the channel still holds before a new one may start.
    StopNote(channel);

    const Instrument* instrument = voice.instrument;
    if (!instrument || !instrument->midiEnabled || !midiOutput) return;
    state.midiOut = midiOutput;
    state.midiProgram = static_cast<uint8_t>(ClampInt(instrument->midiProgram, 0, 127));
    state.midiChannel = static_cast<uint8_t>(ClampInt(instrument->midiChannel - 1, 0, 15));
    state.midiNote = MidiKey(state.note + static_cast<int8_t>(instrument->midiTranspose));
    state.midiVolume = ClampInt(instrument->midiVolume, 0, 127);
    // With volumeAsVelocity, volume 40 gives velocity 80 and 64 gives 127. A velocity of 0 starts
    // no note, and clearing midiOut keeps the other handlers silent.
    state.velocity = instrument->volumeAsVelocity ? ClampInt(2 * state.volume, 0, 127) : state.midiVolume;
    if (state.velocity == 0) {
        state.midiOut = nullptr;
        return;
    }
    MIDIOutput& out = *state.midiOut;
    // The program goes first so the note sounds with it; MIDIOutput sends it only when it differs
    // from the channel's last.
    out.ProgramChange(state.midiChannel, state.midiProgram);
    out.NoteOn(state.midiChannel, state.midiNote, state.velocity);
    state.bendRange = ClampInt(instrument->benderRange, 0, 127);
    MIDIChannelCache& cache = CacheOf(state);
    uint8_t range = static_cast<uint8_t>(state.bendRange);
    // Controller 6 carries the bend range only when it differs from the channel's cache, and the
    // cache takes it only once the message was queued.
    if (range != cache.lastBendRange && out.SendController(state.midiChannel, 6, range)) cache.lastBendRange = range;
    if (voice.sample) {
        // FollowPitch measures bends from this period; with muteSample, or without a sample, the
        // channel's period is set to match, so the note starts unbent.
        state.midiReferencePeriod = PeriodOfNote(voice.sample, state.note);
        if (instrument->muteSample) state.period = state.midiReferencePeriod;
    } else {
        state.midiReferencePeriod = state.period = kUnpitchedReference;
    }
}

void StopNote(int channel) {
    ChannelState& state = channels[channel];
    if (!state.midiOut) return;
    // Resends the program, which MIDIOutput skips when unchanged, then ends the note with a note
    // on of velocity 0.
    state.midiOut->ProgramChange(state.midiChannel, state.midiProgram);
    state.midiOut->NoteOn(state.midiChannel, state.midiNote, 0);
    state.midiOut = nullptr;
}

void KeyOffNote(int channel) {
    ChannelState& state = channels[channel];
    if (!state.midiOut) return;
    const VoiceState& voice = VoiceOf(channel);
    state.midiOut->ProgramChange(state.midiChannel, state.midiProgram);
    // The release velocity comes from the fadeout speed: 1024 >> 9 gives 2; Data keeps the low
    // seven bits.
    state.midiOut->NoteOff(state.midiChannel, state.midiNote, voice.fadeoutSpeed >> 9);
    state.midiOut = nullptr;
}

void SendVolume(int channel) {
    ChannelState& state = channels[channel];
    if (!state.midiOut || state.velocity <= 0) return;
    int32_t volume = ClampInt(VoiceOf(channel).volume, 0, 64);
    // Scaled against the note's velocity: volume 32, midiVolume 100 and velocity 100 give 32 * 100
    // * 2 / 100 = 64; volume 64 gives 128, clamped to 127.
    uint8_t value = static_cast<uint8_t>(ClampInt(volume * state.midiVolume * 2 / state.velocity, 0, 127));
    MIDIChannelCache& cache = CacheOf(state);
    if (value == cache.lastVolume) return;
    if (state.midiOut->SendController(state.midiChannel, 7, value)) cache.lastVolume = value;
}

void SendPan(int channel) {
    ChannelState& state = channels[channel];
    if (!state.midiOut) return;
    int32_t panning = ClampInt(VoiceOf(channel).panning, -128, 128);
    // Panning -128 gives 0, 0 gives 64, and 128 gives 128, clamped to 127.
    uint8_t value = static_cast<uint8_t>(ClampInt((panning + 128) / 2, 0, 127));
    MIDIChannelCache& cache = CacheOf(state);
    if (value == cache.lastPan) return;
    if (state.midiOut->SendController(state.midiChannel, 10, value)) cache.lastPan = value;
}

void FollowPitch(int channel, int32_t period) {
    ChannelState& state = channels[channel];
    if (!state.midiOut || state.bendRange == 0) return;
    int64_t range = state.bendRange;
    // A period shift of 64 * range makes a bend of 8192, one full span, which equals a key shift
    // of range.
    int64_t bend = (static_cast<int64_t>(state.midiReferencePeriod) - period) * 128 / range;
    int64_t key = state.midiNote;
    int64_t reference = state.midiReferencePeriod;
    // Whole re-strikes at once instead of one bend span at a time: a wild
    // period must not spin the tick.
    if (bend < -kBendSpan) {
        int64_t steps = (-kBendSpan - bend + kBendSpan - 1) / kBendSpan;
        key -= range * steps;
        reference += 64 * range * steps;
        bend += kBendSpan * steps;
    } else if (bend > kBendSpan - 1) {
        // Range 2, reference 1000, period 700 give bend 19200; steps = 19200 / 8192 = 2, so the
        // key rises 4, the reference drops to 744 and the bend becomes 2816, which (744 - 700) *
        // 64 confirms.
        int64_t steps = (bend - (kBendSpan - 1) + kBendSpan - 1) / kBendSpan;
        key += range * steps;
        reference -= 64 * range * steps;
        bend -= kBendSpan * steps;
    }
    state.midiReferencePeriod = static_cast<int32_t>(
        reference < INT32_MIN ? INT32_MIN : (reference > INT32_MAX ? INT32_MAX : reference));
    uint8_t newKey = static_cast<uint8_t>(key < 0 ? 0 : (key > 127 ? 127 : key));
    // A new key is re-struck: the old one ends with velocity 0 before the new one starts.
    if (newKey != state.midiNote) {
        state.midiOut->NoteOn(state.midiChannel, state.midiNote, 0);
        state.midiNote = newKey;
        state.midiOut->NoteOn(state.midiChannel, newKey, state.velocity);
    }
    state.midiOut->PitchBend(state.midiChannel, static_cast<int>(bend));
}

void SendController(int channel, int controller, int value) {
    ChannelState& state = channels[channel];
    if (!state.midiOut) return;
    state.midiOut->Controller(state.midiChannel, ClampInt(controller, 0, 127), ClampInt(value, 0, 127));
}

}  // namespace

void InstallChannelMidi() {
    // The pointers go in the order of channelMidi's fields, as aggregate initialisation assigns
    // them.
    channelMidi = {StartNote, StopNote, KeyOffNote, SendVolume, SendPan, FollowPitch, SendController};
}
