// Volume commands: slides, tremolo, tremor, set volume, global and track
// volume. Voice volumes go through SetChannelVoiceVolume so a MIDI note on
// the channel follows.
#include <initializer_list>

#include "player/effect_commands.h"
#include "player/instrument_playback.h"
#include "player/play_rules.h"

namespace {

// Upper bound for voice, channel, global and track volume; each setter in this file clamps to it,
// so a value of 70 is stored as 64.
constexpr int32_t kMaxVolume = 64;

// Volume is the row's saved volume plus depth times the wave entry divided by scale. With depth 4
// and a wave entry of 32 the voice gets +4 under the around-volume rule (scale 32), otherwise +2
// (scale 64).
void TremoloTick(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    int32_t position = state.counter & 63;
    const bool firstTick = IsFirstTickOfRow();
    // Under this rule the row's first tick plays the saved volume unbent and leaves the wave
    // position where it was.
    if (firstTick && FollowsRule(PlayBehaviourWavesPlainFirstTick)) {
        SetChannelVoiceVolume(channel, state.savedVolume);
        return;
    }
    // A channel with no tremolo wave chosen yet uses the sine wave.
    const int32_t* wave = channels[channel].tremoloWave ? channels[channel].tremoloWave : sineWave;
    const int32_t scale = FollowsRule(PlayBehaviourTremoloAroundVolume) ? 32 : 64;
    SetChannelVoiceVolume(channel, state.savedVolume + state.tremoloDepth * wave[position] / scale);
    // Where the wave waits for the second tick, the first only hears it.
    if (!(firstTick && FollowsRule(PlayBehaviourWavesWaitFirstTick))) position += state.tremoloSpeed;
    // The counter is stored unmasked; the & 63 on the next read wraps it into the wave's 64
    // entries.
    state.counter = position;
}

// Runs from the second tick onward, clamping after each step so global volume stays within 0..64.
void GlobalVolumeSlideTick(int channel, int column) {
    if (IsFirstTickOfRow()) return;
    playState.globalVolume =
        ClampInt(playState.globalVolume + ColumnState(channel, column).slideStep, 0, kMaxVolume);
}

// The ticks a tremor phase of the given value lasts by the format's rule.
int32_t TremorPhaseTicks(int32_t value) {
    // Value 3 lasts 4 ticks under the plus-one rule and 3 ticks otherwise; value 0 lasts 1 tick
    // either way.
    if (FollowsRule(PlayBehaviourTremorPlusOne)) return value + 1;
    return value > 0 ? value : 1;
}

// The formats' tremor: each phase lasts its ticks, counted from the tick it
// starts on; where the format says so the row's first tick is not counted.
void TremorTickByFormat(int channel, int column) {
    if (FollowsRule(PlayBehaviourTremorWaitsFirstTick) && IsFirstTickOfRow()) return;
    EffectColumnState& state = ColumnState(channel, column);
    const int32_t value = state.tremorOff ? (state.tremorMemory & 15) : (state.tremorMemory >> 4);
    // The counter is raised before the check and reset to 1 on a switch, so the switching tick
    // counts as the new phase's first. With value 2 and no plus-one rule, the phase covers the
    // switching tick and one more, and flips on the next.
    if (++state.tremorCounter <= TremorPhaseTicks(value)) return;
    state.tremorCounter = 1;
    state.tremorOff = !state.tremorOff;
    SetChannelVoiceVolume(channel, state.tremorOff ? 0 : state.savedVolume);
}

// The tremor's phases alternate between x and y of its memory, two ticks
// per unit, and carry on across rows.
void TremorTick(int channel, int column) {
    // Outside the formats' rules a phase ends once the counter reaches twice its nibble. With x =
    // 3 the note sounds for the 6 ticks after the switch; a zero nibble ends its phase on the very
    // next tick.
    if (FormatsTremor()) {
        TremorTickByFormat(channel, column);
        return;
    }
    EffectColumnState& state = ColumnState(channel, column);
    state.tremorCounter += 1;
    if (state.tremorOff) {
        if (state.tremorCounter >= 2 * (state.tremorMemory & 15)) {
            state.tremorCounter = 0;
            SetChannelVoiceVolume(channel, state.savedVolume);
            state.tremorOff = 0;
        }
    } else if (state.tremorCounter >= 2 * (state.tremorMemory >> 4)) {
        state.tremorCounter = 0;
        SetChannelVoiceVolume(channel, 0);
        state.tremorOff = 1;
    }
}

}  // namespace

// The voice and the channel both take the clamped value: -3 becomes 0, 70 becomes 64.
void SetVoiceAndChannelVolume(int channel, int32_t volume) {
    volume = ClampInt(volume, 0, kMaxVolume);
    SetChannelVoiceVolume(channel, volume);
    channels[channel].volume = static_cast<uint8_t>(volume);
}

// Adds the slide to the voice's current volume and hands the sum on without clamping it; the
// channel's stored volume does not change.
void VolumeSlideStep(int channel, int column) {
    SetChannelVoiceVolume(channel, VoiceOf(channel).volume + ColumnState(channel, column).volumeSlide);
}

void VolumeSlideTick(int channel, int column) {
    if (IsFirstTickOfRow()) return;
    VolumeSlideStep(channel, column);
}

// Unlike VolumeSlideStep, the fine slides also update the channel's stored volume, clamped to
// 0..64.
void FineVolumeUp(int channel, int32_t amount) {
    SetVoiceAndChannelVolume(channel, VoiceOf(channel).volume + amount);
}

void FineVolumeDown(int channel, int32_t amount) {
    SetVoiceAndChannelVolume(channel, VoiceOf(channel).volume - amount);
}

