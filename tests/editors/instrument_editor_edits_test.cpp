// The instrument editor's changes to the song's records: samples added and
// removed, loop and sustain loop points in frames, quality conversion, the
// note map and the envelope points (the pitch envelope's too).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edit/edit_history.h"
#include "edit/instrument_edits.h"
#include "edit/property_undo.h"
#include "edit/song_door.h"
#include "editors/piano.h"
#include "editors/sample_editor.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

namespace {

// The instrument is the current song's first, as the editor's is.
class InstrumentEdits : public ::testing::Test {
protected:
    // The fixture binds its instrument reference before SetUp runs, so the static helper does all
    // the global resetting and song creation while the object is still being constructed.
    InstrumentEdits() : instrument(SongWithOneInstrument()) {}
    // Every global the edits touch (device table, resident sample list, player tables and edit
    // history) is reset before a new song is made, so each test starts from the same state. The
    // reference returned is to the song's own first instrument, not to the local copy that was
    // appended.
    static Instrument& SongWithOneInstrument() {
        InstallDefaultDeviceTable();
        ResetResidentSampleList();
        ResetPlayerTables();
        editHistory.Clear();
        currentSong = new Song;
        Instrument fresh;
        InitInstrument(fresh);
        door::AppendInstrument(*currentSong, fresh);
        return currentSong->instruments[0];
    }
    // Tests check that an edit sets this flag to 1, so it starts each test at 0.
    void SetUp() override { songModified = 0; }
    // The history is emptied before the song is deleted, and the device table and resident list
    // are reset again so that no sample registered by this test stays registered.
    void TearDown() override {
        editHistory.Clear();
        delete currentSong;
        currentSong = nullptr;
        InstallDefaultDeviceTable();
        ResetResidentSampleList();
    }
    // A sample of these bytes, registered as a loaded one.
    Sample& WithSample(const std::vector<int8_t>& bytes, bool sixteenBit) {
        // EXPECT is used instead of ASSERT because gtest's fatal assertions cannot appear in a
        // function that returns a value. The added sample is always the last one, at index
        // sampleCount - 1.
        EXPECT_EQ(AddInstrumentSample(instrument), 0);
        Sample& sample = instrument.samples[instrument.sampleCount - 1];
        EXPECT_EQ(AllocateSampleData(&sample, static_cast<uint32_t>(bytes.size())), 0);
        // The copy is skipped for an empty vector, whose data() may be null.
        if (!bytes.empty()) std::memcpy(sample.data, bytes.data(), bytes.size());
        // The length counts bytes, not frames. For a 16-bit sample, 2000 bytes are 1000 frames, as
        // the loop test checks.
        sample.length = static_cast<uint32_t>(bytes.size());
        sample.flags = sixteenBit ? Sample16Bit : 0;
        // The loop tail is prepared on the copied bytes before the sample is registered, as with a
        // sample that was loaded.
        PrepareLoopTail(&sample);
        RegisterSample(&sample);
        return sample;
    }
    Instrument& instrument;
};

// kMaxInstrumentSamples is 100. A 101st add returns 1 and leaves the count at 100. Removal takes
// only the last sample, so the names at indexes 0 and 98 survive. Once every sample is gone the
// array pointer is null, and one more removal returns 1.
TEST_F(InstrumentEdits, AddStopsAtOneHundredSamplesAndSubRemovesTheLast) {
    for (int i = 0; i < kMaxInstrumentSamples; ++i) ASSERT_EQ(AddInstrumentSample(instrument), 0);
    EXPECT_EQ(instrument.sampleCount, 100);
    EXPECT_EQ(AddInstrumentSample(instrument), 1);
    EXPECT_EQ(instrument.sampleCount, 100);
    std::strcpy(instrument.samples[0].name, "first");
    std::strcpy(instrument.samples[98].name, "second last");
    EXPECT_EQ(RemoveLastInstrumentSample(instrument), 0);
    EXPECT_EQ(instrument.sampleCount, 99);
    EXPECT_STREQ(instrument.samples[0].name, "first");
    EXPECT_STREQ(instrument.samples[98].name, "second last");
    EXPECT_EQ(songModified, 1);
    while (instrument.sampleCount > 0) RemoveLastInstrumentSample(instrument);
    EXPECT_EQ(instrument.samples, nullptr);
    EXPECT_EQ(RemoveLastInstrumentSample(instrument), 1);
}

// Adding a sample may move the array. The first sample's data pointer must carry over, and the
// registry slot at its index must now point at the sample's new address. The new second sample has
// no data and a base volume of 64.
TEST_F(InstrumentEdits, AddKeepsDataAndRegistrationOfTheMovedSamples) {
    Sample& first = WithSample({1, 2, 3, 4}, false);
    const int8_t* data = first.data;
    int index = first.registryIndex;
    ASSERT_EQ(AddInstrumentSample(instrument), 0);
    EXPECT_EQ(instrument.samples[0].data, data);
    EXPECT_EQ(residentSamples.entries[index], &instrument.samples[0]) << "the device layer knows the new address";
    EXPECT_EQ(instrument.samples[1].data, nullptr);
    EXPECT_EQ(instrument.samples[1].baseVolume, 64);
}

// With three samples, notes 40..50 hold 2 and the rest hold 1. Removing the last sample turns the
// 2s into 0 and leaves the 1s alone. It also drops the resident count from 3 to 2, so the removed
// sample is unregistered.
TEST_F(InstrumentEdits, SubClearsNoteMapEntriesOfTheRemovedSample) {
    WithSample({1}, false);
    WithSample({2}, false);
    WithSample({3}, false);
    MapNoteRange(instrument, 0, 119, 1);
    MapNoteRange(instrument, 40, 50, 2);
    ASSERT_EQ(RemoveLastInstrumentSample(instrument), 0);
    EXPECT_EQ(instrument.sampleMap[45], 0);
    EXPECT_EQ(instrument.sampleMap[39], 1);
    EXPECT_EQ(residentSamples.count, 2);
}

TEST_F(InstrumentEdits, LoopPointsInFramesAreClampedAndRebuildTheTail) {
    std::vector<int8_t> bytes(2000);
    // Multiplying by 13 gives neighbouring bytes different values, so a wrong tail or a wrong
    // restore shows up in the byte checks.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<int8_t>(i * 13);
    Sample& sample = WithSample(bytes, true);
    // 2000 bytes of 16-bit data are 1000 frames.
    EXPECT_EQ(SampleFrames(sample, sample.length), 1000u);
    sample.loopType = LoopForward;
    struct Case {
        bool end;
        int64_t frames;
        uint32_t loopStart;
        uint32_t loopEnd;
    };
    // Frames are doubled into bytes and clamped, traced in order. End 600 gives 1200. End 5000 is
    // capped at the 2000-byte length. Start 300 gives 600. End 100 lies below the start, so it is
    // raised to 600. Start 900 lies above the end, so it is lowered to 600. End 800 gives 1600.
    // Start -3 is raised to 0.
    for (Case c : {Case{true, 600, 0, 1200}, Case{true, 5000, 0, 2000}, Case{false, 300, 600, 2000},
                   Case{true, 100, 600, 600}, Case{false, 900, 600, 600}, Case{true, 800, 600, 1600},
                   Case{false, -3, 0, 1600}}) {
        if (c.end) SetLoopEndFrames(sample, c.frames);
        else SetLoopStartFrames(sample, c.frames);
        EXPECT_EQ(sample.loopStart, c.loopStart) << c.frames;
        EXPECT_EQ(sample.loopEnd, c.loopEnd) << c.frames;
        EXPECT_TRUE(sample.editorFlags & SampleEditorRedraw);
        // Only a loop with length that ends before the data's end has a tail inside the buffer.
        // The first tail byte must repeat the byte at the loop start.
        if (sample.loopEnd > sample.loopStart && sample.loopEnd < sample.length) {
            EXPECT_EQ(sample.data[sample.loopEnd], sample.data[sample.loopStart]) << "tail of the new loop";
        }
    }
    // Switching the loop off puts back the bytes the tail had overwritten, so the whole buffer
    // again equals the original pattern.
    SetLoopType(sample, LoopOff);
    EXPECT_EQ(0, std::memcmp(sample.data, bytes.data(), bytes.size())) << "no tail over the data without a loop";
}

// The sustain loop's points are kept in order inside the data as the
// loop's are; a change that changes nothing is no step.
TEST_F(InstrumentEdits, SustainLoopPointsInFramesAreClamped) {
    // All bytes are equal here, so only the point values matter, not the tail content.
    Sample& sample = WithSample(std::vector<int8_t>(2000, 5), true);
    SetSustainLoopType(sample, LoopPingPong);
    EXPECT_EQ(sample.sustainLoopType, LoopPingPong);
    struct Case {
        bool end;
        int64_t frames;
        uint32_t start, stop;
    };
    // These are the same cases as the forward loop, applied to the sustain points. For example,
    // start 900 with both points at 600 leaves 600..600 unchanged.
    for (Case c : {Case{true, 600, 0, 1200}, Case{true, 5000, 0, 2000}, Case{false, 300, 600, 2000},
                   Case{true, 100, 600, 600}, Case{false, 900, 600, 600}, Case{true, 800, 600, 1600},
                   Case{false, -3, 0, 1600}}) {
        // The flag is cleared each round, and the expectation is computed before the call. A round
        // whose expected points equal the current ones, such as start 900 above, must then not
        // raise the redraw flag.
        sample.editorFlags = 0;
        const bool changes = c.start != sample.sustainLoopStart || c.stop != sample.sustainLoopEnd;
        if (c.end) SetSustainLoopEndFrames(sample, c.frames);
        else SetSustainLoopStartFrames(sample, c.frames);
        EXPECT_EQ(sample.sustainLoopStart, c.start) << c.frames;
        EXPECT_EQ(sample.sustainLoopEnd, c.stop) << c.frames;
        EXPECT_EQ((sample.editorFlags & SampleEditorRedraw) != 0, changes) << c.frames;
    }
    // The sustain setters never touch the ordinary loop, which keeps the fresh sample's LoopOff.
    EXPECT_EQ(sample.loopType, LoopOff) << "the loop is another";
    // An unknown loop type, 9, is ignored and ping-pong stays.
    SetSustainLoopType(sample, 9);
    EXPECT_EQ(sample.sustainLoopType, LoopPingPong);
    editHistory.Clear();
    // The last case left the start at 0, so setting 0 again is no change and must record no
    // undoable step.
    SetSustainLoopStartFrames(sample, 0);
    EXPECT_FALSE(editHistory.CanUndo({kInstrumentEditorScope, InstrumentKey(1)}));
}

TEST_F(InstrumentEdits, QualityConversionBothWays) {
    Sample& sample = WithSample({0x10, static_cast<int8_t>(0xF0), 0x7F, -128}, false);
    sample.loopType = LoopForward;
    sample.loopStart = 1;
    sample.loopEnd = 3;
    sample.sustainLoopType = LoopForward;
    sample.sustainLoopStart = 0;
    sample.sustainLoopEnd = 2;
    sample.editorFlags = SampleShownInEditor;
    // Converting to 16 bits moves each byte into the high byte of a word: 0x10 becomes 0x1000,
    // 0xF0 becomes 0xF000 and -128 becomes -32768. The byte length and the loop points double
    // (1..3 becomes 2..6), and the sustain end doubles from 2 to 4 bytes, the same frame.
    ASSERT_EQ(SetSampleQuality(sample, true, true), 0);
    std::vector<int16_t> words(4);
    // The loop now ends at byte 6 of 8, so the tail covers the last word. Restoring it first lets
    // the check read the converted bytes themselves.
    RestoreLoopTail(&sample);
    // Copying into int16_t storage avoids reading the int8_t buffer through a differently typed
    // pointer.
    std::memcpy(words.data(), sample.data, 8);
    EXPECT_EQ(words, (std::vector<int16_t>{0x1000, static_cast<int16_t>(0xF000), 0x7F00, -32768}));
    EXPECT_EQ(sample.length, 8u);
    EXPECT_EQ(sample.loopStart, 2u);
    EXPECT_EQ(sample.loopEnd, 6u);
    EXPECT_EQ(sample.sustainLoopEnd, 4u) << "the sustain loop keeps its frames";
    EXPECT_TRUE(sample.flags & Sample16Bit);
    // The shown-in-editor flag is cleared by the conversion.
    EXPECT_EQ(sample.editorFlags & SampleShownInEditor, 0) << "an open sample editor starts over";
    // A registry index of 0 means unregistered, so the converted sample stays registered.
    EXPECT_NE(sample.registryIndex, 0);
    // Converting back keeps each word's high byte (0xF000 becomes -16) and halves the length and
    // the points: loop end 6 becomes 3, sustain end 4 becomes 2.
    ASSERT_EQ(SetSampleQuality(sample, false, true), 0);
    RestoreLoopTail(&sample);
    EXPECT_EQ(sample.length, 4u);
    EXPECT_EQ(std::vector<int8_t>(sample.data, sample.data + 4), (std::vector<int8_t>{0x10, -16, 0x7F, -128}));
    EXPECT_EQ(sample.loopEnd, 3u);
    EXPECT_EQ(sample.sustainLoopEnd, 2u);
    // Without conversion only the flag changes.
    ASSERT_EQ(SetSampleQuality(sample, true, false), 0);
    EXPECT_EQ(sample.length, 4u);
    EXPECT_TRUE(sample.flags & Sample16Bit);
}

// An allocation hook that always fails stands in for running out of memory during conversion.
void* NoMemory(size_t) { return nullptr; }

TEST_F(InstrumentEdits, FailedConversionLeavesTheSampleAsItWas) {
    Sample& sample = WithSample({1, 2, 3, 4}, false);
    sample.loopType = LoopForward;
    sample.loopStart = 1;
    sample.loopEnd = 3;
    // The tail is prepared for the new loop before the failed call, so the final restore checks
    // that the failure kept the tail bookkeeping intact.
    PrepareLoopTail(&sample);
    sample.editorFlags = SampleShownInEditor;
    const int8_t* data = sample.data;
    // The hook is installed just around the call and cleared right after, so later allocations in
    // the test and in TearDown go through the default path.
    sampleMemoryHooks.allocate = NoMemory;
    EXPECT_EQ(SetSampleQuality(sample, true, true), -1);
    sampleMemoryHooks.allocate = nullptr;
    EXPECT_EQ(sample.flags, 0) << "the flag stays with the data";
    EXPECT_EQ(sample.length, 4u);
    EXPECT_EQ(sample.loopStart, 1u);
    EXPECT_EQ(sample.loopEnd, 3u);
    EXPECT_EQ(sample.data, data);
    EXPECT_EQ(sample.editorFlags, SampleShownInEditor);
    EXPECT_NE(sample.registryIndex, 0);
    RestoreLoopTail(&sample);
    EXPECT_EQ(std::vector<int8_t>(sample.data, sample.data + 4), (std::vector<int8_t>{1, 2, 3, 4}));
}

// The cases imply 70 pixels per octave in the lower band. At y 45, x 69 is still B (11) and x 70
// is the next C (12); at y 40, x 28 with octave 4 is E (52). In the upper band at y 10, x 4 is C
// and x 5 is C#. A negative x gives the first shown note, and any x past the last key gives note
// 119.
TEST_F(InstrumentEdits, PianoHitTestingAndRanges) {
    struct Case {
        int x, y, firstOctave, note;
    };
    for (Case c : {Case{0, 40, 2, 24}, Case{-50, 40, 2, 24}, Case{5, 10, 0, 1}, Case{4, 10, 0, 0}, Case{25, 10, 0, 4},
                   Case{35, 10, 0, 6}, Case{65, 10, 0, 11}, Case{69, 45, 0, 11}, Case{70, 45, 0, 12}, Case{419, 45, 4, 119},
                   Case{500, 45, 4, 119}, Case{28, 40, 4, 52}, Case{0, 40, 4, 48}}) {
        EXPECT_EQ(PianoNoteAt(c.x, c.y, c.firstOctave), c.note) << c.x << "," << c.y << " octave " << c.firstOctave;
    }
    // A drag from E-4 to C-4 with sample 3 selected.
    MapNoteRange(instrument, PianoNoteAt(28, 40, 4), PianoNoteAt(0, 40, 4), 3);
    for (int note = 47; note <= 53; ++note) EXPECT_EQ(instrument.sampleMap[note], note >= 48 && note <= 52 ? 3 : 0) << note;
}

TEST_F(InstrumentEdits, EnvelopePointLimits) {
    Envelope& envelope = instrument.volumeEnvelope;  // two points: (0, 128) and (1, 128)
    ASSERT_EQ(envelope.pointCount, 2);
    // The second point is moved to tick 100 to leave room for inserts between the two points.
    envelope.points[1].x = 100;
    EXPECT_EQ(DeleteEnvelopePoint(envelope, 1), -1) << "two points stay";
    EXPECT_EQ(InsertEnvelopePoint(envelope, 0, 50, false), -1) << "nothing in front of the first point";
    // Values outside the range are clamped on insertion, and the new point
    // lies strictly between its neighbours.
    EXPECT_EQ(InsertEnvelopePoint(envelope, 50, 300, false), 1);
    EXPECT_EQ(envelope.points[1].y, 128);
    EXPECT_EQ(InsertEnvelopePoint(envelope, 400, -20, false), 3);
    EXPECT_EQ(envelope.points[3].x, kEnvelopeLastTick);
    EXPECT_EQ(envelope.points[3].y, 0);
    // The true argument selects the panning range, where y -100 becomes -64. Tick 0 is refused
    // because the first point owns it.
    EXPECT_EQ(InsertEnvelopePoint(instrument.panningEnvelope, 0, 0, true), -1);
    instrument.panningEnvelope.points[1].x = 10;
    EXPECT_EQ(InsertEnvelopePoint(instrument.panningEnvelope, 5, -100, true), 1);
    EXPECT_EQ(instrument.panningEnvelope.points[1].y, -64);
    // Up to twelve points.
    for (int x = 60; envelope.pointCount < kMaxEnvelopePoints; x += 2) ASSERT_GE(InsertEnvelopePoint(envelope, x, 64, false), 0);
    EXPECT_EQ(InsertEnvelopePoint(envelope, 99, 64, false), -1);
    // The first point keeps tick 0; others stay between their neighbours.
    MoveEnvelopePoint(envelope, 0, 40, 10, false);
    EXPECT_EQ(envelope.points[0].x, 0);
    EXPECT_EQ(envelope.points[0].y, 10);
    // Point 1 is pushed to tick 1, one past point 0, rather than onto it, and y 500 is clamped to
    // 128.
    MoveEnvelopePoint(envelope, 1, 0, 500, false);
    EXPECT_EQ(envelope.points[1].x, 1);
    EXPECT_EQ(envelope.points[1].y, 128);
    MoveEnvelopePoint(envelope, 11, 1000, 0, false);
    EXPECT_EQ(envelope.points[11].x, kEnvelopeLastTick);
    EXPECT_EQ(DeleteEnvelopePoint(envelope, 0), -1) << "the first point stays";
    // Deleting point 5 returns 4, the index of the point before it.
    EXPECT_EQ(DeleteEnvelopePoint(envelope, 5), 4);
    EXPECT_EQ(envelope.pointCount, 11);
    EXPECT_EQ(RebuildEnvelope(1, envelope), 0);
    // The rebuilt table has one entry per tick from 0 through the last point's tick.
    EXPECT_EQ(envelope.tableSize, kEnvelopeLastTick + 1);

    // The pitch envelope has no points until it is given two, flat; its
    // values reach -32..32.
    Envelope& pitch = instrument.pitchEnvelope;
    EXPECT_EQ(InsertEnvelopePoint(pitch, 10, 0, EnvelopeKind::Pitch), -1) << "no points to draw between";
    GivePitchEnvelopePoints(instrument);
    ASSERT_EQ(pitch.pointCount, 2);
    EXPECT_EQ(pitch.points[1].y, 0);
    GivePitchEnvelopePoints(instrument);
    EXPECT_EQ(pitch.pointCount, 2) << "points it has stay";
    // Pitch values are clamped to -32..32, so y 100 becomes 32 and y -100 later becomes -32.
    EXPECT_EQ(InsertEnvelopePoint(pitch, 10, 100, EnvelopeKind::Pitch), 1);
    EXPECT_EQ(pitch.points[1].y, 32);
    MoveEnvelopePoint(pitch, 1, 10, -100, EnvelopeKind::Pitch);
    EXPECT_EQ(pitch.points[1].y, -32);
    EXPECT_EQ(RebuildEnvelope(1, pitch), 0);
    // After the rebuild, the table at tick 10, where point 1 lies, gives that point's value.
    EXPECT_EQ(EnvelopePanningAt(pitch, 10), -32);
}

TEST_F(InstrumentEdits, EnvelopeCountersKeepTheLoopInOrder) {
    Envelope& envelope = instrument.volumeEnvelope;
    envelope.points[1].x = 10;
    InsertEnvelopePoint(envelope, 20, 64, false);
    InsertEnvelopePoint(envelope, 30, 64, false);  // four points
    struct Case {
        EnvelopeIndex which;
        int value;
        int sustain, loopStart, loopEnd;
    };
    // There are four points, indexes 0..3. The cases trace in order. End 2 is kept. Start 3 is
    // lowered to the end, 2. End 9 is capped at the last index, 3. End 1 is raised to the start,
    // 2. Sustain 7 is capped at 3 and leaves the loop alone.
    for (Case c : {Case{EnvelopeIndex::LoopEnd, 2, 0, 0, 2}, Case{EnvelopeIndex::LoopStart, 3, 0, 2, 2},
                   Case{EnvelopeIndex::LoopEnd, 9, 0, 2, 3}, Case{EnvelopeIndex::LoopEnd, 1, 0, 2, 2},
                   Case{EnvelopeIndex::Sustain, 7, 3, 2, 2}}) {
        SetEnvelopeIndex(envelope, c.which, c.value);
        EXPECT_EQ(envelope.sustainPoint, c.sustain) << c.value;
        EXPECT_EQ(envelope.loopStart, c.loopStart) << c.value;
        EXPECT_EQ(envelope.loopEnd, c.loopEnd) << c.value;
    }
}

}  // namespace

