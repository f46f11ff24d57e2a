// The row start of the command columns: each column's command and parameter
// are stored, its per-tick handler cleared, and the command's immediate part
// run through a jump table over the command numbers (and one over the
// extended commands E1..EE).
#include "player/effect_commands.h"
#include "player/effect_names.h"
#include "player/frequency_tables.h"
#include "player/sequencer.h"
#include "song/song.h"

namespace {

void NoEffect(int, int) {}

void FirstTickExtended(int channel, int column);

constexpr FirstTickAction kFirstTickActions[kEffectCommandCount] = {
    FirstTickArpeggio,                    // CommandArpeggio
    FirstTickPortaUp,                     // CommandPortaUp
    FirstTickPortaDown,                   // CommandPortaDown
    FirstTickTonePortamento,              // CommandTonePortamento
    FirstTickVibrato,                     // CommandVibrato
    FirstTickTonePortamentoVolumeSlide,   // CommandTonePortamentoVolumeSlide
    FirstTickVibratoVolumeSlide,          // CommandVibratoVolumeSlide
    FirstTickTremolo,                     // CommandTremolo
    FirstTickFinePan,                     // CommandFinePan
    FirstTickSampleOffset,                // CommandSampleOffset
    FirstTickVolumeSlide,                 // CommandVolumeSlide
    FirstTickPositionJump,                // CommandPositionJump
    FirstTickSetVolume,                   // CommandSetVolume
    FirstTickPatternBreak,                // CommandPatternBreak
    FirstTickExtended,                    // CommandExtended
    FirstTickSpeedTempo,                  // CommandSpeedTempo
    FirstTickGlobalVolume,                // CommandGlobalVolume
    FirstTickGlobalVolumeSlide,           // CommandGlobalVolumeSlide
    FirstTickNoteAction,                  // CommandNoteAction
    FirstTickTempoSlide,                  // CommandTempoSlide
    FirstTickKeyOff,                      // CommandKeyOff
    FirstTickEnvelopePosition,            // CommandEnvelopePosition
    FirstTickMidiController,              // CommandMidiController
    FirstTickTrackVolume,                 // CommandTrackVolume
    FirstTickSurround,                    // CommandSurround
    FirstTickPanSlide,                    // CommandPanSlide
    NoEffect,                             // 26, unused
    FirstTickMultiRetrigger,              // CommandMultiRetrigger
    FirstTickS,                           // CommandS
    FirstTickTremor,                      // CommandTremor
    FirstTickFineVibrato,                 // CommandFineVibrato
    FirstTickMidiValue,                   // CommandMidiValue
    NoEffect,                             // 32, unused
    FirstTickExtraFinePorta,              // CommandExtraFinePorta
    NoEffect,                             // 34, unused
    FirstTickFilter,                      // CommandFilter
    FirstTickScaledVolumeSlide,           // CommandScaledVolumeSlide
    FirstTickScaledPortaUp,               // CommandScaledPortaUp
    FirstTickScaledPortaDown,             // CommandScaledPortaDown
    FirstTickScaledVibratoVolumeSlide,    // CommandScaledVibratoVolumeSlide
    FirstTickScaledSpeed,                 // CommandScaledSetSpeed
};

static_assert(sizeof kFirstTickActions / sizeof kFirstTickActions[0] == CommandScaledSetSpeed + 1);

constexpr FirstTickAction kExtendedActions[16] = {
    NoEffect,                 // E0
    ExtendedFinePortaUp,      // E1
    ExtendedFinePortaDown,    // E2
    ExtendedSetGlissando,     // E3
    ExtendedSetVibratoWave,   // E4
    ExtendedFinetune,         // E5
    ExtendedPatternLoop,      // E6
    ExtendedSetTremoloWave,   // E7
    ExtendedPanning,          // E8
    ExtendedRetrigger,        // E9
    ExtendedFineVolumeUp,     // EA
    ExtendedFineVolumeDown,   // EB
    ExtendedNoteCut,          // EC
    ExtendedNoteDelay,        // ED
    ExtendedPatternDelay,     // EE
    NoEffect,                 // EF
};

void FirstTickExtended(int channel, int column) {
    kExtendedActions[ColumnState(channel, column).parameter >> 4](channel, column);
}

void StartColumn(int channel, int column, uint8_t command, uint8_t parameter) {
    EffectColumnState& state = ColumnState(channel, column);
    if (state.command == CommandTremor && command != CommandTremor) EndTremor(channel, column);
    state.command = command;
    state.parameter = parameter;
    state.tickHandler = nullptr;
    if (command < kEffectCommandCount) kFirstTickActions[command](channel, column);
}

// Periods the frequency functions turn into frequencies the device accepts.
// Linear: the octave shift stays below 32 and the 16-bit period never wraps.
// Periodic: 14,318,182 / 14 is the last frequency under the mixer's limit;
// the upper end only keeps the arithmetic inside 32 bits.
constexpr int32_t kLinearPeriodMin = 1;
constexpr int32_t kLinearPeriodMax = 32 * 768 - 1;
constexpr int32_t kPeriodicPeriodMin = 14;
constexpr int32_t kPeriodicPeriodMax = 1 << 24;

int32_t PeriodMin() { return LinearFrequencies() ? kLinearPeriodMin : kPeriodicPeriodMin; }
int32_t PeriodMax() { return LinearFrequencies() ? kLinearPeriodMax : kPeriodicPeriodMax; }

}  // namespace

