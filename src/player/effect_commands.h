// Shared by the files that implement the effect commands: the first-tick
// actions of every command family, their per-tick handlers' helpers, and the
// small operations on channels and voices the commands have in common.
// Everything here runs inside the tick.
#pragma once

#include <cstdint>

#include "player/effect_state.h"
#include "player/play_state.h"
#include "song/effect_command.h"
#include "song/song.h"

// The immediate part of a command, run at a row start with the column's
// command and parameter already stored.
using FirstTickAction = void (*)(int channel, int column);

inline EffectColumnState& ColumnState(int channel, int column) {
    return column == LeftColumn ? channels[channel].left : channels[channel].right;
}

// Handlers that act from the second tick return at once on the first: the
// countdown has already been decremented for the first tick when they run.
inline bool IsFirstTickOfRow() { return playState.tickCountdown == playState.speed - 1; }

// A parameter (or nibble) of 0 takes the column's memory; any other value
// replaces it.
inline uint8_t Remember(uint8_t& memory, uint8_t value) {
    if (value != 0) memory = value;
    return memory;
}

// The signed per-tick volume change of a slide parameter: up by x, else
// down by y (x wins when both are set).
inline int32_t VolumeSlideOf(uint8_t parameter) {
    int32_t x = parameter >> 4;
    return x != 0 ? x : -static_cast<int32_t>(parameter & 15);
}

// The same for the global volume and pan slides, where down by y wins.
inline int32_t DownFirstSlideOf(uint8_t parameter) {
    int32_t y = parameter & 15;
    return y == 0 ? parameter >> 4 : -y;
}

// The waveform chosen by E4y and E7y: 0 sine, 1 ramp down, 2 square; any
// other selector keeps the current one.
inline const int32_t* SelectWaveform(int selector, const int32_t* current) {
    switch (selector) {
    case 0: return sineWave;
    case 1: return rampDownWave;
    case 2: return squareWave;
    default: return current;
    }
}

// --- Operations on channels and voices (effects.cpp) -----------------------

bool LinearFrequencies();
// The period of a note on the channel voice's sample, or 0 when the voice has
// no sample or the value is not a playable note.
int32_t NotePeriod(int channel, int note);
// A period as the commands apply it to the voice (the channel period is not
// touched): held inside the range the frequency functions turn into a
// frequency the device accepts; 0 passes unchanged (it changes nothing).
void ApplyEffectPeriod(int channel, int32_t period);
// A period moved by delta, held inside that range; a period already outside
// it is never pushed further out, nor pulled in abruptly.
int32_t SlidePeriod(int32_t period, int32_t delta);
void SlideChannelPeriod(int channel, int32_t delta);
// The current row's event of a channel, or null when the row has none.
const PatternEvent* CurrentRowEvent(int channel);

// --- Shared per-tick steps --------------------------------------------------

void VolumeSlideStep(int channel, int column);
void VibratoStep(int channel, int column, int32_t divisor);
void TonePortamentoStep(int channel, int column);
void VolumeSlideTick(int channel, int column);
void VibratoTick(int channel, int column);
void VibratoVolumeSlideTick(int channel, int column);
void PortamentoTick(int channel, int column);

// --- First-tick actions by family -------------------------------------------

// Pitch (effects_pitch.cpp).
void FirstTickArpeggio(int channel, int column);
void FirstTickPortaUp(int channel, int column);
void FirstTickPortaDown(int channel, int column);
void FirstTickTonePortamento(int channel, int column);
void FirstTickVibrato(int channel, int column);
void FirstTickTonePortamentoVolumeSlide(int channel, int column);
void FirstTickVibratoVolumeSlide(int channel, int column);
void FirstTickFineVibrato(int channel, int column);
void FirstTickExtraFinePorta(int channel, int column);
void FirstTickScaledPortaUp(int channel, int column);
void FirstTickScaledPortaDown(int channel, int column);
void FirstTickScaledVibratoVolumeSlide(int channel, int column);
void ExtendedFinePortaUp(int channel, int column);
void ExtendedFinePortaDown(int channel, int column);
void ExtendedSetGlissando(int channel, int column);
void ExtendedSetVibratoWave(int channel, int column);
void ExtendedFinetune(int channel, int column);

// Volume (effects_volume.cpp).
void FirstTickTremolo(int channel, int column);
void FirstTickVolumeSlide(int channel, int column);
void FirstTickSetVolume(int channel, int column);
void FirstTickGlobalVolume(int channel, int column);
void FirstTickGlobalVolumeSlide(int channel, int column);
void FirstTickTrackVolume(int channel, int column);
void FirstTickTremor(int channel, int column);
// Before a row's commands: where tremolo leaves the note's volume as it was,
// a column's tremolo of the row before gives back the volume it swung
// around (unless the row's note or instrument sets one of its own).
void SettleTremolo(int channel, const PatternEvent& event);
// Whether tremor follows an imported format's rule: the next tremor goes on
// counting where the last stopped, muting from its row's start if it stopped
// muted.
bool FormatsTremor();
// A row without tremor after one with: where the format's tremor mutes only
// while it lasts, the volume is heard again.
void EndTremor(int channel, int column);
void FirstTickScaledVolumeSlide(int channel, int column);
void ExtendedSetTremoloWave(int channel, int column);
void ExtendedFineVolumeUp(int channel, int column);
void ExtendedFineVolumeDown(int channel, int column);
// Fine slides of the scaled-module style, shared with its vibrato command.
void FineVolumeUp(int channel, int32_t amount);
void FineVolumeDown(int channel, int32_t amount);
// Voice and note volume together, held at 0..64.
void SetVoiceAndChannelVolume(int channel, int32_t volume);
// The volume part of the scaled-module volume slide and its vibrato
// variant: a fine slide runs at once (true), otherwise the per-tick slide
// is set up in the column (false) for the caller's tick handler.
bool StartScaledVolumeSlide(int channel, int column);

// Song flow (effects_flow.cpp).
void FirstTickPositionJump(int channel, int column);
void FirstTickPatternBreak(int channel, int column);
void FirstTickSpeedTempo(int channel, int column);
void FirstTickScaledSpeed(int channel, int column);
void FirstTickS(int channel, int column);
void FirstTickTempoSlide(int channel, int column);
void ExtendedPatternLoop(int channel, int column);
void ExtendedPatternDelay(int channel, int column);

// Note and sample (effects_note.cpp).
void FirstTickSampleOffset(int channel, int column);
void FirstTickKeyOff(int channel, int column);
void FirstTickEnvelopePosition(int channel, int column);
void FirstTickMultiRetrigger(int channel, int column);
void ExtendedRetrigger(int channel, int column);
void ExtendedNoteCut(int channel, int column);
void ExtendedNoteDelay(int channel, int column);
// Whether the channel's current row holds a note delay in either column.
bool RowHoldsNoteDelay(int channel);

// Panning (effects_panning.cpp).
void FirstTickFinePan(int channel, int column);
void FirstTickPanSlide(int channel, int column);
void ExtendedPanning(int channel, int column);

// Notes that outlive their track's next one, filter, surround
// (effects_voices.cpp).
void FirstTickNoteAction(int channel, int column);
void FirstTickFilter(int channel, int column);
void FirstTickSurround(int channel, int column);
// A panning command takes the track out of surround.
void LeaveSurround(int channel);

// MIDI (effects_midi.cpp).
void FirstTickMidiController(int channel, int column);
void FirstTickMidiValue(int channel, int column);
