// The tick: rows, positions and the notes of each row.
#include "player/sequencer.h"

#include <new>
#include <utility>

#include "platform/interrupt_lock.h"
#include "player/background_voices.h"
#include "player/effect_state.h"
#include "player/frequency_tables.h"
#include "player/instrument_playback.h"
#include "player/play_rules.h"
#include "player/play_state.h"
#include "player/song_arrays.h"
#include "song/effect_command.h"
#include "song/song.h"
#include "sound/sound_device.h"
#include "sound/volume_ramps.h"

namespace {

int Min(int a, int b) { return a < b ? a : b; }

// Channels whose events are read and whose voices are updated: never more
// than the tables hold, the tracks played or the events stored per row.
int ActiveChannelCount() {
    const Song* song = playState.attachedSong;
    if (!song) return 0;
    int count = Min(kPlayerChannels, song->trackCount);
    count = Min(count, playState.patternWidth);
    count = Min(count, song->patternWidth);
    return count < 0 ? 0 : count;
}

const Pattern* PatternNumbered(const Song& song, uint16_t number) {
    return number < song.patternCount ? &song.patterns[number] : nullptr;
}

uint16_t PatternAtPosition(const Song& song, uint16_t position) {
    return position < song.orderCount ? song.orders[position].pattern : 0;
}

// The current pattern's last row as it stands now: the editors may shorten
// or lengthen it during play.
uint16_t CurrentLastRow(const Song& song) {
    const Pattern* pattern = PatternNumbered(song, playState.pattern);
    return pattern ? pattern->lastRow : kDefaultPatternRows - 1;
}

// The event of a track on the current row; the empty event where the
// pattern has no grid, the row lies beyond it, or the track beyond the width.
PatternEvent RowEvent(const Song& song, int track) {
    const Pattern* pattern = PatternNumbered(song, playState.pattern);
    if (!pattern || !pattern->events || track >= song.patternWidth || playState.row > pattern->lastRow) {
        return PatternEvent{};
    }
    PatternEvent event = pattern->events[playState.row * song.patternWidth + track];
    // Note values between the last note and key off are no notes.
    if (event.note >= kNoteCount && event.note != EventKeyOff) event.note = EventNone;
    return event;
}

bool DelaysTrigger(uint8_t command, uint8_t parameter) {
    return command == CommandTonePortamento || command == CommandTonePortamentoVolumeSlide ||
           (command == CommandExtended && (parameter >> 4) == ExtendedNoteDelayCommand);
}

Instrument* InstrumentNumbered(Song& song, int number) {
    return number >= 1 && number <= song.instrumentCount ? &song.instruments[number - 1] : nullptr;
}

// A new instrument number on a row whose note does not start now: the
// sounding note goes on with the new instrument at the old pitch.
void SwitchInstrument(Song& song, int channel, const PatternEvent& event) {
    ChannelState& state = channels[channel];
    if (state.note == EventKeyOff) {
        KeyOffChannel(channel);
        return;
    }
    Instrument* instrument = InstrumentNumbered(song, event.instrument);
    if (!instrument) {
        StopChannel(channel);
    } else {
        SelectInstrument(channel, instrument, state.note);
    }
    if (event.rightCommand == CommandSetVolume) state.volume = event.rightParameter;
    if (event.leftCommand == CommandSetVolume) state.volume = event.leftParameter;
    int32_t period = state.period;
    TriggerNote(channel);
    state.period = period;
}

void StartRowNote(Song& song, int channel, const PatternEvent& event) {
    ChannelState& state = channels[channel];
    if (state.note == EventKeyOff) {
        KeyOffChannel(channel);
        return;
    }
    Instrument* instrument = nullptr;
    if (event.instrument <= song.instrumentCount) instrument = InstrumentNumbered(song, state.instrument);
    if (instrument) {
        SelectInstrument(channel, instrument, state.note);
    } else {
        StopChannel(channel);
    }
    if (event.instrument == 0) state.volume = static_cast<uint8_t>(VoiceOf(channel).volume);
    if (event.leftCommand == CommandSetVolume) state.volume = event.leftParameter;
    if (event.rightCommand == CommandSetVolume) state.volume = event.rightParameter;
    TriggerNote(channel);
    if (FollowsRule(PlayBehaviourWavesRestartOnNote)) {
        // The columns' wave places; whatever else counts there is set afresh
        // by the row's commands, which run after the notes.
        state.left.counter = 0;
        state.right.counter = 0;
    }
}

bool HoldsNoteDelay(const PatternEvent& event) {
    auto delays = [](uint8_t command, uint8_t parameter) {
        return command == CommandExtended && (parameter >> 4) == ExtendedNoteDelayCommand;
    };
    return delays(event.leftCommand, event.leftParameter) || delays(event.rightCommand, event.rightParameter);
}

// An instrument number on a row whose note does not start, where the
// format restarts the sounding note's instrument state instead: the sample
// plays on, with its volume and the envelopes, fadeout and auto-vibrato
// from their start. The number is kept for the next note.
void RestartInstrumentState(int channel, const PatternEvent& event) {
    ChannelState& state = channels[channel];
    state.instrument = event.instrument;
    VoiceState& voice = VoiceOf(channel);
    if (!voice.sample || !voice.instrument) return;
    state.volume = static_cast<uint8_t>(voice.sample->defaultVolume);
    SetChannelVoiceVolume(channel, state.volume);
    StartInstrumentState(channel);
    voice.released = 0;
}

// An instrument number alone, where the format plays the track's last note
// again when the instrument differs or that note has ended.
void ReplayLastNote(Song& song, int channel, const PatternEvent& event) {
    ChannelState& state = channels[channel];
    const int voice = VoiceIndexOf(channel);
    const bool differs = voices[voice].instrument != InstrumentNumbered(song, event.instrument);
    state.instrument = event.instrument;
    if (differs || !voices[voice].sample || !VXA.IsVoiceActive(voice)) {
        StartRowNote(song, channel, event);
        return;
    }
    state.volume = static_cast<uint8_t>(voices[voice].sample->defaultVolume);
    SetChannelVoiceVolume(channel, state.volume);
}

// The formats' rules for an instrument number whose note does not start on
// the row's first tick; false where this program's own apply.
bool InstrumentByFormatsRule(Song& song, int channel, const PatternEvent& event) {
    if (FollowsRule(PlayBehaviourDelayHoldsEvent) && HoldsNoteDelay(event)) {
        // The delayed note starts with it.
        channels[channel].instrument = event.instrument;
        return true;
    }
    if (FollowsRule(PlayBehaviourInstrumentRestartsEnvelopes)) {
        RestartInstrumentState(channel, event);
        return true;
    }
    if (FollowsRule(PlayBehaviourInstrumentReplaysNote) && event.note == EventNone) {
        ReplayLastNote(song, channel, event);
        return true;
    }
    return false;
}

// A note that starts now first deals with what sounds on the track (its
// duplicates, and the sounding note's new-note action), before the row's
// instrument number touches the voice.
void PrepareRowNote(Song& song, int channel, const PatternEvent& event) {
    const int number = event.instrument != 0 ? event.instrument : channels[channel].instrument;
    Instrument* instrument = event.instrument <= song.instrumentCount ? InstrumentNumbered(song, number) : nullptr;
    if (instrument) PrepareNewNote(channel, instrument, event.note);
}

void ProcessChannelNote(Song& song, int channel, const PatternEvent& event) {
    ChannelState& state = channels[channel];
    bool triggers = event.note != EventNone && !DelaysTrigger(event.rightCommand, event.rightParameter) &&
                    !DelaysTrigger(event.leftCommand, event.leftParameter);
    if (triggers && event.note != EventKeyOff) PrepareRowNote(song, channel, event);
    if (event.note != EventNone) state.note = event.note;

    if (event.instrument != 0 && !triggers && InstrumentByFormatsRule(song, channel, event)) {
        state.basePeriod = state.period;
        return;
    }
    if (event.instrument != 0) {
        if (event.instrument != state.instrument) {
            state.instrument = event.instrument;
            if (!triggers) SwitchInstrument(song, channel, event);
        }
        VoiceState& voice = VoiceOf(channel);
        if (voice.sample) {
            state.volume = static_cast<uint8_t>(voice.sample->defaultVolume);
            SetChannelVoiceVolume(channel, state.volume);
        }
    }
    if (triggers) StartRowNote(song, channel, event);
    state.basePeriod = state.period;
}

void ProcessRowNotes(Song& song, int channelCount) {
    for (int channel = 0; channel < channelCount; ++channel) {
        ProcessChannelNote(song, channel, RowEvent(song, channel));
    }
}

// Where the format says so, a pattern played from a position load other
// than a pattern loop's own starts without a loop start.
void ForgetLoopStarts() {
    for (ChannelState& channel : channels) {
        channel.left.loopRow = 0;
        channel.right.loopRow = 0;
    }
}

void LoadPosition(Song& song) {
    playState.newPosition = 0;
    if (!playState.loopJump && FollowsRule(PlayBehaviourLoopStartPerPattern)) ForgetLoopStarts();
    playState.loopJump = 0;
    if (playState.repeatPattern) {
        playState.jumpPending = 0;
    } else if (playState.jumpPending) {
        playState.position = playState.jumpTarget;
        playState.jumpPending = 0;
    } else {
        ++playState.position;
    }
    if (playState.position >= song.orderCount) playState.position = 0;

    OrderEntry* entry = song.orderCount ? &song.orders[playState.position] : nullptr;
    if (playState.position == 0) {
        playState.elapsedExact = 1;
        playState.elapsedTime = 0;
    } else if (entry && playState.elapsedExact) {
        entry->timeStamp = static_cast<int64_t>(playState.elapsedTime);
    } else if (entry && entry->timeStamp != 0 && playState.startRow == 0) {
        playState.elapsedTime = static_cast<uint64_t>(entry->timeStamp);
        playState.elapsedExact = 1;
    }

    playState.pattern = PatternAtPosition(song, playState.position);
    playState.lastRow = CurrentLastRow(song);
    if (playState.startRow > playState.lastRow) playState.startRow = playState.lastRow;
    playState.row = playState.startRow;
}

void AdvanceRow(Song& song) {
    if (playState.newPosition) {
        LoadPosition(song);
    } else {
        ++playState.row;
    }
    playState.lastRow = CurrentLastRow(song);
    playState.rowEvents = playState.row * song.patternWidth;
    // At or past the last row: a pattern shortened under the play position
    // ends at once instead of being read beyond its end.
    if (playState.row >= playState.lastRow) {
        playState.newPosition = 1;
        playState.loopJump = 0;
        playState.startRow = 0;
    }
}

void RunTickHandlers(int channelCount) {
    for (int channel = 0; channel < channelCount; ++channel) {
        ChannelState& state = channels[channel];
        if (state.right.tickHandler) state.right.tickHandler(channel, RightColumn);
        if (state.left.tickHandler) state.left.tickHandler(channel, LeftColumn);
    }
}

void AdvanceSong(Song& song, int channelCount) {
    playState.elapsedTime += static_cast<uint64_t>(playState.clocksPerTick);
    if (playState.tickCountdown <= 0) {
        playState.tickCountdown = playState.speed;
        if (playState.patternDelay != 0) {
            RunFirstTickEffects(channelCount);
            --playState.patternDelay;
        } else {
            AdvanceRow(song);
            ProcessRowNotes(song, channelCount);
            RunFirstTickEffects(channelCount);
        }
    }
    --playState.tickCountdown;
    RunTickHandlers(channelCount);
}

}  // namespace