namespace {

// Everything of the instrument an edit or its undo may change, samples'
// stored bytes (the loop tail's saved bytes put back) and registration
// included, as one list of numbers.
std::vector<int64_t> StateOf(const Instrument& instrument) {
    std::vector<int64_t> state;
    // The fold expression casts each argument to int64_t and appends it in argument order.
    auto add = [&](auto... values) { (state.push_back(static_cast<int64_t>(values)), ...); };
    for (char c : instrument.name) add(c);
    for (uint8_t entry : instrument.sampleMap) add(entry);
    for (const Envelope* e : {&instrument.volumeEnvelope, &instrument.panningEnvelope, &instrument.pitchEnvelope}) {
        // Only whether a table exists is compared, not its contents.
        add(e->pointCount, e->sustainPoint, e->loopStart, e->loopEnd, e->flags, e->table != nullptr);
        for (const EnvelopePoint& point : e->points) add(point.x, point.y);
    }
    add(instrument.fadeout, instrument.vibratoRate, instrument.midiChannel, instrument.sampleCount);
    add(instrument.newNoteAction, instrument.duplicateCheckType, instrument.duplicateCheckAction,
        instrument.randomVolume, instrument.randomPanning, instrument.filterCutoff, instrument.filterResonance);
    for (int i = 0; i < instrument.sampleCount; ++i) {
        const Sample& s = instrument.samples[i];
        for (char c : s.name) add(c);
        add(s.defaultVolume, s.baseVolume, s.loopType, s.flags, s.length, s.loopStart, s.loopEnd, s.frequency, s.baseNote,
            s.panning, s.sustainLoopType, s.sustainLoopStart, s.sustainLoopEnd);
        // A sample with data must sit at its registry slot at its current address; a sample
        // without data must have index 0.
        add(s.data && s.length ? residentSamples.entries[s.registryIndex] == &s : s.registryIndex == 0);
        for (uint32_t k = 0; s.data && k < s.length; ++k) {
            // Bytes within kSampleGuard of the saved tail position are taken from the saved copy.
            // Two states then compare by the sample's own bytes even when the tail has been
            // written over them.
            const bool inTail = s.savedLoopTail && k >= s.savedTailPosition && k - s.savedTailPosition < kSampleGuard;
            add(inTail ? static_cast<int8_t>(s.savedLoopTail[k - s.savedTailPosition]) : s.data[k]);
        }
    }
    return state;
}

// This gives the pitch cases a two-point pitch envelope with a built table. The test then clears
// the history, so this preparation is not the step it undoes.
void PitchEnvelopeOfTwoPoints(Instrument& instrument) {
    GivePitchEnvelopePoints(instrument);
    RebuildEnvelope(1, instrument.pitchEnvelope);
}

struct UndoCase {
    const char* name;
    void (*edit)(Instrument&);
    // When set, it runs before the state is taken, and the history is cleared after it.
    void (*prepare)(Instrument&) = nullptr;  // before the state is taken
};

class InstrumentEditUndo : public InstrumentEdits, public ::testing::WithParamInterface<UndoCase> {
protected:
    // An 8-bit forward loop and a 16-bit ping-pong loop.
    void SetUp() override {
        InstrumentEdits::SetUp();
        std::vector<int8_t> bytes(400);
        // The second sample gets the same 400 bytes as 16-bit data, 200 frames, so its loop
        // 40..200 and sustain loop 10..100 lie inside the data.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<int8_t>(i * 7 + 3);
        Sample& first = WithSample(bytes, false);
        first.loopType = LoopForward;
        first.loopStart = 100;
        first.loopEnd = 300;
        // The tail is refreshed after the loop points are set, so each sample starts with a tail
        // matching its loop.
        RefreshLoopTail(&first);
        Sample& second = WithSample(bytes, true);
        second.loopType = LoopPingPong;
        second.loopStart = 40;
        second.loopEnd = 200;
        second.sustainLoopType = LoopForward;
        second.sustainLoopStart = 10;
        second.sustainLoopEnd = 100;
        RefreshLoopTail(&second);
        instrument.volumeEnvelope.points[1].x = 100;
        RebuildEnvelope(1, instrument.volumeEnvelope);
        // The history is emptied last, so the only step on it is the parameter's edit.
        editHistory.Clear();
    }
};

TEST_P(InstrumentEditUndo, UndoBringsBackTheInstrumentAndRedoTheEdit) {
    if (GetParam().prepare) {
        GetParam().prepare(instrument);
        editHistory.Clear();
    }
    const std::vector<int64_t> before = StateOf(instrument);
    GetParam().edit(instrument);
    const std::vector<int64_t> after = StateOf(instrument);
    // An edit that changed nothing would make the undo checks pass trivially.
    ASSERT_NE(before, after) << "the edit changes something";
    // The flag is reset after the edit, so the check below shows that the undo itself marks the
    // song modified.
    songModified = 0;
    ASSERT_TRUE(editHistory.Undo({kInstrumentEditorScope, InstrumentKey(1)}));
    EXPECT_EQ(StateOf(instrument), before);
    EXPECT_EQ(songModified, 1);
    // The cases with several calls, such as LoopEndTwiceIsOneStep or the drags, must leave exactly
    // one step, and undoing it returns to the state before the first call.
    EXPECT_FALSE(editHistory.CanUndo({kInstrumentEditorScope, InstrumentKey(1)})) << "one edit, one step";
    ASSERT_TRUE(editHistory.Redo({kInstrumentEditorScope, InstrumentKey(1)}));
    EXPECT_EQ(StateOf(instrument), after);
    ASSERT_TRUE(editHistory.Undo({kInstrumentEditorScope, InstrumentKey(1)}));
    EXPECT_EQ(StateOf(instrument), before);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, InstrumentEditUndo,
    ::testing::Values(
        UndoCase{"AddSample", [](Instrument& i) { AddInstrumentSample(i); }},
        UndoCase{"SubSampleWithItsNoteMap", [](Instrument& i) { RemoveLastInstrumentSample(i); },
                 [](Instrument& i) { MapNoteRange(i, 30, 40, 1); }},
        UndoCase{"EightToSixteenBits", [](Instrument& i) { SetSampleQuality(i.samples[0], true, true); }},
        UndoCase{"SixteenToEightBits", [](Instrument& i) { SetSampleQuality(i.samples[1], false, true); }},
        UndoCase{"QualityFlagOnly", [](Instrument& i) { SetSampleQuality(i.samples[0], true, false); }},
        UndoCase{"LoopStart", [](Instrument& i) { SetLoopStartFrames(i.samples[0], 20); }},
        UndoCase{"LoopEndTwiceIsOneStep",
                 [](Instrument& i) {
                     SetLoopEndFrames(i.samples[1], 90);
                     SetLoopEndFrames(i.samples[1], 80);
                 }},
        UndoCase{"LoopType", [](Instrument& i) { SetLoopType(i.samples[0], LoopPingPong); }},
        UndoCase{"NoteMap", [](Instrument& i) { MapNoteRange(i, 10, 20, 1); }},
        UndoCase{"InsertEnvelopePoint", [](Instrument& i) { InsertEnvelopePoint(i.volumeEnvelope, 50, 30, false); }},
        UndoCase{"DragEnvelopePointIsOneStep",
                 [](Instrument& i) {
                     // Four moves of point 1 to tick 80, with y at 100, 90, 80 and 70, form a
                     // single drag.
                     for (int y = 100; y > 60; y -= 10) MoveEnvelopePoint(i.volumeEnvelope, 1, 80, y, false);
                 }},
        UndoCase{"EnvelopeLoopEnd", [](Instrument& i) { SetEnvelopeIndex(i.panningEnvelope, EnvelopeIndex::LoopEnd, 1); }},
        UndoCase{"SustainLoopStart", [](Instrument& i) { SetSustainLoopStartFrames(i.samples[1], 20); }},
        UndoCase{"SustainLoopEndTwiceIsOneStep",
                 [](Instrument& i) {
                     SetSustainLoopEndFrames(i.samples[1], 90);
                     SetSustainLoopEndFrames(i.samples[1], 80);
                 }},
        UndoCase{"SustainLoopType", [](Instrument& i) { SetSustainLoopType(i.samples[0], LoopPingPong); }},
        UndoCase{"SixteenToEightBitsWithSustainLoop", [](Instrument& i) { SetSampleQuality(i.samples[1], false, true); }},
        // As the envelope editor does, the table is made again after each
        // change of the pitch envelope, which had none.
        UndoCase{"PitchEnvelopeGetsPoints",
                 [](Instrument& i) {
                     GivePitchEnvelopePoints(i);
                     RebuildEnvelope(1, i.pitchEnvelope);
                 }},
        UndoCase{"InsertPitchEnvelopePoint",
                 [](Instrument& i) { InsertEnvelopePoint(i.pitchEnvelope, 20, -10, EnvelopeKind::Pitch); },
                 PitchEnvelopeOfTwoPoints},
        UndoCase{"DragPitchEnvelopePointIsOneStep",
                 [](Instrument& i) {
                     for (int y = 30; y > 0; y -= 10) MoveEnvelopePoint(i.pitchEnvelope, 1, 40, y, EnvelopeKind::Pitch);
                 },
                 PitchEnvelopeOfTwoPoints},
        UndoCase{"PitchEnvelopeSustain",
                 [](Instrument& i) { SetEnvelopeIndex(i.pitchEnvelope, EnvelopeIndex::Sustain, 1); },
                 PitchEnvelopeOfTwoPoints}),
    [](const ::testing::TestParamInfo<UndoCase>& info) { return std::string(info.param.name); });

// Two runs of changes to the same field with another edit between are two
// steps.
TEST_F(InstrumentEdits, ARunOfChangesEndsWhenSomethingElseChanges) {
    // The loop end is set to the whole 100 bytes so the start can move to 10 and 20.
    Sample& sample = WithSample(std::vector<int8_t>(100, 1), false);
    sample.loopType = LoopForward;
    sample.loopEnd = 100;
    editHistory.Clear();
    SetLoopStartFrames(sample, 10);
    // The note-map edit between the two loop-start changes ends the first run, so there are three
    // steps.
    MapNoteRange(instrument, 0, 5, 0);
    SetLoopStartFrames(sample, 20);
    ASSERT_TRUE(editHistory.Undo({kInstrumentEditorScope, InstrumentKey(1)}));
    EXPECT_EQ(sample.loopStart, 10u);
    // The second undo reverts the note-map edit, and the third returns the loop start to its
    // original 0.
    ASSERT_TRUE(editHistory.Undo({kInstrumentEditorScope, InstrumentKey(1)}));
    ASSERT_TRUE(editHistory.Undo({kInstrumentEditorScope, InstrumentKey(1)}));
    EXPECT_EQ(sample.loopStart, 0u);
}

}  // namespace
