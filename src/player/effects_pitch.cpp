// Pitch commands: arpeggio, portamentos, vibratos, glissando and finetune.
#include <cstdlib>

#include "player/effect_commands.h"
#include "player/play_rules.h"
#include "player/sequencer.h"

namespace {

constexpr int kHighestNote = kNoteCount - 1;

// Finetune factors of E5y in the periodic mode, 16,384 = no change.
constexpr uint32_t kFinetuneFactors[16] = {
    17358, 17233, 17109, 16986, 16864, 16742, 16622, 16502,
    16384, 16266, 16149, 16032, 15917, 15803, 15689, 15576,
};

const int32_t* ChannelVibratoWave(int channel) {
    const int32_t* wave = channels[channel].vibratoWave;
    return wave ? wave : sineWave;
}

void ArpeggioTick(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    int32_t index = state.arpeggioIndex;
    if (index < 0 || index > 2) index = 0;
    ApplyEffectPeriod(channel, state.arpeggioPeriods[index]);
    state.arpeggioIndex = index == 2 ? 0 : index + 1;
}

// The vibrato of a row's first tick: none where the format leaves the
// note unbent then (the row start has already applied its plain period).
void VibratoFirstTickStep(int channel, int column, int32_t divisor) {
    if (FollowsRule(PlayBehaviourWavesPlainFirstTick)) return;
    VibratoStep(channel, column, divisor);
}

void FineVibratoTick(int channel, int column) {
    if (IsFirstTickOfRow()) {
        VibratoFirstTickStep(channel, column, 4);
        return;
    }
    VibratoStep(channel, column, 4);
}

void TonePortamentoTick(int channel, int column) {
    if (IsFirstTickOfRow()) return;
    TonePortamentoStep(channel, column);
}

void TonePortamentoVolumeSlideTick(int channel, int column) {
    if (IsFirstTickOfRow()) return;
    TonePortamentoStep(channel, column);
    VolumeSlideStep(channel, column);
}

// Sets the target of a tone portamento to the channel's note; false when
// there is no note to slide to (a key-off, or nothing played yet).
bool SetPortamentoTarget(int channel, int column) {
    uint8_t note = channels[channel].note;
    if (note > kHighestNote) return false;
    ColumnState(channel, column).portaTarget = NotePeriod(channel, note);
    return true;
}

// With glissando the heard period is the nearer of the two semitones around
// the slide's period; false when no note lies at or above its pitch.
bool GlissandoPeriod(int channel, int32_t period, int32_t& rounded) {
    for (int note = 0; note <= kHighestNote; ++note) {
        int32_t notePeriod = NotePeriod(channel, note);
        if (notePeriod > period) continue;
        rounded = notePeriod;
        if (note > 0) {
            int32_t lower = NotePeriod(channel, note - 1);
            if (std::llabs(static_cast<int64_t>(lower) - period) <
                std::llabs(static_cast<int64_t>(notePeriod) - period)) {
                rounded = lower;
            }
        }
        return true;
    }
    return false;
}

void SetVibratoParameters(EffectColumnState& state) {
    if (state.parameter >> 4) state.vibratoSpeed = state.parameter >> 4;
    if (state.parameter & 15) state.vibratoDepth = state.parameter & 15;
}

}  // namespace

void PortamentoTick(int channel, int column) {
    if (IsFirstTickOfRow()) return;
    SlideChannelPeriod(channel, ColumnState(channel, column).slideStep);
    ApplyEffectPeriod(channel, channels[channel].period);
}

void TonePortamentoStep(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    int32_t period = channels[channel].period;
    int64_t distance = std::llabs(static_cast<int64_t>(period) - state.portaTarget);
    if (state.portaSpeed >= distance) {
        period = state.portaTarget;
    } else if (period < state.portaTarget) {
        period += state.portaSpeed;
    } else {
        period -= state.portaSpeed;
    }
    channels[channel].period = period;
    if (!state.glissando) {
        ApplyEffectPeriod(channel, period);
        return;
    }
    int32_t rounded = 0;
    if (GlissandoPeriod(channel, period, rounded)) ApplyEffectPeriod(channel, rounded);
}

void VibratoStep(int channel, int column, int32_t divisor) {
    EffectColumnState& state = ColumnState(channel, column);
    int32_t position = state.counter & 63;
    int32_t offset = state.vibratoDepth * ChannelVibratoWave(channel)[position] / 16 / divisor;
    if (FollowsRule(PlayBehaviourVibratoStartsDown)) offset = -offset;
    ApplyEffectPeriod(channel, channels[channel].period - offset);
    // Where the wave waits for the second tick, the first only hears it.
    const bool waits = FollowsRule(PlayBehaviourWavesWaitFirstTick) || FollowsRule(PlayBehaviourWavesPlainFirstTick);
    state.counter = waits && IsFirstTickOfRow() ? position : position + state.vibratoSpeed;
}

void VibratoTick(int channel, int column) {
    if (IsFirstTickOfRow()) {
        VibratoFirstTickStep(channel, column, 1);
        return;
    }
    VibratoStep(channel, column, 1);
}