namespace {

PlayerTickWatcher tickWatcher = nullptr;

void RunPlayerTick() {
    Song* song = playState.attachedSong;
    if (!song) return;
    // Nothing the tick does changes the song's or the play state's widths.
    int channelCount = ActiveChannelCount();
    if (playState.playing) AdvanceSong(*song, channelCount);
    for (int voice = 0; voice < channelCount; ++voice) UpdateVoice(voice);
    UpdateBackgroundVoices();
}

}  // namespace

void PlayerTick() {
    if (tickWatcher)
        tickWatcher(RunPlayerTick);
    else
        RunPlayerTick();
}

void SetPlayerTickWatcher(PlayerTickWatcher watcher) { tickWatcher = watcher; }

void PlayerIdleTick() {}

void ResetPlayerTables() {
    platform::InterruptGuard guard;
    ResetPlayerRecords();
}

namespace {

// What the tick reads is replaced, never changed in place: each new array
// is built without the interrupt lock, swapped in under it, and the old one
// freed after it, so the tick never waits on the allocator nor reads freed
// memory.

// Grows the order list to one entry of pattern 0; false without memory.
bool GiveFirstOrder(Song& song) {
    auto* orders = new (std::nothrow) OrderEntry[1];
    if (!orders) return false;
    int count = 1;
    SwapSongOrders(song, orders, count);
    delete[] orders;  // the old list
    return true;
}

bool GrowPatterns(Song& song, int count) {
    if (count <= song.patternCount) return true;
    auto* patterns = new (std::nothrow) Pattern[count];
    if (!patterns) return false;
    for (int i = 0; i < song.patternCount; ++i) patterns[i] = song.patterns[i];
    SwapSongPatterns(song, patterns, count);
    delete[] patterns;  // the old array: its records moved
    return true;
}

// Every pattern the order list names exists and has rows to play.
void CompleteOrderList(Song& song) {
    if (song.orderCount == 0 || !song.orders) GiveFirstOrder(song);
    int needed = 0;
    for (int i = 0; i < song.orderCount; ++i) {
        if (song.orders[i].pattern + 1 > needed) needed = song.orders[i].pattern + 1;
    }
    // The count is 16 bits: an order naming pattern 65535 cannot be given
    // its pattern, and plays as an empty one like any other missing pattern.
    if (needed > UINT16_MAX) needed = UINT16_MAX;
    // Without memory the missing patterns stay missing and play as empty.
    GrowPatterns(song, needed);
    for (int i = 0; i < song.orderCount; ++i) {
        song.orders[i].timeStamp = 0;
        if (song.orders[i].pattern >= song.patternCount) continue;
        Pattern& pattern = song.patterns[song.orders[i].pattern];
        if (pattern.events || song.patternWidth == 0) continue;
        Pattern fresh;
        fresh.events = AllocatePatternEvents(song.patternWidth, kDefaultPatternRows);
        if (!fresh.events) continue;
        fresh.lastRow = kDefaultPatternRows - 1;
        SwapSongPatternGrid(song, song.orders[i].pattern, fresh);
        pattern.name[0] = 0;  // the tick never reads names
    }
}

// Each track's panning, surround and filter as the song starts.
void ResetTrackPanning(const Song& song) {
    for (int k = 0; k < kPlayerChannels; ++k) {
        ChannelState& channel = channels[k];
        const uint8_t surround = (song.initialSurround >> k) & 1;
        channel.surround = surround;
        voices[k].surround = surround;
        SetChannelVoicePanning(k, 2 * song.initialPanning[k]);
        if (surround) VXA.SetVoiceSurround(k, 1);
        channel.instrument = 0;
        channel.vibratoWave = sineWave;
        channel.tremoloWave = sineWave;
        channel.midiOut = nullptr;
        channel.filterCutoff = 127;
        channel.filterResonance = 0;
    }
}

}  // namespace

