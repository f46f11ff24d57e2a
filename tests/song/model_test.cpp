/*
 * Tests for the song model: the defaults that Song, Instrument and Sample start with, how
 * SetTrackCount reshapes pattern storage, how loops and envelopes are clamped into range, and how
 * sample data is counted in residentSamples and released. Songs built here mark each event with
 * its row and track, so an event moved to the wrong cell fails the comparison. Tests that count
 * resident samples call ResetResidentSampleList first, because the list is shared by every test in
 * the process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "player/sequencer.h"
#include "song/formats/byte_io.h"
#include "song/song.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

namespace {

// Row 130 on track 2 gives note 10, instrument 3 and rightParameter 130. The note wraps at 120,
// but rightParameter keeps the row up to 255, so rows up to 255 stay distinct.
PatternEvent Marked(int row, int track) {
    PatternEvent event;
    event.note = static_cast<uint8_t>(row % 120);
    event.instrument = static_cast<uint8_t>(track + 1);
    event.rightParameter = static_cast<uint8_t>(row);
    return event;
}

// Compares the whole record byte by byte, so fields that Marked leaves at their defaults must
// match as well.
bool SameEvent(const PatternEvent& a, const PatternEvent& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A song with patterns of the given row counts (0: a pattern without events),
// every event marked with its row and track.
Song* MakeSongWithPatterns(const std::vector<int>& rowCounts) {
    Song* song = new Song;
    song->patternCount = static_cast<uint16_t>(rowCounts.size());
    song->patterns = new Pattern[rowCounts.size()];
    for (size_t p = 0; p < rowCounts.size(); ++p) {
        // A zero count leaves the pattern as default-constructed; the widening test expects its
        // events to stay null.
        if (rowCounts[p] == 0) continue;
        Pattern& pattern = song->patterns[p];
        // lastRow is the last index, not the count: 64 rows give lastRow 63.
        pattern.lastRow = static_cast<uint16_t>(rowCounts[p] - 1);
        // Events are stored row by row with a stride of patternWidth, which is 4 on a new Song, so
        // row 3 track 1 is index 13.
        pattern.events = AllocatePatternEvents(song->patternWidth, rowCounts[p]);
        for (int row = 0; row < rowCounts[p]; ++row)
            for (int track = 0; track < song->patternWidth; ++track)
                pattern.events[row * song->patternWidth + track] = Marked(row, track);
    }
    return song;
}

// The length is set before the allocation, which is sized from it. An ASSERT failing here returns
// only from this helper, and the calling test goes on.
void LoadBytes(Sample& sample, const std::vector<uint8_t>& bytes) {
    sample.length = static_cast<uint32_t>(bytes.size());
    ASSERT_EQ(AllocateSampleData(&sample, sample.length), 0);
    ByteReader reader(bytes.data(), bytes.size());
    // The bytes are read as signed sample data.
    ASSERT_EQ(LoadSampleData(reader, &sample, SampleDataSigned), 0);
}

}  // namespace

TEST(SongModel, NewSongHasDefaults) {
    Song song;
    EXPECT_EQ(song.trackCount, 4);
    EXPECT_EQ(song.patternWidth, 4);
    EXPECT_EQ(song.flags, 1);
    EXPECT_EQ(song.initialTempo, 125);
    EXPECT_EQ(song.initialSpeed, 6);
    EXPECT_EQ(song.orderCount, 0);
    EXPECT_EQ(song.patternCount, 0);
    EXPECT_EQ(song.instrumentCount, 0);
    // Start panning alternates between -48 on even tracks and 48 on odd tracks, across all
    // kMaxTracks entries.
    for (int track = 0; track < kMaxTracks; ++track)
        EXPECT_EQ(song.initialPanning[track], track % 2 ? 48 : -48) << track;
}

TEST(SongModel, WideningKeepsEventsAndFillsNewTracks) {
    Song* song = MakeSongWithPatterns({64, 32, 0});
    // Going from 4 to 6 tracks changes the stride, so old events must be found at row * 6 + track.
    song->SetTrackCount(6);
    EXPECT_EQ(song->trackCount, 6);
    ASSERT_EQ(song->patternWidth, 6);
    // A pattern that had no events gets no storage when the song is widened.
    EXPECT_EQ(song->patterns[2].events, nullptr);
    for (int p = 0; p < 2; ++p) {
        const Pattern& pattern = song->patterns[p];
        for (int row = 0; row <= pattern.lastRow; ++row) {
            for (int track = 0; track < 4; ++track)
                ASSERT_TRUE(SameEvent(pattern.events[row * 6 + track], Marked(row, track))) << p << ":" << row;
            for (int track = 4; track < 6; ++track)
                ASSERT_TRUE(SameEvent(pattern.events[row * 6 + track], PatternEvent{}));
        }
    }
    // The pointer is kept to show that narrowing reuses the same storage.
    PatternEvent* before = song->patterns[0].events;
    song->SetTrackCount(2);
    EXPECT_EQ(song->trackCount, 2);
    // Narrowing lowers only trackCount; the width stays at 6, so the hidden tracks keep their
    // events.
    EXPECT_EQ(song->patternWidth, 6);
    EXPECT_EQ(song->patterns[0].events, before);
    delete song;
}

// A loader sets the track count of the song it builds while another one
// plays; the player must stay with the playing song.
TEST(SongModel, TrackCountOfSongUnderConstructionLeavesPlayerAlone) {
    Song playing;
    // PrepareSong attaches playing to the player; changing the track count of loading afterwards
    // must not replace it.
    PrepareSong(&playing);
    Song loading;
    loading.SetTrackCount(8);
    EXPECT_EQ(GetAttachedSong(), &playing);
    EXPECT_EQ(loading.orderCount, 0);
    EXPECT_EQ(loading.trackCount, 8);
}

TEST(SongModel, TrackCountStaysWithinLimits) {
    Song song;
    // 40 is clamped down to kMaxTracks, and the pattern width follows it.
    song.SetTrackCount(40);
    EXPECT_EQ(song.trackCount, kMaxTracks);
    EXPECT_EQ(song.patternWidth, kMaxTracks);
    // Zero is raised to one track.
    song.SetTrackCount(0);
    EXPECT_EQ(song.trackCount, 1);
}

TEST(SongModel, NormaliseLoop) {
    struct Case {
        uint32_t length, loopStart, loopEnd, wantStart, wantEnd;
    } cases[] = {
        {300, 500, 100, 100, 300},
        {300, 10, 20, 10, 20},
        {300, 400, 500, 300, 300},
        {0, 5, 7, 0, 0},
    };
    for (const Case& c : cases) {
        Sample sample;
        sample.length = c.length;
        sample.loopStart = c.loopStart;
        sample.loopEnd = c.loopEnd;
        NormaliseLoop(sample);
        EXPECT_EQ(sample.loopStart, c.wantStart) << c.length << " " << c.loopStart << " " << c.loopEnd;
        EXPECT_EQ(sample.loopEnd, c.wantEnd) << c.length << " " << c.loopStart << " " << c.loopEnd;
        // The sustain loop is kept inside the data the same way, apart
        // from the loop.
        Sample sustained;
        sustained.length = c.length;
        sustained.sustainLoopType = LoopForward;
        sustained.sustainLoopStart = c.loopStart;
        sustained.sustainLoopEnd = c.loopEnd;
        NormaliseLoop(sustained);
        EXPECT_EQ(sustained.sustainLoopStart, c.wantStart) << c.length << " " << c.loopStart << " " << c.loopEnd;
        EXPECT_EQ(sustained.sustainLoopEnd, c.wantEnd) << c.length << " " << c.loopStart << " " << c.loopEnd;
        // Normalising the sustain loop leaves the plain loop at zero.
        EXPECT_EQ(sustained.loopEnd, 0u);
    }
}

TEST(SongModel, EnvelopeTableInterpolates) {
    Envelope flat;
    flat.pointCount = 2;
    flat.points[0] = {0, 128};
    flat.points[1] = {50, 128};
    ASSERT_EQ(BuildEnvelopeTable(flat), 0);
    // The table has one entry per position up to the last x, so x 50 gives 51 entries.
    ASSERT_EQ(flat.tableSize, 51);
    for (int i = 0; i < 51; ++i) EXPECT_EQ(EnvelopeVolumeAt(flat, i), 128) << i;
    FreeEnvelopeTable(flat);

    Envelope ramp;
    ramp.pointCount = 2;
    ramp.points[0] = {0, 0};
    ramp.points[1] = {10, 64};
    ASSERT_EQ(BuildEnvelopeTable(ramp), 0);
    // Halfway along a ramp from 0 to 64 over 10 positions gives 32.
    EXPECT_EQ(EnvelopeVolumeAt(ramp, 5), 32);
    EXPECT_EQ(EnvelopeVolumeAt(ramp, 10), 64);
    FreeEnvelopeTable(ramp);

    Envelope pan;
    pan.pointCount = 3;
    // Panning values are signed; halfway between -64 and 64 gives 0.
    pan.points[0] = {0, -64};
    pan.points[1] = {4, 64};
    pan.points[2] = {8, -64};
    ASSERT_EQ(BuildEnvelopeTable(pan), 0);
    EXPECT_EQ(EnvelopePanningAt(pan, 0), -64);
    EXPECT_EQ(EnvelopePanningAt(pan, 2), 0);
    EXPECT_EQ(EnvelopePanningAt(pan, 4), 64);
    EXPECT_EQ(EnvelopePanningAt(pan, 8), -64);
    FreeEnvelopeTable(pan);

    Envelope empty;
    // An envelope with no points still builds successfully, but without a table.
    EXPECT_EQ(BuildEnvelopeTable(empty), 0);
    EXPECT_EQ(empty.table, nullptr);
}

// Envelopes as hostile files give them: every table entry must be defined
// (the sanitizer run catches reads of uninitialised or missing entries) and
// the table stays small.
TEST(SongModel, EnvelopeTableSurvivesMalformedPoints) {
    struct Case {
        const char* what;
        std::vector<EnvelopePoint> points;
        int32_t wantSize;
        // The expected values are checked with EnvelopeVolumeAt.
        std::vector<std::pair<int, int>> wantValues;  // position, unsigned value
    } cases[] = {
        {"same x", {{0, 0}, {10, 64}, {10, 32}, {20, 32}}, 21, {{5, 32}, {10, 64}, {15, 32}}},
        {"same x at zero", {{0, 10}, {0, 50}, {4, 50}}, 5, {{0, 50}, {4, 50}}},
        {"single point", {{20, 40}}, 21, {{0, 40}, {20, 40}}},
        {"x far beyond", {{0, 10}, {2000000000, 10}}, 65536, {{65535, 10}}},
        {"negative x", {{-50, 7}, {4, 7}}, 5, {{0, 7}, {4, 7}}},
        {"decreasing x", {{0, 0}, {30, 60}, {10, 20}}, 31, {{15, 30}, {30, 60}}},
        {"huge y", {{0, 0x7FFFFFFF}, {100, -0x7FFFFFFF}}, 101, {}},
    };
    for (const Case& c : cases) {
        Envelope envelope;
        envelope.pointCount = static_cast<uint16_t>(c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) envelope.points[i] = c.points[i];
        ASSERT_EQ(BuildEnvelopeTable(envelope), 0) << c.what;
        ASSERT_EQ(envelope.tableSize, c.wantSize) << c.what;
        int sum = 0;
        // Every entry is read so that each one is touched. The check on the sum only keeps the
        // loop from counting for nothing.
        for (int i = 0; i < envelope.tableSize; ++i) sum += EnvelopeVolumeAt(envelope, i);
        EXPECT_GE(sum, 0);
        for (auto [position, value] : c.wantValues)
            EXPECT_EQ(EnvelopeVolumeAt(envelope, position), value) << c.what << " at " << position;
        FreeEnvelopeTable(envelope);
    }
}

TEST(SongModel, EnvelopeIndicesAndCountAreClamped) {
    Envelope envelope;
    envelope.pointCount = 500;
    // Twelve points at x 0 to 110 give a table of 111 entries. Indices past the last point are
    // pulled back to 11, and negative ones to 0.
    for (int i = 0; i < kMaxEnvelopePoints; ++i) envelope.points[i] = {i * 10, 64};
    envelope.sustainPoint = 40;
    envelope.loopStart = -3;
    envelope.loopEnd = 12;
    ASSERT_EQ(BuildEnvelopeTable(envelope), 0);
    EXPECT_EQ(envelope.pointCount, kMaxEnvelopePoints);
    EXPECT_EQ(envelope.sustainPoint, 11);
    EXPECT_EQ(envelope.loopStart, 0);
    EXPECT_EQ(envelope.loopEnd, 11);
    EXPECT_EQ(envelope.tableSize, 111);
    FreeEnvelopeTable(envelope);
}

TEST(SongModel, SanitiseMakesXStrictlyIncreasing) {
    Envelope envelope;
    envelope.pointCount = 4;
    envelope.points[0] = {5, 0};
    envelope.points[1] = {5, 10};
    envelope.points[2] = {3, 20};
    envelope.points[3] = {70000, 30};
    envelope.sustainPoint = 9;
    // A repeated x is pushed to 6, the decreasing 3 becomes 7, and 70000 is capped at 65535. The
    // sustain index 9 falls to the last point, 3. The call returns true because something changed.
    EXPECT_TRUE(SanitiseEnvelope(envelope));
    EXPECT_EQ(envelope.points[1].x, 6);
    EXPECT_EQ(envelope.points[2].x, 7);
    EXPECT_EQ(envelope.points[3].x, 65535);
    EXPECT_EQ(envelope.sustainPoint, 3);
    // A second pass finds nothing to change and returns false.
    EXPECT_FALSE(SanitiseEnvelope(envelope));

    Envelope crowded;
    crowded.pointCount = 3;
    crowded.points[0] = {65535, 1};
    crowded.points[1] = {65535, 2};
    crowded.points[2] = {65535, 3};
    crowded.loopEnd = 2;
    // Points all at the 65535 cap cannot be made to increase, so only the first is kept, and
    // loopEnd is pulled back to it.
    EXPECT_TRUE(SanitiseEnvelope(crowded));
    EXPECT_EQ(crowded.pointCount, 1);
    EXPECT_EQ(crowded.loopEnd, 0);
}

TEST(SongModel, InitInstrumentDefaults) {
    Instrument instrument;
    InitInstrument(instrument);
    EXPECT_EQ(instrument.volumeEnvelope.pointCount, 2);
    EXPECT_EQ(instrument.volumeEnvelope.flags, 0);
    // The default volume envelope is flat at 128 over its two points, and the panning envelope is
    // centred at 0.
    EXPECT_EQ(EnvelopeVolumeAt(instrument.volumeEnvelope, 50), 128);
    EXPECT_EQ(EnvelopePanningAt(instrument.panningEnvelope, 25), 0);
    EXPECT_EQ(instrument.benderRange, 2);
    EXPECT_EQ(instrument.midiVolume, 127);
    EXPECT_EQ(instrument.midiChannel, 1);
    EXPECT_EQ(instrument.volumeAsVelocity, 1);
    EXPECT_EQ(instrument.sampleCount, 0);
    EXPECT_EQ(instrument.samples, nullptr);
    ReleaseInstrument(instrument);
}

TEST(SongModel, ReleaseInstrumentLeavesNothingReachable) {
    Instrument instrument;
    InitInstrument(instrument);
    ASSERT_TRUE(SetSampleCount(instrument, 2));
    LoadBytes(instrument.samples[0], {1, 2, 3, 4});
    ReleaseInstrument(instrument);
    EXPECT_EQ(instrument.samples, nullptr);
    EXPECT_EQ(instrument.sampleCount, 0);
    EXPECT_EQ(instrument.volumeEnvelope.table, nullptr);
    EXPECT_EQ(instrument.panningEnvelope.table, nullptr);
    // The record is reused (an instrument file read into it) and released again.
    ReleaseInstrument(instrument);
}

TEST(SongModel, SetSampleCountReleasesEarlierSamples) {
    ResetResidentSampleList();
    Instrument instrument;
    InitInstrument(instrument);
    ASSERT_TRUE(SetSampleCount(instrument, 1));
    LoadBytes(instrument.samples[0], {1, 2, 3});
    // residentSamples counts samples whose data is loaded.
    EXPECT_EQ(residentSamples.count, 1);

    ASSERT_TRUE(SetSampleCount(instrument, 3));
    // Resizing releases the data already loaded, even for the sample that stays.
    EXPECT_EQ(residentSamples.count, 0);
    EXPECT_EQ(instrument.sampleCount, 3);
    for (int i = 0; i < 3; ++i) {
        const Sample& sample = instrument.samples[i];
        EXPECT_EQ(sample.data, nullptr);
        EXPECT_EQ(sample.baseVolume, 64);
        // Samples made by SetSampleCount start with defaultVolume 0 and frequency 0, unlike the 64
        // and 8363 that InitSample sets.
        EXPECT_EQ(sample.defaultVolume, 0);
        EXPECT_EQ(sample.frequency, 0u);
    }
    // 256 samples are refused, and the instrument is left with no sample array.
    EXPECT_FALSE(SetSampleCount(instrument, 256));
    EXPECT_EQ(instrument.samples, nullptr);
    ReleaseInstrument(instrument);
}

TEST(SongModel, InitSampleDefaults) {
    Sample sample;
    sample.length = 99;
    InitSample(sample);
    EXPECT_EQ(sample.baseNote, 48);
    EXPECT_EQ(sample.frequency, 8363u);
    EXPECT_EQ(sample.defaultVolume, 64);
    EXPECT_EQ(sample.baseVolume, 64);
    // InitSample also resets the length, so a stale 99 does not remain.
    EXPECT_EQ(sample.length, 0u);
}

TEST(SongModel, SongDestructionReleasesSampleData) {
    ResetResidentSampleList();
    Song* song = new Song;
    song->instrumentCount = 2;
    song->instruments = new Instrument[2];
    for (int i = 0; i < 2; ++i) {
        InitInstrument(song->instruments[i]);
        ASSERT_TRUE(SetSampleCount(song->instruments[i], 1));
        LoadBytes(song->instruments[i].samples[0], {9, 8, 7, 6, 5});
    }
    song->orderCount = 1;
    song->orders = new OrderEntry[1];
    EXPECT_EQ(residentSamples.count, 2);
    // Deleting the Song releases the sample data of both instruments, bringing the count back to
    // zero.
    delete song;
    EXPECT_EQ(residentSamples.count, 0);
}

TEST(SongModel, PatternEventsStartEmpty) {
    PatternEvent* events = AllocatePatternEvents(3, 5);
    ASSERT_NE(events, nullptr);
    // Three tracks by five rows gives 15 events, and every one starts empty.
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(SameEvent(events[i], PatternEvent{}));
    events[7].note = 12;
    ClearPatternEvents(events, 3, 5);
    EXPECT_EQ(events[7].note, EventNone);
    delete[] events;
    // A zero width or a negative row count gives no storage.
    EXPECT_EQ(AllocatePatternEvents(0, 64), nullptr);
    EXPECT_EQ(AllocatePatternEvents(4, -1), nullptr);
}
