/*
 * Tests how the player turns pattern events into voice starts, pitch, volume and voice release,
 * and how it copes with muted channels, stopped instruments and a deleted song. Each test builds a
 * small song through the PlayerTest helpers, calls Play, and advances with Tick. It then checks
 * the calls recorded by the device and the state of the channels and voices. Table-driven tests
 * call TearDown and then SetUp before each case, so no player or song state carries over between
 * cases.
 */
#include <gtest/gtest.h>

#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/effect_command.h"
#include "recording_device.h"

// Row 0 starts note 48 of instrument 1 on track 0; row 1 holds the event
// under test. Counts the voice starts of row 1's first tick.
TEST_F(PlayerTest, WhichEventsStartANoteAtTheRowStart) {
    // starts is the expected number of SlotStartVoice calls for voice 0 on row 1's first tick, and
    // channelNote is the note channel 0 holds afterwards. Instrument 9 lies beyond the list
    // because only two instruments are added.
    struct Case {
        const char* name;
        PatternEvent event;
        int starts;
        int channelNote;
    } cases[] = {
        {"note", Note(50, 1), 1, 50},
        {"note without instrument", Note(50), 1, 50},
        {"tone portamento right", NoteWith(50, 1, CommandTonePortamento, 0x10), 0, 50},
        {"tone portamento left", NoteWith(50, 1, 0, 0, CommandTonePortamento, 0x10), 0, 50},
        {"porta and volume slide", NoteWith(50, 0, CommandTonePortamentoVolumeSlide, 0x10), 0, 50},
        {"note delay", NoteWith(50, 1, CommandExtended, 0xD3), 0, 50},
        {"note cut is no delay", NoteWith(50, 1, CommandExtended, 0xC3), 1, 50},
        {"value above the notes", Note(120, 1), 0, 48},
        {"value below key off", Note(253), 0, 48},
        {"instrument alone", Note(EventNone, 1), 0, 48},
        {"other instrument alone restarts", Note(EventNone, 2), 1, 48},
        {"other instrument with portamento restarts", NoteWith(50, 2, CommandTonePortamento, 0x10), 1, 50},
        {"instrument beyond the list", Note(50, 9), 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AddInstrument();
        AddInstrument(16726);
        AddPattern(4, {{0, 0, Note(48, 1)}, {1, 0, c.event}});
        SetOrders({0});
        song->initialSpeed = 2;
        Play();
        Tick(2);
        // Checks that row 0 started its one voice before row 1 is counted, so a failure in row 0
        // is not reported as a wrong count for the case.
        ASSERT_EQ(device.CountOf(SlotStartVoice, 0), 1);
        device.Clear();
        Tick(1);
        EXPECT_EQ(device.CountOf(SlotStartVoice, 0), c.starts);
        EXPECT_EQ(GetChannelNote(0), c.channelNote);
    }
}

TEST_F(PlayerTest, InstrumentSwitchWithoutNoteKeepsThePitch) {
    AddInstrument();
    AddInstrument(16726);  // one octave up at the same note
    AddPattern(4, {{0, 0, Note(48, 1)}, {1, 0, Note(EventNone, 2)}});
    SetOrders({0});
    song->initialSpeed = 1;
    Play();
    Tick(1);
    // At speed 1 each Tick is one row, so this is the period set by row 0's note with instrument
    // 1.
    int32_t period = channels[0].period;
    Tick(1);
    EXPECT_EQ(GetVoiceInstrument(0), &song->instruments[1]);
    // Instrument 2 has a different rate, yet the period stays the same, so an instrument change
    // without a note must not recompute the pitch.
    EXPECT_EQ(channels[0].period, period);
    EXPECT_EQ(GetChannelBasePeriod(0), period);
}

// Row 0 plays instrument 1 (default volume 40) at volume 30; row 1 holds the
// event under test.
TEST_F(PlayerTest, NoteVolumeRules) {
    struct Case {
        const char* name;
        PatternEvent event;
        int volume;
    } cases[] = {
        {"note without instrument keeps the volume", Note(50), 30},
        {"note with instrument takes the default", Note(50, 1), 40},
        {"instrument alone restores the default", Note(EventNone, 1), 40},
        {"set volume overrides", NoteWith(50, 1, CommandSetVolume, 10), 10},
        {"right column wins", NoteWith(50, 0, CommandSetVolume, 10, CommandSetVolume, 20), 10},
        {"set volume is held to 64", NoteWith(50, 0, CommandSetVolume, 90), 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AddInstrument(8363, 48, 40);
        AddPattern(4, {{0, 0, NoteWith(48, 1, CommandSetVolume, 30)}, {1, 0, c.event}});
        SetOrders({0});
        song->initialSpeed = 1;
        Play();
        Tick(1);
        ASSERT_EQ(GetVoiceVolume(0), 30);
        Tick(1);
        EXPECT_EQ(GetVoiceVolume(0), c.volume);
        // The device receives the voice volume scaled by 256, for example 30 becomes 7680.
        EXPECT_EQ(device.LastVolume(0), c.volume * 256);
    }
}

TEST_F(PlayerTest, KeyOffReleasesWithVolumeEnvelopeAndStopsWithout) {
    for (bool envelope : {true, false}) {
        SCOPED_TRACE(envelope);
        TearDown();
        SetUp();
        int instrument = AddInstrument();
        // With an envelope, a key-off only releases the voice, which keeps its instrument and gets
        // no SetVoiceActive call. Without one, the voice is freed and the device is told it is
        // inactive.
        if (envelope) SetEnvelope(InstrumentAt(instrument).volumeEnvelope, {{0, 128}, {50, 128}});
        AddPattern(4, {{0, 0, Note(48, 1)}, {1, 0, Note(EventKeyOff)}});
        SetOrders({0});
        song->initialSpeed = 1;
        Play();
        Tick(1);
        device.Clear();
        Tick(1);
        EXPECT_EQ(GetChannelNote(0), EventKeyOff);
        if (envelope) {
            EXPECT_EQ(GetVoiceInstrument(0), &InstrumentAt(instrument));
            EXPECT_EQ(voices[0].released, 1);
            EXPECT_EQ(device.CountOf(SlotSetVoiceActive, 0), 0);
        } else {
            EXPECT_EQ(GetVoiceInstrument(0), nullptr);
            EXPECT_EQ(device.Last(SlotSetVoiceActive, 0), 0);
        }
    }
}

TEST_F(PlayerTest, ChannelLoopsStayWithinTracksWidthAndTables) {
    struct Case {
        int width;
        int trackCount;
        int playedTracks;
    } cases[] = {{4, 2, 2}, {4, 4, 4}, {40, 32, 32}, {40, 40, 32}};
    for (const Case& c : cases) {
        // The trace label packs both numbers, so width 40 with 32 tracks shows as 4032.
        SCOPED_TRACE(c.width * 100 + c.trackCount);
        TearDown();
        SetUp();
        song->patternWidth = static_cast<uint8_t>(c.width);
        song->trackCount = c.trackCount;
        int instrument = AddInstrument();
        int pattern = AddPattern(2);
        for (int track = 0; track < c.width; ++track)
            song->patterns[pattern].events[track] = Note(48, instrument);
        SetOrders({0});
        Play();
        Tick(3);
        EXPECT_LE(device.voiceCount, 32);
        int started = 0;
        for (const DeviceCall& call : device.CallsTo(SlotStartVoice)) {
            EXPECT_LT(call.voice, c.playedTracks);
            ++started;
        }
        EXPECT_EQ(started, c.playedTracks);
        song->Stop();
    }
}

TEST_F(PlayerTest, PatternShrunkUnderThePlayPositionIsNotReadBeyond) {
    struct Case {
        const char* name;
        int newRows;  // 0: the grid is removed
    } cases[] = {{"shortened", 32}, {"emptied", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        int instrument = AddInstrument();
        AddPattern(64);
        AddPattern(8, {{0, 0, Note(48, instrument)}});
        SetOrders({0, 1});
        song->initialSpeed = 1;
        Play();
        // At speed 1, 41 ticks leave the play position on row 40, which is beyond the new last row
        // 31 when the pattern is shortened.
        Tick(41);
        ASSERT_EQ(GetRow(), 40);
        Pattern& pattern = song->patterns[0];
        delete[] pattern.events;
        pattern.events = c.newRows ? AllocatePatternEvents(song->patternWidth, c.newRows) : nullptr;
        // An emptied pattern keeps 63 as its last row, while events becomes null.
        pattern.lastRow = static_cast<uint16_t>(c.newRows ? c.newRows - 1 : 63);
        if (c.newRows == 0) {
            // Without a grid the pattern plays on as empty rows.
            Tick(23);
            // 23 more rows take the position from row 40 to row 63.
            EXPECT_EQ(GetRow(), 63);
        }
        Tick(2);
        EXPECT_EQ(GetPosition(), 1);
        // The only SlotStartVoice call comes from pattern 1's note, which shows that nothing was
        // read from pattern 0's old rows.
        EXPECT_EQ(device.CountOf(SlotStartVoice), 1);
    }
}

TEST_F(PlayerTest, MutedChannelStopsAtOnceAndIgnoresNotes) {
    int instrument = AddInstrument();
    AddPattern(4, {{0, 0, Note(48, instrument)}, {0, 1, Note(48, instrument)},
                   {1, 0, Note(50, instrument)}, {1, 1, Note(50, instrument)}});
    SetOrders({0});
    song->initialSpeed = 1;
    Play();
    Tick(1);
    device.Clear();
    SetChannelEnabled(0, 0);
    // Disabling the channel stops its voice straight away, before any further tick.
    EXPECT_EQ(device.Last(SlotSetVoiceActive, 0), 0);
    EXPECT_EQ(GetVoiceInstrument(0), nullptr);
    EXPECT_EQ(IsChannelEnabled(0), 0);
    Tick(1);
    EXPECT_EQ(device.CountOf(SlotStartVoice, 0), 0);
    EXPECT_EQ(device.CountOf(SlotStartVoice, 1), 1);
}

TEST_F(PlayerTest, StopInstrumentStopsOnlyItsVoices) {
    int first = AddInstrument();
    int second = AddInstrument();
    // PlayNote starts voices directly without a song. Voices 0 and 2 use the first instrument and
    // voice 1 uses the second.
    PlayNote(0, &InstrumentAt(first), 48);
    PlayNote(1, &InstrumentAt(second), 48);
    PlayNote(2, &InstrumentAt(first), 50);
    StopInstrument(&InstrumentAt(first));
    EXPECT_EQ(GetVoiceInstrument(0), nullptr);
    EXPECT_EQ(GetVoiceInstrument(1), &InstrumentAt(second));
    EXPECT_EQ(GetVoiceInstrument(2), nullptr);
    StopAllVoices();
    EXPECT_EQ(GetVoiceInstrument(1), nullptr);
}

TEST_F(PlayerTest, DestroyedSongLeavesNothingForTheTick) {
    int instrument = AddInstrument();
    AddPattern(4, {{0, 0, Note(48, instrument)}});
    SetOrders({0});
    Play();
    Tick(1);
    ASSERT_NE(GetVoiceSample(0), nullptr);
    delete song;
    // Resetting the pointer leaves the fixture without a pointer to the deleted song.
    song = nullptr;
    EXPECT_EQ(GetAttachedSong(), nullptr);
    // Once the song is deleted, the device's tick callback is swapped to the idle tick, and the
    // voices lose their sample and instrument.
    EXPECT_EQ(device.tick, &PlayerIdleTick);
    EXPECT_EQ(GetVoiceSample(0), nullptr);
    EXPECT_EQ(GetVoiceInstrument(0), nullptr);
    PlayerTick();  // a stale callback must not touch anything
}
