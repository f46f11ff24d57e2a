// Note and sample commands: sample offset, key off, envelope position,
// retrigger (plain and with volume change), note cut and note delay.
#include "player/background_voices.h"
#include "player/effect_commands.h"
#include "player/instrument_playback.h"
#include "player/play_rules.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sound_device.h"

namespace {

// A voice whose device voice was started with a sample that still exists
// (an instrument that sends MIDI with its sample muted never starts it).
// Switching any other voice on would let the device play whatever its voice
// record held before.
bool VoicePlaysSample(int channel) {
    const VoiceState& voice = VoiceOf(channel);
    return voice.instrument && voice.sample && voice.sample->data && voice.sample->length != 0 &&
           !(voice.instrument->muteSample && voice.instrument->midiEnabled);
}

void Retrigger(int channel) {
    VXA.SetVoicePosition(VoiceIndexOf(channel), 0);
    if (channels[channel].enabled) TriggerNote(channel);
}

void RetriggerTick(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (state.counter != 0) {
        state.counter -= 1;
        return;
    }
    Retrigger(channel);
    state.counter = state.slideStep - 1;
}

int32_t RetriggerVolume(int32_t volume, int32_t mode) {
    switch (mode) {
    case 1: return volume - 1;
    case 2: return volume - 2;
    case 3: return volume - 4;
    case 4: return volume - 8;
    case 5: return volume - 16;
    case 6: return volume * 2 / 3;
    case 7: return volume / 2;
    case 9: return volume + 1;
    case 10: return volume + 2;
    case 11: return volume + 4;
    case 12: return volume + 8;
    case 13: return volume + 16;
    case 14: return volume * 3 / 2;
    case 15: return volume * 2;
    default: return volume;
    }
}

void MultiRetriggerTick(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (state.counter != 0) {
        state.counter -= 1;
        return;
    }
    SetVoiceAndChannelVolume(channel, RetriggerVolume(VoiceOf(channel).volume, state.retrigVolumeMode));
    Retrigger(channel);
    state.counter = state.slideStep - 1;
}

void NoteCutTick(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (state.counter != 0) {
        state.counter -= 1;
        return;
    }
    SetChannelVoiceVolume(channel, 0);
    state.tickHandler = nullptr;
}

// The row start held the note back without choosing its sample, so the voice
// may still hold the previous note's sample (or none at all). The delayed
// note is started as the row start would have started it: its sample chosen
// for the note from the channel's instrument, with the note volume the row
// gave it.
void StartDelayedNote(int channel, uint8_t delayedNote) {
    ChannelState& state = channels[channel];
    const Song* song = playState.attachedSong;
    if (!(delayedNote & DelayedNoteOnRow) || !song) {
        TriggerNote(channel);
        return;
    }
    if (state.instrument == 0 || state.instrument > song->instrumentCount) {
        StopChannel(channel);
        return;
    }
    uint8_t volume = state.volume;
    PrepareNewNote(channel, &song->instruments[state.instrument - 1], state.note);
    SelectInstrument(channel, &song->instruments[state.instrument - 1], state.note);
    if (delayedNote & DelayedNoteKeepVolume) state.volume = volume;
    TriggerNote(channel);
}

bool HoldsCommand(const PatternEvent& event, uint8_t command) {
    return event.leftCommand == command || event.rightCommand == command;
}

bool DelaysNote(const PatternEvent& event) {
    auto delays = [](uint8_t command, uint8_t parameter) {
        return command == CommandExtended && (parameter >> 4) == ExtendedNoteDelayCommand;
    };
    return delays(event.leftCommand, event.leftParameter) || delays(event.rightCommand, event.rightParameter);
}

// Where a sample offset needs a note, the note that starts on the row's
// first tick: a real note, neither slid to nor held back.
bool RowStartsNoteNow(int channel) {
    const PatternEvent* event = CurrentRowEvent(channel);
    return event && event->note < kNoteCount && !DelaysNote(*event) &&
           !HoldsCommand(*event, CommandTonePortamento) && !HoldsCommand(*event, CommandTonePortamentoVolumeSlide);
}

void MoveToSampleOffset(int channel, uint8_t offset) {
    if (!VoicePlaysSample(channel)) return;
    int voice = VoiceIndexOf(channel);
    VXA.SetVoicePosition(voice, channels[channel].highOffset * 65536u + offset * 256u);
    if (channels[channel].enabled) VXA.SetVoiceActive(voice, 1);
}

// A note held back by a note delay takes the row's sample offset when it
// starts, where an offset waits for its note.
void OffsetDelayedNote(int channel) {
    const PatternEvent* event = CurrentRowEvent(channel);
    if (!event || !FollowsRule(PlayBehaviourOffsetNeedsNote) || !HoldsCommand(*event, CommandSampleOffset)) return;
    const EffectColumnState& state =
        event->rightCommand == CommandSampleOffset ? channels[channel].right : channels[channel].left;
    MoveToSampleOffset(channel, state.sampleOffsetMemory);
}

void NoteDelayTick(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (state.counter != 0) {
        state.counter -= 1;
        return;
    }
    state.tickHandler = nullptr;
    if (!channels[channel].enabled) return;
    if (channels[channel].note == EventKeyOff) {
        KeyOffChannel(channel);
    } else {
        StartDelayedNote(channel, state.delayedNote);
        if (state.delayedNote & DelayedNoteOnRow) OffsetDelayedNote(channel);
    }
}

uint8_t DelayedNoteOf(int channel) {
    const PatternEvent* event = CurrentRowEvent(channel);
    if (!event || event->note >= kNoteCount) return 0;
    uint8_t bits = DelayedNoteOnRow;
    if (event->instrument == 0 || event->leftCommand == CommandSetVolume ||
        event->rightCommand == CommandSetVolume) {
        bits |= DelayedNoteKeepVolume;
    }
    return bits;
}

}  // namespace

