// XM and MOD have no voices that outlive their note: their writers count
// what a song holds of them, and store a sample's only sustain loop as its
// loop.
#include "song/formats/voice_losses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "song/effect_command.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/formats/xm_module.h"
#include "song/song.h"
#include "song/song_fixtures.h"

namespace {

using Writer = int (*)(ByteWriter&, Song*);
using Reader = Song* (*)(ByteReader&);

// Pairs each format's name with its writer and reader so every test below runs once per format
// from one table; a writer reports success with 0, and a reader returns a Song the caller then
// owns through a unique_ptr.
struct Format {
    const char* name;
    Writer write;
    Reader read;
};

const Format kFormats[] = {{"XM", WriteXmModule, ReadXmModule}, {"MOD", WriteModModule, ReadModModule}};

// Four tracks, one pattern of 64 rows, one instrument with one 8-bit
// sample of 16 frames.
std::unique_ptr<Song> MakeSong() {
    // The plain song whose writing must raise no lost-feature bit; each case starts from a fresh
    // copy so that one case's change never leaks into the next.
    auto song = std::make_unique<Song>();
    song->orderCount = 1;
    song->orders = new OrderEntry[1];
    song->patternCount = 1;
    song->patterns = new Pattern[1];
    // Row 0's events are indexed by track, which is what SetCommand relies on when it writes a
    // command to a track.
    song->patterns[0].events = AllocatePatternEvents(song->patternWidth, 64);
    song->patterns[0].events[0] = PatternEvent{48, 1, 0, 0, 0, 0};
    song->instrumentCount = 1;
    song->instruments = new Instrument[1];
    Instrument& instrument = song->instruments[0];
    InitInstrument(instrument);
    SetSampleCount(instrument, 1);
    InitSample(instrument.samples[0]);
    // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions returning void;
    // a failed load is still reported.
    EXPECT_TRUE(LoadFixtureSampleData(instrument.samples[0], std::vector<uint8_t>(16, 5)));
    return song;
}

ConversionLosses LossesOfWriting(const Format& format, Song& song) {
    // The losses live in the global conversionLosses, so they are reset first; the struct returned
    // then holds only what this one write counted.
    ResetConversionLosses();
    ByteWriter writer;
    EXPECT_EQ(format.write(writer, &song), 0);
    return conversionLosses;
}

// Writes to row 0's event on the given track, in the right command slot unless left is set.
void SetCommand(Song& song, int track, uint8_t command, uint8_t parameter, bool left = false) {
    PatternEvent& event = song.patterns[0].events[track];
    (left ? event.leftCommand : event.rightCommand) = command;
    (left ? event.leftParameter : event.rightParameter) = parameter;
}

TEST(VoiceLosses, WritersCountWhatTheirFormatsCannotHold) {
    struct Case {
        const char* what;
        std::function<void(Song&)> give;
        uint32_t feature;
        // Measured against the plain song's counts, because the plain song's instrument and
        // command counts are not asserted to be zero; only its features are.
        uint32_t instruments, commands;  // the counts beyond those of the plain song
    };
    // The song has one instrument, so every case changes that instrument.
    auto instrument = [](Song& song) -> Instrument& { return song.instruments[0]; };
    const Case cases[] = {
        {"new-note action", [&](Song& s) { instrument(s).newNoteAction = NewNoteContinue; }, LostNewNoteActions, 1, 0},
        {"duplicate check", [&](Song& s) { instrument(s).duplicateCheckType = DuplicateCheckSample; },
         LostDuplicateChecks, 1, 0},
        {"random volume", [&](Song& s) { instrument(s).randomVolume = 10; }, LostRandomVariation, 1, 0},
        {"random panning", [&](Song& s) { instrument(s).randomPanning = 10; }, LostRandomVariation, 1, 0},
        {"filter cutoff", [&](Song& s) { instrument(s).filterCutoff = kFilterValueSet | 10; }, LostFilter, 1, 0},
        {"filter resonance", [&](Song& s) { instrument(s).filterResonance = kFilterValueSet; }, LostFilter, 1, 0},
        {"pitch envelope",
         [&](Song& s) {
             // Two points with EnvelopeOn make the pitch envelope active; its table is built after
             // the case is applied, in the loop below.
             Envelope& pitch = instrument(s).pitchEnvelope;
             pitch.pointCount = 2;
             pitch.points[1] = {10, 16};
             pitch.flags = EnvelopeOn;
         },
         LostPitchEnvelope, 1, 0},
        {"filter envelope",
         [&](Song& s) {
             // The same envelope with EnvelopeFilter set counts as a filter loss rather than a
             // pitch-envelope loss.
             Envelope& pitch = instrument(s).pitchEnvelope;
             pitch.pointCount = 2;
             pitch.points[1] = {10, 16};
             pitch.flags = EnvelopeOn | EnvelopeFilter;
         },
         LostFilter, 1, 0},
        {"sustain loop",
         [&](Song& s) {
             // A forward sustain loop over frames 2..8 of the 16-frame sample.
             Sample& sample = instrument(s).samples[0];
             sample.sustainLoopType = LoopForward;
             sample.sustainLoopStart = 2;
             sample.sustainLoopEnd = 8;
         },
         LostSustainLoop, 1, 0},
        {"surround track", [](Song& s) { s.initialSurround = 1u << 3; }, LostSurround, 0, 0},
        {"note action command", [](Song& s) { SetCommand(s, 0, CommandNoteAction, NoteActionPastOff); },
         LostEnvelopeControl, 0, 1},
        {"tempo slide", [](Song& s) { SetCommand(s, 1, CommandTempoSlide, 0x12); }, LostTempoSlide, 0, 1},
        {"surround command", [](Song& s) { SetCommand(s, 2, CommandSurround, 1); }, LostSurround, 0, 1},
        {"filter command", [](Song& s) { SetCommand(s, 3, CommandFilter, 0x40); }, LostFilter, 0, 1},
        {"filter command on the left", [](Song& s) { SetCommand(s, 3, CommandFilter, 0x40, true); }, LostFilter,
         0, 1},
    };
    // The plain song is written first for each format so that its counts form the baseline for
    // every case of that format.
    for (const Format& format : kFormats) {
        std::unique_ptr<Song> plain = MakeSong();
        const ConversionLosses base = LossesOfWriting(format, *plain);
        EXPECT_EQ(base.features, 0u) << format.name;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.what);
            std::unique_ptr<Song> song = MakeSong();
            c.give(*song);
            // Called for every case, including those that leave the envelope alone, so each song
            // is written in the same state apart from the one change.
            BuildEnvelopeTable(song->instruments[0].pitchEnvelope);
            const ConversionLosses losses = LossesOfWriting(format, *song);
            // An exact match, so a case that raises any other feature bit as well fails.
            EXPECT_EQ(losses.features, c.feature);
            EXPECT_EQ(losses.instruments - base.instruments, c.instruments);
            EXPECT_EQ(losses.commands - base.commands, c.commands);
        }
    }
}