// Saves the voice volume at the row's start; TremoloTick always bends around this saved value,
// never the voice's current one. A zero nibble keeps the speed or depth set by an earlier row.
void FirstTickTremolo(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.tickHandler = TremoloTick;
    state.savedVolume = static_cast<uint8_t>(ClampInt(VoiceOf(channel).volume, 0, kMaxVolume));
    if (state.parameter >> 4) state.tremoloSpeed = state.parameter >> 4;
    if (state.parameter & 15) state.tremoloDepth = state.parameter & 15;
}

void FirstTickVolumeSlide(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.tickHandler = VolumeSlideTick;
    if (state.parameter != 0) state.volumeSlide = VolumeSlideOf(state.parameter);
}

// The value is clamped to 0..64 in both branches.
void FirstTickSetVolume(int channel, int column) {
    const int32_t volume = ColumnState(channel, column).parameter;
    if (FollowsRule(PlayBehaviourDelayHoldsEvent) && RowHoldsNoteDelay(channel)) {
        // The delayed note starts at this volume; the sounding one keeps its own.
        channels[channel].volume = static_cast<uint8_t>(ClampInt(volume, 0, kMaxVolume));
        return;
    }
    SetVoiceAndChannelVolume(channel, volume);
}

// Values above 64 are stored as 64; the slide handler clamps later changes.
void FirstTickGlobalVolume(int channel, int column) {
    uint8_t parameter = ColumnState(channel, column).parameter;
    playState.globalVolume = parameter > kMaxVolume ? kMaxVolume : parameter;
}

// The step is worked out once here; GlobalVolumeSlideTick applies it on each later tick of the
// row.
void FirstTickGlobalVolumeSlide(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.slideStep = DownFirstSlideOf(Remember(state.globalVolumeSlideMemory, state.parameter));
    state.tickHandler = GlobalVolumeSlideTick;
}

// Channel and voice both take the value, capped at 64.
void FirstTickTrackVolume(int channel, int column) {
    uint8_t parameter = ColumnState(channel, column).parameter;
    int32_t volume = parameter > kMaxVolume ? kMaxVolume : parameter;
    channels[channel].trackVolume = volume;
    VoiceOf(channel).trackVolume = volume;
}

void FirstTickTremor(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    // The result is not used here; the tick handlers read tremorMemory directly.
    Remember(state.tremorMemory, state.parameter);
    int32_t volume = VoiceOf(channel).volume;
    // Only a nonzero volume is saved, so a row that starts while the tremor has the voice muted
    // keeps the volume from before the mute rather than saving 0.
    if (volume != 0) state.savedVolume = static_cast<uint8_t>(ClampInt(volume, 0, 255));
    state.tickHandler = TremorTick;
    // The formats' tremor goes on where it stopped, muting from the start.
    if (FormatsTremor() && state.tremorOff) SetChannelVoiceVolume(channel, 0);
}

// Either rule routes the tremor through TremorTickByFormat instead of the two-ticks-per-unit
// count.
bool FormatsTremor() {
    return FollowsRule(PlayBehaviourTremorPlusOne) || FollowsRule(PlayBehaviourTremorZeroIsOne);
}

// Acts only under the around-volume rule, and only for an event whose note is not below kNoteCount
// and whose instrument is 0. Either column running a tremolo puts the voice back to that column's
// saved volume.
void SettleTremolo(int channel, const PatternEvent& event) {
    if (!FollowsRule(PlayBehaviourTremoloAroundVolume)) return;
    if (event.note < kNoteCount || event.instrument != 0) return;
    for (int column : {LeftColumn, RightColumn}) {
        const EffectColumnState& state = ColumnState(channel, column);
        if (state.command == CommandTremolo) SetChannelVoiceVolume(channel, state.savedVolume);
    }
}

// Under the zero-is-one rule, a tremor that ends while muting gives the voice its saved volume
// back so the note does not stay silent.
void EndTremor(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (FollowsRule(PlayBehaviourTremorZeroIsOne) && state.tremorOff) SetChannelVoiceVolume(channel, state.savedVolume);
}

// Returns true for a fine slide, which is applied at once. Examples: 0x3F raises the volume by 3,
// 0xF2 lowers it by 2, and 0xFF counts as a fine raise of 15. 0x0F and 0xF0 fall through to an
// ordinary per-tick slide.
bool StartScaledVolumeSlide(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    uint8_t value = Remember(state.s3mVolumeSlideMemory, state.parameter);
    int32_t x = value >> 4;
    int32_t y = value & 15;
    if (y == 15 && x != 0) {
        FineVolumeUp(channel, x);
        return true;
    }
    if (x == 15 && y != 0) {
        FineVolumeDown(channel, y);
        return true;
    }
    state.volumeSlide = VolumeSlideOf(value);
    return false;
}

void FirstTickScaledVolumeSlide(int channel, int column) {
    // Only an ordinary slide gets a per-tick handler; a fine one has already been applied.
    if (!StartScaledVolumeSlide(channel, column)) ColumnState(channel, column).tickHandler = VolumeSlideTick;
}

void ExtendedSetTremoloWave(int channel, int column) {
    ChannelState& state = channels[channel];
    // The current wave is passed in along with the low nibble.
    state.tremoloWave = SelectWaveform(ColumnState(channel, column).parameter & 15, state.tremoloWave);
}

void ExtendedFineVolumeUp(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    // Only the low nibble of the parameter is the amount.
    FineVolumeUp(channel, Remember(state.fineVolumeUpMemory, state.parameter & 15));
}

void ExtendedFineVolumeDown(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    FineVolumeDown(channel, Remember(state.fineVolumeDownMemory, state.parameter & 15));
}