// The installed functions are the mode in force, even while a song that is
// not the attached one is being built with the other mode.
bool LinearFrequencies() { return playState.setVoicePeriod != PeriodicSetFrequencyFromPeriod; }

int32_t NotePeriod(int channel, int note) {
    const Sample* sample = VoiceOf(channel).sample;
    if (!sample || note < 0 || note >= kNoteCount) return 0;
    return PeriodOfNote(sample, note);
}

void ApplyEffectPeriod(int channel, int32_t period) {
    if (period != 0) period = ClampInt(period, PeriodMin(), PeriodMax());
    ApplyVoicePeriod(channel, period);
}

int32_t SlidePeriod(int32_t period, int32_t delta) {
    int64_t moved = static_cast<int64_t>(period) + delta;
    int32_t low = PeriodMin();
    int32_t high = PeriodMax();
    if (delta < 0 && moved < low) return period < low ? period : low;
    if (delta > 0 && moved > high) return period > high ? period : high;
    return static_cast<int32_t>(moved);
}

void SlideChannelPeriod(int channel, int32_t delta) {
    channels[channel].period = SlidePeriod(channels[channel].period, delta);
}

const PatternEvent* CurrentRowEvent(int channel) {
    const Song* song = playState.attachedSong;
    if (!song || playState.pattern >= song->patternCount) return nullptr;
    const Pattern& pattern = song->patterns[playState.pattern];
    if (!pattern.events || playState.rowEvents < 0) return nullptr;
    int64_t index = static_cast<int64_t>(playState.rowEvents) + channel;
    int64_t size = (static_cast<int64_t>(pattern.lastRow) + 1) * song->patternWidth;
    if (channel >= song->patternWidth || index >= size) return nullptr;
    return &pattern.events[index];
}

void RunFirstTickEffects(int channelCount) {
    if (channelCount > kPlayerChannels) channelCount = kPlayerChannels;
    static const PatternEvent kEmpty{};
    for (int channel = 0; channel < channelCount; ++channel) {
        const PatternEvent* event = CurrentRowEvent(channel);
        if (!event) event = &kEmpty;
        SettleTremolo(channel, *event);
        StartColumn(channel, LeftColumn, event->leftCommand, event->leftParameter);
        StartColumn(channel, RightColumn, event->rightCommand, event->rightParameter);
        // Fine slides and finetune of the first tick are heard at once.
        ApplyEffectPeriod(channel, channels[channel].period);
    }
}
