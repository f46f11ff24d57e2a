// The door and the sample memory it guards, with the real mixer: whatever
// started a voice (a note, a fade of an older note, a preview of part of a
// sample), no voice reads memory once it is freed or replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../sound/mixer_fixture.h"
#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/live_song.h"
#include "edit/song_door.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

bool ReadsMemory(const Voice& voice, const SampleMemory& memory) {
    return voice.active && AddressWithin(voice.data, memory.begin, memory.end);
}

void FillTone(Sample& sample, uint32_t frames, int seed, int32_t loopType = LoopForward) {
    InitSample(sample);
    ASSERT_EQ(AllocateSampleData(&sample, frames), 0);
    sample.length = frames;
    for (uint32_t i = 0; i < frames; ++i) sample.data[i] = static_cast<int8_t>((i * (seed + 3)) & 0x7f);
    sample.loopType = loopType;
    sample.loopStart = frames / 4;
    sample.loopEnd = frames;
    PrepareLoopTail(&sample);
    ComputeSampleTuning(sample);
}

class SongDoor : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMixer(OutputStereo | Output16Bit, InterpolationRamping, 8);
        ResetPlayerTables();
        ResetResidentSampleList();
        door::ReplaceSong(new Song);
    }
    void TearDown() override {
        door::ReplaceSong(new Song);
        ResetPlayerTables();
        InstallDefaultDeviceTable();
    }
    // Instrument `count` tones of one sample each.
    Song& SongWithInstruments(int count) {
        Song* song = new Song;
        song->instruments = new Instrument[count];
        song->instrumentCount = static_cast<uint8_t>(count);
        for (int i = 0; i < count; ++i) {
            InitInstrument(song->instruments[i]);
            EXPECT_TRUE(SetSampleCount(song->instruments[i], 1));
            FillTone(song->instruments[i].samples[0], 3000 + 100 * static_cast<uint32_t>(i), i);
        }
        door::ReplaceSong(song);
        return *song;
    }
};

// With ramping a start fades the sounding note out first: a third start
// inside that fade leaves the mixer reading the first sample while the
// player remembers only the last two.
TEST_F(SongDoor, FreeingASampleEndsAFadeThePlayerNoLongerRemembers) {
    Song& song = SongWithInstruments(3);
    Sample& first = song.instruments[0].samples[0];
    const SampleMemory memory = SampleMemoryOf(&first);
    Play(0, &first, 64, 22050);
    Mix(256);
    for (int i = 1; i < 3; ++i) VXA.StartVoice(0, &song.instruments[i].samples[0]);
    ASSERT_TRUE(ReadsMemory(mixerVoices[0], memory)) << "the fade should still read the first sample";
    FreeSampleData(&first);
    EXPECT_FALSE(ReadsMemory(mixerVoices[0], memory));
    EXPECT_EQ(mixerVoices[0].pendingSample, nullptr);
    Mix(4096);  // under the address sanitizer: nothing reads the freed buffer
}

