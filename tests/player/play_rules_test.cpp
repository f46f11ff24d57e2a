// The playing rules of imported formats (song/play_behaviour.h): each case
// plays a tiny song with a rule's bit set and without it, so both the
// format's rule and this program's own stay as they are.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "player/frequency_tables.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "recording_device.h"
#include "song/effect_command.h"
#include "song/play_behaviour.h"

namespace {

class PlayRulesTest : public PlayerTest {
protected:
    int instrument = 0;

    // A fresh player and an empty song, for cases run in a loop.
    void Restart() {
        TearDown();
        SetUp();
        instrument = 0;
    }

    // Track 0 of a pattern of the given rows, played once through at the
    // given speed; the song follows `rules`.
    void Build(std::initializer_list<std::pair<int, PatternEvent>> rows, int speed, uint32_t rules,
               int patternRows = 64) {
        song->initialSpeed = speed;
        song->playBehaviour = rules;
        if (instrument == 0) instrument = AddInstrument();
        int pattern = AddPattern(patternRows);
        for (const auto& [row, event] : rows) song->patterns[pattern].events[row * song->patternWidth] = event;
        SetOrders({pattern});
    }

    std::vector<int64_t> FrequenciesOverTicks(int ticks) {
        std::vector<int64_t> seen;
        for (int i = 0; i < ticks; ++i) {
            Tick();
            seen.push_back(device.LastFrequency(0));
        }
        return seen;
    }