// The slide acts from the second tick; where the format's vibrato waits on
// the first tick instead of acting, its bend is heard there too.
void VibratoVolumeSlideTick(int channel, int column) {
    if (IsFirstTickOfRow()) {
        if (FollowsRule(PlayBehaviourWavesWaitFirstTick)) VibratoStep(channel, column, 1);
        return;
    }
    VibratoStep(channel, column, 1);
    VolumeSlideStep(channel, column);
}

void FirstTickArpeggio(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (state.parameter == 0) return;
    // A key-off leaves nothing to arpeggiate; steps above the top note play
    // the top note rather than read past the period tables.
    int note = channels[channel].note;
    if (note > kHighestNote) return;
    int up = note + (state.parameter >> 4);
    int upper = note + (state.parameter & 15);
    // The format's arpeggio starts on the note itself; this program's on +y.
    state.arpeggioIndex = FollowsRule(PlayBehaviourArpeggioFromBase) ? 0 : 2;
    state.arpeggioPeriods[0] = NotePeriod(channel, note);
    state.arpeggioPeriods[1] = NotePeriod(channel, up > kHighestNote ? kHighestNote : up);
    state.arpeggioPeriods[2] = NotePeriod(channel, upper > kHighestNote ? kHighestNote : upper);
    state.tickHandler = ArpeggioTick;
}

void FirstTickPortaUp(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.slideStep = -4 * Remember(state.portaUpMemory, state.parameter);
    state.tickHandler = PortamentoTick;
}

void FirstTickPortaDown(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.slideStep = 4 * Remember(state.portaDownMemory, state.parameter);
    state.tickHandler = PortamentoTick;
}

void FirstTickTonePortamento(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (SetPortamentoTarget(channel, column)) state.tickHandler = TonePortamentoTick;
    if (state.parameter != 0) state.portaSpeed = 4 * state.parameter;
}

void FirstTickVibrato(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.tickHandler = VibratoTick;
    SetVibratoParameters(state);
}

void FirstTickFineVibrato(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.tickHandler = FineVibratoTick;
    SetVibratoParameters(state);
}

void FirstTickTonePortamentoVolumeSlide(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (SetPortamentoTarget(channel, column)) state.tickHandler = TonePortamentoVolumeSlideTick;
    if (state.parameter != 0) state.volumeSlide = VolumeSlideOf(state.parameter);
}

void FirstTickVibratoVolumeSlide(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.tickHandler = VibratoVolumeSlideTick;
    if (state.parameter != 0) state.volumeSlide = VolumeSlideOf(state.parameter);
}

void FirstTickExtraFinePorta(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    uint8_t y = state.parameter & 15;
    switch (state.parameter >> 4) {
    case 1: SlideChannelPeriod(channel, -Remember(state.extraFinePortaUpMemory, y)); break;
    case 2: SlideChannelPeriod(channel, Remember(state.extraFinePortaDownMemory, y)); break;
    default: break;
    }
}

namespace {

// Commands 37 and 38 share one memory; direction is -1 up, +1 down.
void ScaledPorta(int channel, int column, int32_t direction) {
    EffectColumnState& state = ColumnState(channel, column);
    uint8_t value = Remember(state.s3mPortaMemory, state.parameter);
    int32_t x = value >> 4;
    int32_t y = value & 15;
    if (x == 15) {
        SlideChannelPeriod(channel, direction * 4 * y);
    } else if (x == 14) {
        SlideChannelPeriod(channel, direction * y);
    } else {
        state.slideStep = direction * 4 * value;
        state.tickHandler = PortamentoTick;
    }
}

}  // namespace

void FirstTickScaledPortaUp(int channel, int column) { ScaledPorta(channel, column, -1); }
void FirstTickScaledPortaDown(int channel, int column) { ScaledPorta(channel, column, 1); }

void FirstTickScaledVibratoVolumeSlide(int channel, int column) {
    bool fine = StartScaledVolumeSlide(channel, column);
    ColumnState(channel, column).tickHandler = fine ? VibratoTick : VibratoVolumeSlideTick;
}

void ExtendedFinePortaUp(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    SlideChannelPeriod(channel, -4 * Remember(state.finePortaUpMemory, state.parameter & 15));
}

void ExtendedFinePortaDown(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    SlideChannelPeriod(channel, 4 * Remember(state.finePortaDownMemory, state.parameter & 15));
}

void ExtendedSetGlissando(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.glissando = state.parameter & 15;
}

void ExtendedSetVibratoWave(int channel, int column) {
    ChannelState& state = channels[channel];
    state.vibratoWave = SelectWaveform(ColumnState(channel, column).parameter & 15, state.vibratoWave);
}

void ExtendedFinetune(int channel, int column) {
    int y = ColumnState(channel, column).parameter & 15;
    int32_t period = channels[channel].period;
    if (LinearFrequencies()) {
        SlideChannelPeriod(channel, 64 - 8 * y);
        return;
    }
    if (period <= 0) return;
    // 64 bits: periods of the lowest notes of low-rate samples exceed 16 bits.
    uint64_t tuned = static_cast<uint64_t>(period) * kFinetuneFactors[y] / 16384;
    SlideChannelPeriod(channel, static_cast<int32_t>(static_cast<int64_t>(tuned) - period));
}