// A preview plays part of a sample through a record of its own: replacing
// or clearing the owner ends it, judged by the buffer it reads.
TEST_F(SongDoor, APreviewOfPartOfASampleEndsWhenItsBufferGoes) {
    struct Case {
        const char* name;
        void (*replace)(Song& song);
    };
    const Case cases[] = {
        {"instrument exchanged",
         [](Song& song) {
             Instrument fresh;
             InitInstrument(fresh);
             door::ExchangeInstrumentRecord(song, 1, fresh);
             ReleaseInstrument(fresh);
         }},
        {"sample exchanged",
         [](Song& song) {
             Sample fresh;
             FillTone(fresh, 100, 9);
             door::ExchangeSampleRecord(song.instruments[0], 0, fresh);
             FreeSample(fresh);
         }},
        {"sample taken off the instrument",
         [](Song& song) {
             Sample taken;
             ASSERT_TRUE(door::TakeLastSample(song.instruments[0], taken));
             FreeSample(taken);
         }},
        {"song replaced", [](Song&) { door::ReplaceSong(new Song); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Song& song = SongWithInstruments(2);
        Sample& live = song.instruments[0].samples[0];
        const SampleMemory memory = SampleMemoryOf(&live);
        Sample preview = live;
        preview.data = live.data + 1000;
        preview.length = 500;
        preview.loopType = LoopOff;
        preview.registryIndex = 0;
        preview.savedLoopTail = nullptr;
        Play(5, &preview, 64, 22050);
        Mix(256);
        ASSERT_TRUE(ReadsMemory(mixerVoices[5], memory));
        c.replace(song);
        EXPECT_FALSE(ReadsMemory(mixerVoices[5], memory));
        Mix(1024);
    }
}

// The resident list knows samples by the address of their records: after an
// exchange it names the live record, never the one that was handed back.
TEST_F(SongDoor, ExchangedSamplesKeepTheResidentListOnLiveRecords) {
    Song& song = SongWithInstruments(1);
    Sample& live = song.instruments[0].samples[0];
    RegisterSample(&live);
    Sample fresh;
    FillTone(fresh, 777, 4);
    RegisterSample(&fresh);  // as a reader registers what it loads
    ExchangeSample(live, fresh);
    ASSERT_GT(live.registryIndex, 0);
    EXPECT_EQ(residentSamples.entries[live.registryIndex], &live);
    ASSERT_GT(fresh.registryIndex, 0);
    EXPECT_EQ(residentSamples.entries[fresh.registryIndex], &fresh);
    FreeSample(fresh);
    for (int i = 1; i <= residentSamples.count; ++i) EXPECT_NE(residentSamples.entries[i], &fresh);
    EXPECT_EQ(live.length, 777u);
}

// A loop changes while the sample plays: the points and the tail change
// together, so the tail always continues the loop the points describe.
TEST_F(SongDoor, ALoopChangesWithItsTailAndMarksTheSong) {
    Song& song = SongWithInstruments(1);
    Sample& sample = song.instruments[0].samples[0];
    std::vector<int8_t> original(sample.data, sample.data + sample.length);
    songModified = 0;
    ASSERT_TRUE(door::ChangeSampleLoop(sample, 100, 900, LoopForward));
    EXPECT_EQ(songModified, 1);
    EXPECT_EQ(0, std::memcmp(sample.data + 900, sample.data + 100, 800));
    ASSERT_TRUE(door::ChangeSampleLoop(sample, 0, 0, LoopOff));
    EXPECT_EQ(0, std::memcmp(sample.data, original.data(), original.size())) << "the sample's own bytes come back";
    ASSERT_TRUE(door::ChangeSampleLoop(sample, 50, 5000, LoopPingPong));
    EXPECT_EQ(sample.loopEnd, sample.length) << "a loop never ends past the data";
}

// Two records sharing one buffer (an IT instrument's keyboard shifts): a
// loop changed in place on one, by the editors or by undoing a change of
// properties, gives it a buffer of its own; the other keeps its bytes, its
// loop and its tail, and no freed tail store is used.
TEST_F(SongDoor, ALoopChangedOnASharedBufferLeavesTheOtherRecordAlone) {
    const struct {
        const char* name;
        void (*change)(Sample& sample);
    } cases[] = {
        {"loop moved", [](Sample& sample) { ASSERT_TRUE(door::ChangeSampleLoop(sample, 100, 900, LoopPingPong)); }},
        {"properties undone",
         [](Sample& sample) {
             Sample before = sample;
             before.loopType = LoopOff;
             auto step = SamplePropertiesStep(1, 0, before);
             ASSERT_TRUE(step->Exchange());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Song& song = SongWithInstruments(1);
        Instrument& instrument = song.instruments[0];
        Sample extra;
        InitSample(extra);
        ASSERT_TRUE(door::AppendSample(instrument, extra));
        Sample& first = instrument.samples[0];
        Sample& second = instrument.samples[1];
        second.length = first.length;
        second.loopType = first.loopType;
        second.loopStart = first.loopStart;
        second.loopEnd = first.loopEnd;
        ASSERT_TRUE(ShareSampleData(&first, &second));
        const std::vector<int8_t> tail(second.data + second.loopEnd, second.data + second.loopEnd + 64);
        const int8_t* shared = second.data;
        c.change(first);
        EXPECT_NE(first.data, shared);
        EXPECT_EQ(second.data, shared);
        EXPECT_FALSE(SampleDataShared(&second));
        EXPECT_EQ(second.loopType, LoopForward);
        EXPECT_EQ(0, std::memcmp(second.data + second.loopEnd, tail.data(), tail.size())) << "the other's tail";
        Play(0, &second, 64, 22050);
        Mix(2048);  // under the address sanitizer: every byte read is still there
    }
}

// Each kind of step: do, undo gives the state before, redo the state after.
TEST_F(SongDoor, EveryStepUndoesAndRedoes) {
    Song& song = SongWithInstruments(2);
    auto lengthOfFirst = [] { return door::LiveSong().instruments[0].samples[0].length; };
    const uint32_t before = lengthOfFirst();

    const UndoScope sampleScope{14, SampleKey(1, 0)};
    Sample fresh;
    FillTone(fresh, 123, 7);
    {
        EditAction action(sampleScope, "replace");
        door::ExchangeSampleRecord(song.instruments[0], 0, fresh);
        editHistory.Push(SampleStep(1, 0, fresh));
    }
    EXPECT_EQ(lengthOfFirst(), 123u);
    EXPECT_FALSE(editHistory.Undo({2, SampleKey(1, 0)})) << "another window's history is its own";
    EXPECT_FALSE(editHistory.Undo({14, SampleKey(2, 0)})) << "and another sample's";
    ASSERT_TRUE(editHistory.Undo(sampleScope));
    EXPECT_EQ(lengthOfFirst(), before);
    ASSERT_TRUE(editHistory.Redo(sampleScope));
    EXPECT_EQ(lengthOfFirst(), 123u);

    const UndoScope listScope{3, InstrumentListKey()};
    {
        EditAction action(listScope, "sub instrument");
        Instrument taken;
        ASSERT_TRUE(door::TakeLastInstrument(song, taken));
        editHistory.Push(InstrumentListStep(&taken));
    }
    EXPECT_EQ(song.instrumentCount, 1);
    ASSERT_TRUE(editHistory.Undo(listScope));
    ASSERT_EQ(song.instrumentCount, 2);
    EXPECT_EQ(song.instruments[1].sampleCount, 1);
    ASSERT_TRUE(editHistory.Redo(listScope));
    EXPECT_EQ(song.instrumentCount, 1);

    const UndoScope orderScope{4, OrderListKey()};
    const int ordersBefore = song.orderCount;
    {
        EditAction action(orderScope, "insert entry");
        auto* orders = new OrderEntry[ordersBefore + 2];
        int count = ordersBefore + 2;
        door::ExchangeOrders(song, orders, count);
        editHistory.Push(OrdersStep(orders, count));
    }
    EXPECT_EQ(song.orderCount, ordersBefore + 2);
    ASSERT_TRUE(editHistory.Undo(orderScope));
    EXPECT_EQ(song.orderCount, ordersBefore);

    // A step whose sample is gone is refused, not applied elsewhere.
    Instrument removed;
    ASSERT_TRUE(door::TakeLastInstrument(song, removed));
    ReleaseInstrument(removed);
    EXPECT_EQ(editHistory.Undo(sampleScope).outcome, HistoryResult::Refused);
    EXPECT_FALSE(editHistory.CanUndo(sampleScope)) << "the refused entry left the history";

    door::ReplaceSong(new Song);
    EXPECT_EQ(editHistory.Levels(), 0u) << "the history belongs to one song";
}

// The history keeps at most its memory bound, dropping the oldest steps and
// freeing what they hold.
TEST_F(SongDoor, TheHistoryDropsTheOldestStepsBeyondItsBounds) {
    Song& song = SongWithInstruments(1);
    const uint32_t frames = 8u << 20;
    for (int i = 0; i < 40; ++i) {
        // Silence: the pages of a large buffer are never touched.
        Sample fresh;
        InitSample(fresh);
        ASSERT_EQ(AllocateSampleData(&fresh, frames), 0);
        fresh.length = frames;
        {
            EditAction action({14, SampleKey(1, 0)}, "replace");
            door::ExchangeSampleRecord(song.instruments[0], 0, fresh);
            editHistory.Push(SampleStep(1, 0, fresh));
        }
        ASSERT_LE(editHistory.Bytes(), EditHistory::kMaxBytes + frames + sizeof(Sample) + 256);
    }
    EXPECT_LT(editHistory.Levels(), 40u);
    EXPECT_TRUE(editHistory.CanUndo({14, SampleKey(1, 0)}));
}

// Names are written through the door: cut to fit with their terminator,
// the rest cleared, and the song marked changed only when the name changed.
TEST_F(SongDoor, WriteNameCutsClearsAndMarksOnlyChanges) {
    struct Case {
        const char* text;
        const char* stored;
        bool changes;
    };
    const Case cases[] = {
        {"bass", "bass", true},
        {"bass", "bass", false},  // the same again
        {"", "", true},
        {"a name longer than fits", "a name ", true},
        {"a name longer than it can hold", "a name ", false},  // cut to the same
    };
    char name[8];
    std::memset(name, 'x', sizeof name);
    name[7] = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        songModified = 0;
        const uint32_t generation = door::editGeneration;
        EXPECT_EQ(door::WriteName(name, sizeof name, c.text), c.changes);
        EXPECT_STREQ(name, c.stored);
        for (size_t i = std::strlen(c.stored); i < sizeof name; ++i) EXPECT_EQ(name[i], 0) << i;
        EXPECT_EQ(songModified, c.changes ? 1 : 0);
        EXPECT_EQ(door::editGeneration != generation, c.changes);
    }
}

// The track counter's change: the grids widen with their events in place,
// and only a change marks the song.
TEST_F(SongDoor, SetTrackCountWidensAndMarksOnlyChanges) {
    Song& song = door::LiveSong();
    // One pattern of two rows in place of what the player made.
    for (int p = 0; p < song.patternCount; ++p) delete[] song.patterns[p].events;
    delete[] song.patterns;
    song.patterns = new Pattern[1];
    song.patternCount = 1;
    song.patterns[0].lastRow = 1;
    song.patterns[0].events = AllocatePatternEvents(song.patternWidth, 2);
    const int width = song.patternWidth;
    song.patterns[0].events[width + 1].note = 40;  // row 1, track 1
    struct Case {
        int wanted, result;
        bool changes;
    };
    for (Case c : {Case{width + 2, width + 2, true}, Case{width + 2, width + 2, false}, Case{2, 2, true},
                   Case{0, 1, true}, Case{kMaxTracks + 5, kMaxTracks, true}}) {
        SCOPED_TRACE(c.wanted);
        songModified = 0;
        const uint32_t generation = door::editGeneration;
        EXPECT_EQ(door::SetTrackCount(song, c.wanted), c.result);
        EXPECT_EQ(song.trackCount, c.result);
        EXPECT_GE(song.patternWidth, song.trackCount);
        EXPECT_EQ(song.patterns[0].events[song.patternWidth + 1].note, 40);
        EXPECT_EQ(songModified, c.changes ? 1 : 0);
        EXPECT_EQ(door::editGeneration != generation, c.changes);
    }
}

}  // namespace