bool RowHoldsNoteDelay(int channel) {
    const PatternEvent* event = CurrentRowEvent(channel);
    return event && DelaysNote(*event);
}

void FirstTickSampleOffset(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    uint8_t offset = Remember(state.sampleOffsetMemory, state.parameter);
    if (FollowsRule(PlayBehaviourOffsetNeedsNote) && !RowStartsNoteNow(channel)) return;
    MoveToSampleOffset(channel, offset);
}

namespace {

void KeyOffTick(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (state.counter != 0) {
        state.counter -= 1;
        return;
    }
    KeyOffChannel(channel);
    state.tickHandler = nullptr;
}

}  // namespace

void FirstTickKeyOff(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if (!FollowsRule(PlayBehaviourKeyOffAtTick) || state.parameter == 0) {
        KeyOffChannel(channel);
        return;
    }
    state.counter = state.parameter;
    state.tickHandler = KeyOffTick;
}

// The position stays inside the envelope's table: the per-tick update reads
// the table at it, and a position past the last point never moves back.
void FirstTickEnvelopePosition(int channel, int column) {
    VoiceState& voice = VoiceOf(channel);
    int32_t last = voice.volumeEnvelopeEnd;
    if (voice.instrument) {
        const Envelope& envelope = voice.instrument->volumeEnvelope;
        if (envelope.table && envelope.tableSize - 1 < last) last = envelope.tableSize - 1;
    }
    if (last < 0) last = 0;
    int32_t position = ColumnState(channel, column).parameter;
    voice.volumeEnvelopePos = position > last ? last : position;
}

namespace {

// The retrigger's interval, and its count afresh, unless the format's
// count goes on across rows (begun afresh only by a note on the row).
void StartRetriggerCount(int channel, EffectColumnState& state, int32_t interval) {
    state.slideStep = interval;
    if (FollowsRule(PlayBehaviourRetriggerCountsOn) && !RowStartsNoteNow(channel)) {
        // The column may have counted other things meanwhile.
        if (state.counter > interval) state.counter = interval;
        return;
    }
    state.counter = interval;
}

}  // namespace

void FirstTickMultiRetrigger(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    uint8_t value = Remember(state.multiRetrigMemory, state.parameter);
    StartRetriggerCount(channel, state, value & 15);
    state.retrigVolumeMode = value >> 4;
    state.tickHandler = MultiRetriggerTick;
}

void ExtendedRetrigger(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    StartRetriggerCount(channel, state, state.parameter & 15);
    state.tickHandler = RetriggerTick;
}

void ExtendedNoteCut(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.counter = state.parameter & 15;
    state.tickHandler = NoteCutTick;
}

void ExtendedNoteDelay(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    state.counter = state.parameter & 15;
    state.delayedNote = DelayedNoteOf(channel);
    state.tickHandler = NoteDelayTick;
}