void PrepareSong(Song* song) {
    if (!song) return;
    SetSongEndHook(PlayerForgetSong);
    // Allocates: before the lock, which only guards the switch-over below.
    CompleteOrderList(*song);
    platform::InterruptGuard guard;
    playState.tickCountdown = 0;
    // A speed of 0 (or less) would hold play on one row forever.
    if (song->initialSpeed > 0) playState.speed = song->initialSpeed;
    playState.elapsedTime = 0;
    int32_t tempo = song->initialTempo;
    playState.tempo = static_cast<uint8_t>(tempo < 0 ? 0 : (tempo > 255 ? 255 : tempo));
    playState.row = 0;
    playState.position = 0;
    playState.elapsedExact = 1;

    playState.pattern = PatternAtPosition(*song, 0);
    playState.attachedSong = song;
    playState.newPosition = 1;
    playState.loopJump = 0;
    playState.jumpPending = 1;
    playState.jumpTarget = 0;
    playState.startRow = 0;
    playState.patternWidth = song->patternWidth;
    playState.globalVolume = 64;
    playState.randomState = PlayState::kRandomSeed;

    song->SetFrequencyTable(song->flags);
    SetQuickVolumeRamps(FollowsRule(PlayBehaviourQuickVolumeRamps));
    if (song->trackCount <= 0) song->trackCount = 4;
    VXA.SetVoiceCount(Min(song->trackCount, kPlayerVoices));
    for (int k = 0; k < kPlayerChannels; ++k) channels[k].voice = k;
    ResetTrackPanning(*song);

    VXA.SetTickCallback(PlayerTick);
    SetPlayTempo(playState.tempo);
}

void PlayerForgetSong(Song* song) {
    platform::InterruptGuard guard;
    if (!song || playState.attachedSong != song) return;
    playState.attachedSong = nullptr;
    playState.playing = 0;
    VXA.SetTickCallback(PlayerIdleTick);
    // Voices still point into the dying song's instruments and samples.
    StopAllVoices();
}

Song* GetAttachedSong() { return playState.attachedSong; }