    // Calls of one slot the device received during the next `ticks` ticks.
    int CountDuring(int ticks, int slot) {
        device.Clear();
        Tick(ticks);
        return device.CountOf(slot, 0);
    }
};

// --- Sample offset ------------------------------------------------------------

TEST_F(PlayRulesTest, SampleOffsetWaitsForANoteWhereTheFormatSaysSo) {
    // The offsets in the right column, whose memory row 2's 900 recalls.
    const PatternEvent portamento = NoteWith(50, 0, CommandSampleOffset, 0x04, CommandTonePortamento, 0x10);
    const PatternEvent delayed =
        NoteWith(50, 0, CommandSampleOffset, 0x04, CommandExtended, ExtendedParameter(ExtendedNoteDelayCommand, 2));
    struct Case {
        const char* what;
        PatternEvent row1;
        uint32_t rules;
        std::vector<int64_t> positions;  // SetVoicePosition values during row 1's three ticks
    };
    const Case cases[] = {
        {"no note, own rule: the sample jumps", Command(CommandSampleOffset, 0x04), 0, {1024}},
        {"no note, format's rule: only the memory is set", Command(CommandSampleOffset, 0x04),
         PlayBehaviourOffsetNeedsNote, {}},
        {"a note, format's rule", NoteWith(50, 0, CommandSampleOffset, 0x04), PlayBehaviourOffsetNeedsNote, {1024}},
        {"a note slid to, format's rule", portamento, PlayBehaviourOffsetNeedsNote, {}},
        {"a delayed note takes the offset when it starts", delayed, PlayBehaviourOffsetNeedsNote, {1024}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        Build({{0, Note(48, 1)}, {1, item.row1}, {2, NoteWith(52, 0, CommandSampleOffset, 0x00)}}, 3, item.rules);
        Play();
        Tick(3);
        device.Clear();
        Tick(3);
        std::vector<int64_t> positions;
        for (const DeviceCall& call : device.CallsTo(SlotSetVoicePosition, 0)) positions.push_back(call.value);
        EXPECT_EQ(positions, item.positions);
        // The memory is set either way: the next note's 900 recalls it.
        device.Clear();
        Tick();
        EXPECT_EQ(device.Last(SlotSetVoicePosition, 0).value_or(-1), 1024);
    }
}

TEST_F(PlayRulesTest, SampleOffsetWithoutANoteRestartsNoEndedVoice) {
    for (uint32_t rules : {0u, static_cast<uint32_t>(PlayBehaviourOffsetNeedsNote)}) {
        SCOPED_TRACE(rules);
        Restart();
        Build({{0, Note(48, 1)}, {2, Command(CommandSampleOffset, 0x01)}}, 1, rules);
        Play();
        Tick(2);
        // The sample has played to its end on the device.
        device.voiceActive[0] = false;
        Tick();
        EXPECT_EQ(device.voiceActive[0], rules == 0);
    }
}

// --- Arpeggio, vibrato, tremolo ------------------------------------------------

// The linear period of note 48 on the test instrument.
constexpr int32_t kNotePeriod = 4608;

std::vector<int64_t> Frequencies(std::initializer_list<int32_t> periods) {
    std::vector<int64_t> out;
    for (int32_t period : periods) out.push_back(LinearFrequencyOfPeriod(period));
    return out;
}

TEST_F(PlayRulesTest, ArpeggioStartsOnTheNoteItselfWhereTheFormatSaysSo) {
    const int32_t up4 = kNotePeriod - 4 * 64;
    const int32_t up7 = kNotePeriod - 7 * 64;
    for (uint32_t rules : {0u, static_cast<uint32_t>(PlayBehaviourArpeggioFromBase)}) {
        SCOPED_TRACE(rules);
        Restart();
        Build({{0, NoteWith(48, 1, CommandArpeggio, 0x47)}, {1, Command(CommandArpeggio, 0x47)}}, 3, rules);
        Play();
        const std::vector<int64_t> expected = rules ? Frequencies({kNotePeriod, up4, up7, kNotePeriod, up4, up7})
                                                    : Frequencies({up7, kNotePeriod, up4, up7, kNotePeriod, up4});
        EXPECT_EQ(FrequenciesOverTicks(6), expected);
    }
}

// Vibrato 4x8 at speed 3 over two rows: the period heard on each tick
// for the wave's places (-1: the note unbent), and the wave's sign.
struct VibratoCase {
    const char* what;
    uint32_t rules;
    std::vector<int> places;
    int sign;  // +1: the wave's first half raises the pitch
};

int32_t VibratoPeriod(int place, int sign) {
    if (place < 0) return kNotePeriod;
    return kNotePeriod - sign * 8 * sineWave[place & 63] / 16;
}

TEST_F(PlayRulesTest, VibratoOnTheRowsFirstTickAndItsDirection) {
    const VibratoCase cases[] = {
        {"own rules: the wave moves on every tick and rises first", 0, {0, 4, 8, 12, 16, 20}, 1},
        {"the wave waits on a row's first tick", PlayBehaviourWavesWaitFirstTick, {0, 0, 4, 8, 8, 12}, 1},
        {"the note sounds unbent on a row's first tick", PlayBehaviourWavesPlainFirstTick, {-1, 0, 4, -1, 8, 12},
         1},
        {"the wave falls first", PlayBehaviourVibratoStartsDown, {0, 4, 8, 12, 16, 20}, -1},
    };
    for (const VibratoCase& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        Build({{0, NoteWith(48, 1, CommandVibrato, 0x48)}, {1, Command(CommandVibrato, 0x48)}}, 3, item.rules);
        Play();
        std::vector<int64_t> expected;
        for (int place : item.places) expected.push_back(LinearFrequencyOfPeriod(VibratoPeriod(place, item.sign)));
        EXPECT_EQ(FrequenciesOverTicks(6), expected);
    }
}

TEST_F(PlayRulesTest, ANewNoteStartsTheVibratoWaveAfreshWhereTheFormatSaysSo) {
    for (uint32_t rules : {0u, static_cast<uint32_t>(PlayBehaviourWavesRestartOnNote)}) {
        SCOPED_TRACE(rules);
        Restart();
        Build({{0, NoteWith(48, 1, CommandVibrato, 0x48)}, {1, NoteWith(48, 1, CommandVibrato, 0x48)}}, 3, rules);
        Play();
        Tick(3);
        const int first = rules ? 0 : 12;
        EXPECT_EQ(FrequenciesOverTicks(2), Frequencies({VibratoPeriod(first, 1), VibratoPeriod(first + 4, 1)}));
    }
}

TEST_F(PlayRulesTest, TremoloOnTheRowsFirstTick) {
    // Tremolo 4x8 over a row of 4 ticks on a note of volume 32: the volume
    // of each tick.
    auto volume = [](int place) { return place < 0 ? 32 : 32 + 8 * sineWave[place & 63] / 64; };
    const struct {
        const char* what;
        uint32_t rules;
        std::vector<int> places;
    } cases[] = {
        {"own rules", 0, {0, 4, 8, 12}},
        {"the wave waits on a row's first tick", PlayBehaviourWavesWaitFirstTick, {0, 0, 4, 8}},
        {"the note keeps its volume on a row's first tick", PlayBehaviourWavesPlainFirstTick, {-1, 0, 4, 8}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        instrument = AddInstrument(8363, 48, 32);
        Build({{0, NoteWith(48, 1, CommandTremolo, 0x48)}}, 4, item.rules);
        Play();
        std::vector<int64_t> seen;
        std::vector<int64_t> expected;
        for (int place : item.places) {
            Tick();
            seen.push_back(device.LastVolume(0) / 256);
            expected.push_back(volume(place));
        }
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(PlayRulesTest, TremoloThatSwingsOnlyTheVolumeHeard) {
    // Tremolo 4x8 on two rows of 2 ticks, a note of volume 32, then a row
    // without it: own rules swing twice the depth around the volume left by
    // the row before; the format's rule four times around the note's.
    const struct {
        const char* what;
        uint32_t rules;
        std::vector<int> volumes;
    } cases[] = {
        {"own rules", 0, {32 + 8 * sineWave[0] / 64, 32 + 8 * sineWave[4] / 64, 38 + 8 * sineWave[8] / 64,
                          38 + 8 * sineWave[12] / 64, 38 + 8 * sineWave[12] / 64}},
        {"around the note's volume", PlayBehaviourTremoloAroundVolume,
         {32 + 8 * sineWave[0] / 32, 32 + 8 * sineWave[4] / 32, 32 + 8 * sineWave[8] / 32,
          32 + 8 * sineWave[12] / 32, 32}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        instrument = AddInstrument(8363, 48, 32);
        Build({{0, NoteWith(48, 1, CommandTremolo, 0x48)}, {1, Command(CommandTremolo, 0x48)}}, 2, item.rules);
        Play();
        std::vector<int> seen;
        for (size_t tick = 0; tick < item.volumes.size(); ++tick) {
            Tick();
            seen.push_back(static_cast<int>(device.LastVolume(0) / 256));
        }
        EXPECT_EQ(seen, item.volumes);
    }
}

TEST_F(PlayRulesTest, AmigaModulesSoundAtTheirMachinesClock) {
    for (uint32_t rules : {0u, static_cast<uint32_t>(PlayBehaviourAmigaClock)}) {
        SCOPED_TRACE(rules);
        Restart();
        song->flags = 0;
        Build({{0, Note(48, 1)}}, 3, rules);
        song->flags = 0;
        Play();
        Tick();
        // Note 48 of an 8363 Hz sample has the period 1712 (four times 428).
        EXPECT_EQ(device.LastFrequency(0), rules ? 14187580 / 1712 : 14318182 / 1712);
    }
}

// --- Tremor ----------------------------------------------------------------------

TEST_F(PlayRulesTest, TremorPhasesByTheFormatsRule) {
    const uint32_t xm = PlayBehaviourTremorPlusOne | PlayBehaviourTremorWaitsFirstTick;
    const struct {
        const char* what;
        uint32_t rules;
        int parameter;
        std::vector<int> sounding;  // per tick of two rows of 6 ticks
    } cases[] = {
        {"own rules: two ticks a unit", 0, 0x21, {1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1}},
        {"x + 1 and y + 1 ticks", PlayBehaviourTremorPlusOne, 0x21, {1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1}},
        {"x + 1 and y + 1 ticks after each row's first", xm, 0x21, {1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0}},
        {"x and y ticks", PlayBehaviourTremorZeroIsOne, 0x21, {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0}},
        {"0 counts as 1", PlayBehaviourTremorZeroIsOne, 0x02, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        Build({{0, NoteWith(48, 1, CommandTremor, item.parameter)}, {1, Command(CommandTremor, item.parameter)}}, 6,
              item.rules);
        Play();
        std::vector<int> sounding;
        for (size_t tick = 0; tick < item.sounding.size(); ++tick) {
            Tick();
            sounding.push_back(device.LastVolume(0) > 0 ? 1 : 0);
        }
        EXPECT_EQ(sounding, item.sounding);
    }
}

TEST_F(PlayRulesTest, TremorThatEndsMutedLeavesTheVolumeAsItsFormatSays) {
    // 0x02 by x and y mutes the second and third ticks of a row of three;
    // the row after it has no tremor.
    for (uint32_t rules : {static_cast<uint32_t>(PlayBehaviourTremorZeroIsOne),
                           static_cast<uint32_t>(PlayBehaviourTremorPlusOne | PlayBehaviourTremorWaitsFirstTick)}) {
        SCOPED_TRACE(rules);
        Restart();
        Build({{0, NoteWith(48, 1, CommandTremor, 0x02)}}, 3, rules);
        Play();
        Tick(3);
        ASSERT_EQ(device.LastVolume(0), 0);
        Tick();
        EXPECT_EQ(device.LastVolume(0) > 0, (rules & PlayBehaviourTremorZeroIsOne) != 0);
    }
}

// --- Auto-vibrato -----------------------------------------------------------------

TEST_F(PlayRulesTest, AutoVibratoInTheFormatsUnits) {
    // The instrument's depth and rate as a file states them; the period each
    // tick hears (note 48, linear: 4608) for the wave's places.
    const struct {
        const char* what;
        uint32_t rules;
        int depth, rate;
        std::vector<int32_t> periods;
    } cases[] = {
        {"own rules: depth / 4 in 16ths of the wave, rate / 8 places", 0, 8, 16,
         {4608, 4608 - 2 * sineWave[2] / 16, 4608 - 2 * sineWave[4] / 16}},
        {"own rules: a small depth is none", 0, 3, 40, {4608, 4608, 4608}},
        {"period units and 256 steps a cycle, moved before heard", PlayBehaviourAutoVibratoFine, 8, 16,
         {4608 - 8 * sineWave[4] / 128, 4608 - 8 * sineWave[8] / 128, 4608 - 8 * sineWave[12] / 128}},
        {"a small depth is heard", PlayBehaviourAutoVibratoFine, 3, 40,
         {4608 - 3 * sineWave[10] / 128, 4608 - 3 * sineWave[20] / 128, 4608 - 3 * sineWave[30] / 128}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        instrument = AddInstrument();
        InstrumentAt(instrument).vibratoDepth = item.depth;
        InstrumentAt(instrument).vibratoRate = item.rate;
        Build({{0, Note(48, 1)}}, 6, item.rules);
        Play();
        std::vector<int64_t> expected;
        for (int32_t period : item.periods) expected.push_back(LinearFrequencyOfPeriod(period));
        EXPECT_EQ(FrequenciesOverTicks(3), expected);
    }
}

// --- Pattern loops -----------------------------------------------------------------

class PatternLoopRulesTest : public PlayRulesTest {
protected:
    // The rows started over the next `count` rows, at speed 1.
    std::vector<int> RowsPlayed(int count) {
        std::vector<int> rows;
        for (int i = 0; i < count; ++i) {
            Tick();
            rows.push_back(GetRow() + 100 * GetPosition());
        }
        return rows;
    }
};

PatternEvent Loop(int y) { return Command(CommandExtended, ExtendedParameter(ExtendedPatternLoopCommand, y)); }

TEST_F(PatternLoopRulesTest, ALoopEndAfterAFinishedLoop) {
    // A loop over rows 1..2, then a second loop end at row 4 without a start.
    const struct {
        const char* what;
        uint32_t rules;
        std::vector<int> rows;
    } cases[] = {
        {"own rules: back to the first loop's start", 0, {0, 1, 2, 1, 2, 3, 4, 1, 2, 3, 4, 1}},
        {"the start moved to the row after the finished loop", PlayBehaviourLoopStartMovesOn,
         {0, 1, 2, 1, 2, 3, 4, 3, 4, 5, 6, 7}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        Build({{1, Loop(0)}, {2, Loop(1)}, {4, Loop(1)}}, 1, item.rules, 8);
        Play();
        EXPECT_EQ(RowsPlayed(static_cast<int>(item.rows.size())), item.rows);
    }
}

TEST_F(PatternLoopRulesTest, ALoopStartInAnEarlierPattern) {
    // Position 0 sets the loop start at row 2; position 1's row 3 ends a loop.
    for (uint32_t rules : {0u, static_cast<uint32_t>(PlayBehaviourLoopStartPerPattern)}) {
        SCOPED_TRACE(rules);
        Restart();
        song->initialSpeed = 1;
        song->playBehaviour = rules;
        instrument = AddInstrument();
        int first = AddPattern(4, {{2, 0, Loop(0)}});
        int second = AddPattern(6, {{3, 0, Loop(1)}});
        SetOrders({first, second});
        Play();
        const std::vector<int> expected = rules ? std::vector<int>{0, 1, 2, 3, 100, 101, 102, 103, 100, 101}
                                                : std::vector<int>{0, 1, 2, 3, 100, 101, 102, 103, 102, 103};
        EXPECT_EQ(RowsPlayed(10), expected);
    }
}

// --- Notes, instrument numbers and key-offs ------------------------------------------

PatternEvent Delayed(int note, int instrument, int ticks, int volume = -1) {
    PatternEvent event = NoteWith(note, instrument, CommandExtended, ExtendedParameter(ExtendedNoteDelayCommand, ticks));
    if (volume >= 0) {
        event.leftCommand = CommandSetVolume;
        event.leftParameter = static_cast<uint8_t>(volume);
    }
    return event;
}

TEST_F(PlayRulesTest, ANoteDelayHoldsTheWholeEventWhereTheFormatSaysSo) {
    // Row 0 sounds at volume 16; row 1 (4 ticks) holds a delayed note: the
    // volume heard on each of its ticks, and the notes started in it.
    const struct {
        const char* what;
        PatternEvent row1;
        uint32_t rules;
        std::vector<int> volumes;
        int starts;
    } cases[] = {
        {"own rules: the instrument's volume at once", Delayed(50, 1, 2), 0, {64, 64, 64, 64}, 1},
        {"with the delayed note", Delayed(50, 1, 2), PlayBehaviourDelayHoldsEvent, {16, 16, 64, 64}, 1},
        {"a volume with the delayed note", Delayed(50, 1, 2, 48), PlayBehaviourDelayHoldsEvent, {16, 16, 48, 48}, 1},
        {"a delay past the row: never", Delayed(50, 1, 5), PlayBehaviourDelayHoldsEvent, {16, 16, 16, 16}, 0},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        Build({{0, NoteWith(48, 1, CommandSetVolume, 16)}, {1, item.row1}}, 4, item.rules);
        Play();
        Tick(4);
        device.Clear();
        std::vector<int> volumes;
        for (size_t tick = 0; tick < item.volumes.size(); ++tick) {
            Tick();
            volumes.push_back(static_cast<int>(voices[0].volume));
        }
        EXPECT_EQ(volumes, item.volumes);
        EXPECT_EQ(device.CountOf(SlotStartVoice, 0), item.starts);
    }
}

TEST_F(PlayRulesTest, AKeyOffWithoutAVolumeEnvelope) {
    // Row 1 keys off; row 2 sets the volume to 48.
    const struct {
        const char* what;
        uint32_t rules;
        bool sounding;  // the voice still plays after the key-off
        int volumeAfterKeyOff;  // where it plays
        int volumeAfterVolume;
    } cases[] = {
        {"own rules: the note stops", 0, false, 0, 0},
        {"the note runs on unheard until a volume", PlayBehaviourKeyOffMutes, true, 0, 48},
        {"the note sounds on", PlayBehaviourKeyOffReleasesOnly, true, 64, 48},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        Build({{0, Note(48, 1)}, {1, Note(EventKeyOff)}, {2, Command(CommandSetVolume, 48)}}, 1, item.rules);
        Play();
        Tick(2);
        EXPECT_EQ(device.voiceActive[0], item.sounding);
        if (!item.sounding) continue;
        EXPECT_EQ(device.LastVolume(0) / 256, item.volumeAfterKeyOff);
        Tick();
        EXPECT_EQ(device.LastVolume(0) / 256, item.volumeAfterVolume);
    }
}

TEST_F(PlayRulesTest, KeyOffCommandOnItsTick) {
    for (uint32_t rules : {0u, static_cast<uint32_t>(PlayBehaviourKeyOffAtTick)}) {
        SCOPED_TRACE(rules);
        Restart();
        Build({{0, Note(48, 1)}, {1, Command(CommandKeyOff, 2)}}, 4, rules);
        Play();
        Tick(4);
        std::vector<bool> sounding;
        for (int tick = 0; tick < 4; ++tick) {
            Tick();
            sounding.push_back(device.voiceActive[0]);
        }
        const std::vector<bool> expected =
            rules ? std::vector<bool>{true, true, false, false} : std::vector<bool>{false, false, false, false};
        EXPECT_EQ(sounding, expected);
    }
}

TEST_F(PlayRulesTest, AnInstrumentNumberWithoutANoteThatStarts) {
    // A decaying volume envelope; row 2 holds the instrument number alone or
    // with a tone portamento. Where the envelope stands after row 2's first
    // tick, and whether a note started on it.
    const struct {
        const char* what;
        PatternEvent row2;
        uint32_t rules;
        int envelopePosition;
        int starts;
    } cases[] = {
        {"own rules: the volume only", Note(EventNone, 1), 0, 9, 0},
        {"the envelope starts again", Note(EventNone, 1), PlayBehaviourInstrumentRestartsEnvelopes, 1, 0},
        {"with a tone portamento too", NoteWith(50, 1, CommandTonePortamento, 0x10),
         PlayBehaviourInstrumentRestartsEnvelopes, 1, 0},
        {"the same instrument on a sounding note", Note(EventNone, 1), PlayBehaviourInstrumentReplaysNote, 9, 0},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        instrument = AddInstrument();
        SetEnvelope(InstrumentAt(instrument).volumeEnvelope, {{0, 128}, {40, 0}});
        Build({{0, Note(48, 1)}, {2, item.row2}}, 4, item.rules);
        Play();
        Tick(8);
        device.Clear();
        Tick();
        EXPECT_EQ(voices[0].volumeEnvelopePos, item.envelopePosition);
        EXPECT_EQ(device.CountOf(SlotStartVoice, 0), item.starts);
    }
}

TEST_F(PlayRulesTest, AnInstrumentNumberAloneAfterTheNoteEnded) {
    for (uint32_t rules : {0u, static_cast<uint32_t>(PlayBehaviourInstrumentReplaysNote)}) {
        SCOPED_TRACE(rules);
        Restart();
        Build({{0, Note(50, 1)}, {2, Note(EventNone, 1)}}, 1, rules);
        Play();
        Tick(2);
        // The sample has played to its end on the device.
        device.voiceActive[0] = false;
        device.Clear();
        Tick();
        EXPECT_EQ(device.CountOf(SlotStartVoice, 0), rules ? 1 : 0);
        EXPECT_EQ(channels[0].note, 50);
    }
}

TEST_F(PlayRulesTest, RetriggerCountsAcrossRowsWhereTheFormatSaysSo) {
    // E93 on three rows of 4 ticks: the ticks on which the note starts again.
    const PatternEvent retrigger = Command(CommandExtended, ExtendedParameter(ExtendedRetriggerCommand, 3));
    for (uint32_t rules : {0u, static_cast<uint32_t>(PlayBehaviourRetriggerCountsOn)}) {
        SCOPED_TRACE(rules);
        Restart();
        PatternEvent first = retrigger;
        first.note = 48;
        first.instrument = 1;
        Build({{0, first}, {1, retrigger}, {2, retrigger}}, 4, rules);
        Play();
        std::vector<int> restarts;
        for (int tick = 0; tick < 12; ++tick) {
            device.Clear();
            Tick();
            if (tick > 0 && device.CountOf(SlotStartVoice, 0) > 0) restarts.push_back(tick);
        }
        const std::vector<int> expected = rules ? std::vector<int>{3, 6, 9} : std::vector<int>{3, 7, 11};
        EXPECT_EQ(restarts, expected);
    }
}

}  // namespace