// What lies outside what a format writes is not counted: instruments
// beyond MOD's 31, tracks beyond those written, a pitch envelope that is
// off.
TEST(VoiceLosses, OnlyWhatIsWrittenCounts) {
    std::unique_ptr<Song> song = MakeSong();
    // With two tracks, surround on track index 2 lies outside the tracks written and must not be
    // counted.
    song->trackCount = 2;
    song->initialSurround = 1u << 2;
    // Points are set but EnvelopeOn is not, so the envelope is off and must not count as lost.
    Envelope& pitch = song->instruments[0].pitchEnvelope;
    pitch.pointCount = 2;
    pitch.points[1] = {10, 16};
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        EXPECT_EQ(LossesOfWriting(format, *song).features, 0u);
    }
}

// A sample whose only loop is its sustain loop keeps it as its loop (it
// then also loops after the release); a sample with both keeps its loop.
TEST(VoiceLosses, OnlySustainLoopIsWrittenAsTheLoop) {
    struct Case {
        const char* what;
        int32_t loopType;
        int32_t sustainType;
        int32_t wantType;
        uint32_t wantStart, wantEnd;
    };
    // A sustain loop alone becomes the loop, 2..8; with both present the loop, 10..16, wins; with
    // neither, nothing loops.
    const Case cases[] = {
        {"sustain loop only", LoopOff, LoopForward, LoopForward, 2, 8},
        {"both loops", LoopForward, LoopForward, LoopForward, 10, 16},
        {"no loop", LoopOff, LoopOff, LoopOff, 0, 0},
    };
    for (const Format& format : kFormats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.what);
            std::unique_ptr<Song> song = MakeSong();
            Sample& sample = song->instruments[0].samples[0];
            sample.loopType = c.loopType;
            sample.loopStart = 10;
            sample.loopEnd = 16;
            sample.sustainLoopType = c.sustainType;
            sample.sustainLoopStart = 2;
            sample.sustainLoopEnd = 8;
            ByteWriter writer;
            // A round trip: the song is written, then read back with the same format, and the
            // sample's loops are compared.
            ASSERT_EQ(format.write(writer, song.get()), 0);
            ByteReader reader(writer.Data().data(), writer.Data().size());
            std::unique_ptr<Song> again(format.read(reader));
            ASSERT_NE(again, nullptr);
            // The reader reports failure through the global LoadError as well as through its
            // result, so both are checked.
            ASSERT_EQ(LoadError, LoadOk);
            const Sample& loaded = again->instruments[0].samples[0];
            EXPECT_EQ(loaded.loopType, c.wantType);
            if (c.wantType != LoopOff) {
                EXPECT_EQ(loaded.loopStart, c.wantStart);
                EXPECT_EQ(loaded.loopEnd, c.wantEnd);
            }
            // In every case the sample read back has no sustain loop, since neither format keeps
            // one apart from the loop.
            EXPECT_EQ(loaded.sustainLoopType, LoopOff);
        }
    }
}

}  // namespace
