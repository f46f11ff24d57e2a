// The effect commands as the device hears them: each case puts commands in
// one command column of track 0, plays, and reads one value off the
// recording device (or the play position) after every tick. Every case runs
// once in the right column and once in the left.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "player/effect_state.h"
#include "player/frequency_tables.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "recording_device.h"

namespace {

// Chooses the value ValuesTickByTick reads after each tick. Observed maps each choice to a
// recording-device reading or a play-state field, and DeviceValue converts the expected value only
// for Period and Volume.
enum class Observe {
    Period,        // device frequency, written as the period it comes from
    Volume,        // device volume / 256: the voice volume at full global, sample and track volume
    Panning,       // device panning -64..64
    Surround,      // SetVoiceSurround calls
    Starts,        // StartVoice calls
    Offset,        // last SetVoicePosition
    Active,        // whether the device voice is on
    // Row and Position come from the play position, Speed, GlobalVolume and Quit from the play
    // state, and Tempo from the device.
    Row,
    Position,
    Speed,
    Tempo,
    GlobalVolume,
    Quit,
};

// A note that Build writes into track 0; withInstrument false writes instrument number 0 into the
// event, which is how the tone-portamento and delayed-note cases give a note without an
// instrument.
struct NoteAt {
    int row;
    int note;
    bool withInstrument;
};

// One command with its parameter at a row. Build writes it into the left or the right command
// column, depending on the test parameter.
struct CommandAt {
    int row;
    int command;
    int parameter;
};

// Fields left out of a case keep these defaults: speed 6, sample volume 64, note 48 with the
// instrument on row 0, linear frequencies and 64 rows. The length of expected sets how many ticks
// are observed.
struct EffectCase {
    const char* name;
    std::vector<CommandAt> commands;
    Observe observe;
    std::vector<int64_t> expected;  // one value per tick, from the first
    // Ticks per row. At speed 6, row 1 starts on tick 7; at speed 3, it starts on tick 4.
    int speed = 6;
    int volume = 64;  // the sample's default volume
    std::vector<NoteAt> notes = {{0, 48, true}};
    bool linear = true;
    // Pattern length. PatternLoopBeyondRow255 sets 400, so rows past 255 exist.
    int rows = 64;
    // With speed 1, skipTicks 300 makes the first observed tick the first tick of row 300.
    int skipTicks = 0;  // ticks played before the first observed one
};

// Periods of note 48 and its neighbours for a sample at 8363 Hz on note 48.
constexpr int kC4 = 4608;
// In linear mode one semitone is 64 period units, so note 51 sits 192 below kC4. A slide moves the
// period by 4 per parameter step: porta up 0x02 subtracts 8 on each tick after the first, and tone
// portamento 0x0C moves by 48 until it reaches the target.
constexpr int kSemitone = 64;

// Expected values are in natural units (periods, volumes 0..64, rows) and DeviceValue converts
// them. In PatternLoopE60E62PlaysThreeTimes, rows 8..15 play three times before row 16. In
// VolumeSlideWithBothNibblesGoesUp, 0x23 adds 2 on each tick after the first, so 32 becomes 34, 36
// and so on.
const std::vector<EffectCase> kCases = {
    // Pitch.
    {.name = "PortaUpAtSpeed6",
     .commands = {{0, 1, 0x02}},
     .observe = Observe::Period,
     .expected = {kC4, kC4 - 8, kC4 - 16, kC4 - 24, kC4 - 32, kC4 - 40, kC4 - 40}},
    {.name = "PortaDownAtSpeed6",
     .commands = {{0, 2, 0x02}},
     .observe = Observe::Period,
     .expected = {kC4, kC4 + 8, kC4 + 16, kC4 + 24, kC4 + 32, kC4 + 40}},
    {.name = "PortaUpRemembersItsParameter",
     .commands = {{0, 1, 0x02}, {1, 1, 0x00}},
     .observe = Observe::Period,
     .expected = {kC4, kC4 - 8, kC4 - 16, kC4 - 16, kC4 - 24, kC4 - 32},
     .speed = 3},
    {.name = "Arpeggio037",
     .commands = {{0, 0, 0x37}},
     .observe = Observe::Period,
     .expected = {kC4 - 7 * kSemitone, kC4, kC4 - 3 * kSemitone, kC4 - 7 * kSemitone, kC4,
                  kC4 - 3 * kSemitone, kC4}},
    {.name = "TonePortamentoLandsOnTheTarget",
     .commands = {{1, 3, 0x0C}, {2, 3, 0x00}},
     .observe = Observe::Period,
     .expected = {kC4, kC4, kC4, kC4, kC4 - 48, kC4 - 96, kC4 - 96, kC4 - 144, kC4 - 192},
     .speed = 3,
     .notes = {{0, 48, true}, {1, 51, false}}},
    {.name = "GlissandoPlaysTheNearerSemitone",
     .commands = {{1, 14, 0x31}, {2, 3, 0x05}},
     .observe = Observe::Period,
     .expected = {kC4, kC4, kC4, kC4, kC4, kC4, kC4, kC4, kC4, kC4, kC4 - 64, kC4 - 64},
     .speed = 4,
     .notes = {{0, 48, true}, {2, 51, false}}},
    {.name = "Vibrato48",
     .commands = {{0, 4, 0x48}},
     .observe = Observe::Period,
     .expected = {kC4, kC4 - 24, kC4 - 45, kC4 - 59, kC4 - 64, kC4 - 59, kC4}},
    {.name = "FineVibrato48",
     .commands = {{0, 30, 0x48}},
     .observe = Observe::Period,
     .expected = {kC4, kC4 - 6, kC4 - 11, kC4 - 14, kC4 - 16, kC4 - 14}},
    {.name = "VibratoWaveRampDown",
     .commands = {{0, 14, 0x41}, {1, 4, 0x48}},
     .observe = Observe::Period,
     .expected = {kC4, kC4 - 64},
     .speed = 1},
    {.name = "FinePortaUpAndDown",
     .commands = {{0, 14, 0x12}, {1, 14, 0x10}, {2, 14, 0x23}},
     .observe = Observe::Period,
     .expected = {kC4 - 8, kC4 - 16, kC4 - 4},
     .speed = 1},
    {.name = "ExtraFinePorta",
     .commands = {{0, 33, 0x12}, {1, 33, 0x10}, {2, 33, 0x25}, {3, 33, 0x35}},
     .observe = Observe::Period,
     .expected = {kC4 - 2, kC4 - 4, kC4 + 1, kC4 + 1},
     .speed = 1},
    {.name = "FinetuneLinear",
     .commands = {{0, 14, 0x50}, {1, 14, 0x58}, {2, 14, 0x5F}},
     .observe = Observe::Period,
     .expected = {kC4 + 64, kC4 + 64, kC4 + 64 - 56},
     .speed = 1},
    {.name = "FinetunePeriodic",
     .commands = {{0, 14, 0x50}},
     .observe = Observe::Period,
     .expected = {1712 * 17358 / 16384},
     .linear = false},
    {.name = "ScaledPortaUpFineExtraFineAndSliding",
     .commands = {{0, 37, 0xF2}, {1, 37, 0xE2}, {2, 37, 0x02}},
     .observe = Observe::Period,
     .expected = {kC4 - 8, kC4 - 8, kC4 - 10, kC4 - 10, kC4 - 10, kC4 - 18},
     .speed = 2},
    {.name = "ScaledPortaDownSharesTheMemory",
     .commands = {{0, 37, 0x03}, {1, 38, 0x00}},
     .observe = Observe::Period,
     .expected = {kC4, kC4 - 12, kC4 - 12, kC4},
     .speed = 2},
    {.name = "PortaUpStopsAtTheHighestLinearPitch",
     .commands = {{0, 1, 0xFF}},
     .observe = Observe::Period,
     .expected = {64, 1, 1},
     .notes = {{0, 119, true}}},
    {.name = "PortaUpStopsAtTheHighestPeriodicPitch",
     .commands = {{0, 1, 0xFF}},
     .observe = Observe::Period,
     .expected = {28, 14, 14},
     .notes = {{0, 119, true}},
     .linear = false},

    // Volume.
    {.name = "VolumeSlideDown",
     .commands = {{0, 10, 0x02}},
     .observe = Observe::Volume,
     .expected = {32, 30, 28, 26, 24, 22},
     .volume = 32},
    {.name = "VolumeSlideWithBothNibblesGoesUp",
     .commands = {{0, 10, 0x23}},
     .observe = Observe::Volume,
     .expected = {32, 34, 36, 38, 40, 42},
     .volume = 32},
    {.name = "VibratoVolumeSlideActsFromTheSecondTick",
     .commands = {{0, 6, 0x02}},
     .observe = Observe::Volume,
     .expected = {64, 62, 60, 58, 56, 54}},
    {.name = "PortamentoVolumeSlide",
     .commands = {{1, 5, 0x02}},
     .observe = Observe::Volume,
     .expected = {64, 64, 64, 64, 62, 60},
     .speed = 3,
     .notes = {{0, 48, true}, {1, 50, false}}},
    {.name = "VolumeSlideMemorySharedWithVibratoSlide",
     .commands = {{0, 10, 0x03}, {1, 6, 0x00}},
     .observe = Observe::Volume,
     .expected = {32, 29, 29, 26},
     .speed = 2,
     .volume = 32},
    {.name = "Tremolo48",
     .commands = {{0, 7, 0x48}},
     .observe = Observe::Volume,
     .expected = {32, 38, 43, 46, 48, 46},
     .volume = 32},
    {.name = "TremoloWaveSquare",
     .commands = {{0, 14, 0x72}, {1, 7, 0x48}},
     .observe = Observe::Volume,
     .expected = {32, 48},
     .speed = 1,
     .volume = 32},
    {.name = "SetVolumeC50Gives64",
     .commands = {{0, 12, 0x50}},
     .observe = Observe::Volume,
     .expected = {64},
     .volume = 32},
    {.name = "FineVolumeUpAndDownWithMemory",
     .commands = {{0, 14, 0xA4}, {1, 14, 0xA0}, {2, 14, 0xB3}, {3, 14, 0xB0}},
     .observe = Observe::Volume,
     .expected = {36, 40, 37, 34},
     .speed = 1,
     .volume = 32},
    {.name = "ScaledVolumeSlideFineAndSliding",
     .commands = {{0, 36, 0x2F}, {1, 36, 0xF3}, {2, 36, 0x04}},
     .observe = Observe::Volume,
     .expected = {34, 34, 31, 31, 31, 27},
     .speed = 2,
     .volume = 32},
    {.name = "ScaledVibratoVolumeSlideFine",
     .commands = {{0, 39, 0x2F}, {1, 39, 0x00}},
     .observe = Observe::Volume,
     .expected = {34, 34, 36, 36},
     .speed = 2,
     .volume = 32},
    {.name = "TrackVolume",
     .commands = {{0, 23, 0x20}, {1, 23, 0x90}},
     .observe = Observe::Volume,
     .expected = {32, 64},
     .speed = 1},
    {.name = "GlobalVolumeG50Gives64",
     .commands = {{0, 16, 0x50}},
     .observe = Observe::GlobalVolume,
     .expected = {64}},
    {.name = "GlobalVolumeSlide",
     .commands = {{0, 16, 0x20}, {1, 17, 0x20}, {2, 17, 0x03}},
     .observe = Observe::GlobalVolume,
     .expected = {32, 32, 32, 32, 34, 36, 36, 33, 30},
     .speed = 3},
    {.name = "TremorT23AcrossRows",
     .commands = {{0, 29, 0x23}, {1, 29, 0x00}},
     .observe = Observe::Volume,
     .expected = {64, 64, 64, 0, 0, 0, 0, 0, 0, 64, 64, 64}},
    {.name = "NoteCutEC2",
     .commands = {{0, 14, 0xC2}},
     .observe = Observe::Volume,
     .expected = {64, 64, 0, 0, 0, 0}},
    {.name = "NoteCutEC0SilencesOnTheFirstTick",
     .commands = {{0, 14, 0xC0}},
     .observe = Observe::Volume,
     .expected = {0, 0}},

    // Note and sample.
    {.name = "MultiRetriggerR31OnVolume10",
     .commands = {{0, 27, 0x31}},
     .observe = Observe::Volume,
     .expected = {10, 6, 2, 0, 0, 0},
     .volume = 10},
    {.name = "MultiRetriggerR31Restarts",
     .commands = {{0, 27, 0x31}},
     .observe = Observe::Starts,
     .expected = {1, 2, 3, 4, 5, 6},
     .volume = 10},
    {.name = "MultiRetriggerRaisesByHalf",
     .commands = {{0, 27, 0xE2}},
     .observe = Observe::Volume,
     .expected = {10, 10, 15, 15, 22, 22},
     .volume = 10},
    {.name = "RetriggerE93",
     .commands = {{0, 14, 0x93}},
     .observe = Observe::Starts,
     .expected = {1, 1, 1, 2, 2, 2}},
    {.name = "RetriggerE90RestartsOnceOnTheFirstTick",
     .commands = {{0, 14, 0x90}},
     .observe = Observe::Starts,
     .expected = {2, 2, 2, 2, 2, 2}},
    {.name = "NoteDelayED2",
     .commands = {{1, 14, 0xD2}},
     .observe = Observe::Starts,
     .expected = {1, 1, 1, 1, 1, 2},
     .speed = 3,
     .notes = {{0, 48, true}, {1, 50, false}}},
    {.name = "NoteDelayED0StartsOnTheFirstTick",
     .commands = {{1, 14, 0xD0}},
     .observe = Observe::Starts,
     .expected = {1, 1, 1, 2, 2, 2},
     .speed = 3,
     .notes = {{0, 48, true}, {1, 50, false}}},
    {.name = "SampleOffsetWithHighOffset",
     .commands = {{0, 9, 0x02}, {1, 28, 0xA1}, {2, 9, 0x00}},
     .observe = Observe::Offset,
     .expected = {512, 512, 65536 + 512},
     .speed = 1,
     .notes = {{0, 48, true}, {2, 48, true}}},
    {.name = "KeyOffWithoutEnvelopeStopsTheVoice",
     .commands = {{1, 20, 0x00}},
     .observe = Observe::Active,
     .expected = {1, 0},
     .speed = 1},

    // Panning.
    {.name = "FinePanHardLeftCentreRight",
     .commands = {{0, 8, 0x00}, {1, 8, 0x40}, {2, 8, 0x80}, {3, 8, 0xFF}},
     .observe = Observe::Panning,
     .expected = {-64, 0, 64, 64},
     .speed = 1},
    {.name = "FinePan8A4IsSurround",
     .commands = {{0, 8, 0xA4}},
     .observe = Observe::Surround,
     .expected = {1, 1}},
    {.name = "ExtendedPanning",
     .commands = {{0, 14, 0x80}, {1, 14, 0x8F}},
     .observe = Observe::Panning,
     .expected = {-60, 60},
     .speed = 1},
    {.name = "PanSlide",
     .commands = {{0, 25, 0x20}, {1, 25, 0x00}, {2, 25, 0x03}},
     .observe = Observe::Panning,
     .expected = {0, 1, 1, 2, 2, 0},
     .speed = 2},

    // Song flow.
    {.name = "PositionJumpB02",
     .commands = {{0, 11, 0x02}},
     .observe = Observe::Position,
     .expected = {0, 2},
     .speed = 1},
    {.name = "PatternBreakD32ReadsDecimal",
     .commands = {{0, 13, 0x32}},
     .observe = Observe::Row,
     .expected = {0, 32},
     .speed = 1},
    {.name = "PatternBreakD7FGetsTheLastRow",
     .commands = {{0, 13, 0x7F}},
     .observe = Observe::Row,
     .expected = {0, 63},
     .speed = 1},
    {.name = "PatternLoopE60E62PlaysThreeTimes",
     .commands = {{8, 14, 0x60}, {15, 14, 0x62}},
     .observe = Observe::Row,
     .expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 8, 9,
                  10, 11, 12, 13, 14, 15, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
     .speed = 1},
    {.name = "PatternLoopBeyondRow255",
     .commands = {{300, 14, 0x60}, {302, 14, 0x61}},
     .observe = Observe::Row,
     .expected = {300, 301, 302, 300, 301, 302, 303},
     .speed = 1,
     .rows = 400,
     .skipTicks = 300},
    {.name = "PatternDelayEE2",
     .commands = {{0, 14, 0xE2}},
     .observe = Observe::Row,
     .expected = {0, 0, 0, 0, 0, 0, 1},
     .speed = 2},
    {.name = "F20SetsSpeed32",
     .commands = {{0, 15, 0x20}},
     .observe = Observe::Speed,
     .expected = {32}},
    {.name = "F21SetsTempo33",
     .commands = {{0, 15, 0x21}},
     .observe = Observe::Tempo,
     .expected = {33}},
    {.name = "F00LeavesTheSpeed",
     .commands = {{0, 15, 0x00}},
     .observe = Observe::Speed,
     .expected = {6}},
    {.name = "F00LeavesTheTempo",
     .commands = {{0, 15, 0x00}},
     .observe = Observe::Tempo,
     .expected = {125}},
    {.name = "ScaledSpeed",
     .commands = {{0, 40, 0x00}, {1, 40, 0x03}},
     .observe = Observe::Speed,
     .expected = {2, 2, 3},
     .speed = 2},
    {.name = "SC1RequestsQuit",
     .commands = {{0, 28, 0xC1}},
     .observe = Observe::Quit,
     .expected = {1}},
    {.name = "SC2DoesNotQuit",
     .commands = {{0, 28, 0xC2}},
     .observe = Observe::Quit,
     .expected = {0}},
};

// Lets gtest show a case by its name, not by its bytes, whenever a parameter appears in a message.
void PrintTo(const EffectCase& item, std::ostream* out) { *out << item.name; }

using EffectParam = std::tuple<EffectCase, EffectColumn>;

// Runs once for each case and column; each run gets a fresh PlayerTest fixture, so nothing carries
// over from one case to the next.
class EffectTable : public PlayerTest, public ::testing::WithParamInterface<EffectParam> {
protected:
    // Writes the case's notes and commands into track 0 of one new pattern. The instrument's
    // sample plays at 8363 Hz on note 48 with the case's volume, which matches kC4.
    void Build(const EffectCase& item, EffectColumn column) {
        // Assigns the whole flags word, so the linear bit is the only flag that can be set.
        song->flags = item.linear ? SongLinearFrequencies : 0;
        song->initialSpeed = item.speed;
        // Centres track 0, so the panning cases start from 0, as PanSlide expects on its first
        // tick.
        song->initialPanning[0] = 0;
        int instrument = AddInstrument(8363, 48, item.volume);
        int pattern = AddPattern(item.rows);
        PatternEvent* events = song->patterns[pattern].events;
        // Track 0 is the first event of each row, so row r is at r times patternWidth; the
        // reference lets notes and commands on one row share a single event.
        auto at = [&](int row) -> PatternEvent& { return events[row * song->patternWidth]; };
        // Notes go in first and commands after, so a command on a note's row lands in the same
        // event and leaves the note as it is.
        for (const NoteAt& note : item.notes) {
            at(note.row).note = static_cast<uint8_t>(note.note);
            at(note.row).instrument = static_cast<uint8_t>(note.withInstrument ? instrument : 0);
        }
        for (const CommandAt& command : item.commands) {
            PatternEvent& event = at(command.row);
            uint8_t number = static_cast<uint8_t>(command.command);
            uint8_t parameter = static_cast<uint8_t>(command.parameter);
            if (column == LeftColumn) {
                event.leftCommand = number;
                event.leftParameter = parameter;
            } else {
                event.rightCommand = number;
                event.rightParameter = parameter;
            }
        }
        // Three orders of the same pattern give PositionJumpB02 a position 2 to land on, and let
        // play run past the end of the first pattern.
        SetOrders({pattern, pattern, pattern});
    }

    int64_t Observed(Observe observe) {
        switch (observe) {
        case Observe::Period: return device.LastFrequency(0);
        case Observe::Volume: return device.LastVolume(0);
        case Observe::Panning: return device.LastPanning(0);
        case Observe::Surround: return device.CountOf(SlotSetVoiceSurround, 0);
        case Observe::Starts: return device.CountOf(SlotStartVoice, 0);
        // -1 stands for no SetVoicePosition call recorded yet.
        case Observe::Offset: return device.Last(SlotSetVoicePosition, 0).value_or(-1);
        case Observe::Active: return device.voiceActive[0] ? 1 : 0;
        case Observe::Row: return GetRow();
        case Observe::Position: return GetPosition();
        case Observe::Speed: return playState.speed;
        case Observe::Tempo: return device.tempo;
        case Observe::GlobalVolume: return playState.globalVolume;
        // quitRequested converts to 0 or 1, which is what SC1RequestsQuit and SC2DoesNotQuit
        // expect.
        case Observe::Quit: return playState.quitRequested;
        }
        return -1;
    }

    // The expected values in the device's units.
    static int64_t DeviceValue(const EffectCase& item, int64_t value) {
        // Period values are converted with the frequency table of the case's own mode, so one list
        // of periods serves both modes. A Volume of 32 becomes 8192.
        switch (item.observe) {
        case Observe::Period:
            return item.linear ? LinearFrequencyOfPeriod(static_cast<int32_t>(value))
                               : PeriodicFrequencyOfPeriod(static_cast<int32_t>(value));
        case Observe::Volume: return value * 256;
        default: return value;
        }
    }
};

// Collects one observed and one converted expected value per tick and compares the whole vectors,
// so a failure shows every tick at once.
TEST_P(EffectTable, ValuesTickByTick) {
    const auto& [item, column] = GetParam();
    Build(item, column);
    Play();
    Tick(item.skipTicks);
    std::vector<int64_t> seen;
    std::vector<int64_t> expected;
    for (int64_t value : item.expected) {
        // The first Tick plays the first tick of row 0, so expected[0] belongs to tick 1, or to
        // the first tick after the skipped ones.
        Tick();
        seen.push_back(Observed(item.observe));
        expected.push_back(DeviceValue(item, value));
    }
    EXPECT_EQ(seen, expected);
}

// gtest needs each instance name to be unique and made only of letters, digits and underscores.
// Case names are identifiers, and the suffix tells the two columns apart.
std::string CaseName(const ::testing::TestParamInfo<EffectParam>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == LeftColumn ? "_Left" : "_Right");
}

// Combine pairs every case with both columns, right first, which doubles the instances.
INSTANTIATE_TEST_SUITE_P(BothColumns, EffectTable,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(RightColumn, LeftColumn)),
                         CaseName);


// --- The two columns of one channel -----------------------------------------

// Builds a one-pattern song whose track 0 holds the given events by row.
class EffectColumnsTest : public PlayerTest {
protected:
    // 0 means there is no instrument yet; Build then adds one. A test that calls AddInstrument
    // itself first keeps Build from adding a second.
    int instrument = 0;

    // A fresh player and an empty song, for cases run in a loop.
    void Restart() {
        TearDown();
        SetUp();
        // The old number belongs to the discarded song, so it is cleared and the next Build adds a
        // new instrument.
        instrument = 0;
    }

    // A patternCount of 3 gives three orders of the pattern; any other value gives just one.
    void Build(std::initializer_list<std::pair<int, PatternEvent>> rows, int speed, bool linear = true,
               int patternCount = 3) {
        song->flags = linear ? SongLinearFrequencies : 0;
        song->initialSpeed = speed;
        song->initialPanning[0] = 0;
        if (instrument == 0) instrument = AddInstrument();
        int pattern = AddPattern(64);
        // Each event replaces the whole event of track 0 on its row.
        for (const auto& [row, event] : rows) song->patterns[pattern].events[row * song->patternWidth] = event;
        if (patternCount == 3) {
            SetOrders({pattern, pattern, pattern});
        } else {
            SetOrders({pattern});
        }
    }

    // Reads the device frequency of voice 0 after each of the given number of ticks, continuing
    // from wherever play stands.
    std::vector<int64_t> FrequenciesOverTicks(int ticks) {
        std::vector<int64_t> seen;
        for (int i = 0; i < ticks; ++i) {
            Tick();
            seen.push_back(device.LastFrequency(0));
        }
        return seen;
    }
};

// In NoteWith the first command pair is the right column and the second is the left. Here the
// right column sets 0x20 and the left 0x10, and the right value 32 stands on both the voice and
// the channel.
TEST_F(EffectColumnsTest, RightColumnVolumeStands) {
    Build({{0, NoteWith(48, 1, 12, 0x20, 12, 0x10)}}, 6);
    Play();
    Tick();
    EXPECT_EQ(voices[0].volume, 32);
    EXPECT_EQ(channels[0].volume, 32);
}

// Right 0x80 is the full-right panning of 64, and the right column's speed 5 wins over the left's
// 3. At speed 2, Tick(2) after the first tick reaches row 1's first tick.
TEST_F(EffectColumnsTest, RightColumnPanningAndSpeedStand) {
    Build({{0, NoteWith(48, 1, 8, 0x80, 8, 0x00)}, {1, NoteWith(EventNone, 0, 15, 0x05, 15, 0x03)}}, 2);
    Play();
    Tick();
    EXPECT_EQ(device.LastPanning(0), 64);
    Tick(2);
    EXPECT_EQ(playState.speed, 5);
}

TEST_F(EffectColumnsTest, BreakAndJumpTogether) {
    struct Case {
        PatternEvent event;
        uint16_t position;
        uint16_t row;
    };
    const Case cases[] = {
        // A break on the right and a jump on the left: the break row of the target.
        {NoteWith(EventNone, 0, 13, 0x05, 11, 0x02), 2, 5},
        // A jump on the right sets the start row back to 0.
        {NoteWith(EventNone, 0, 11, 0x02, 13, 0x05), 2, 0},
    };
    // Each case starts a fresh song; with speed 1, Tick(2) plays row 0 and then the first tick of
    // the next row.
    for (const Case& item : cases) {
        Restart();
        Build({{0, item.event}}, 1);
        Play();
        Tick(2);
        EXPECT_EQ(GetPosition(), item.position);
        EXPECT_EQ(GetRow(), item.row);
    }
}

// At speed 2, row 0's left porta up 0x04 gives 4608 and then 4592. Row 1 has porta up 0 only in
// the right column, which has no memory of its own, so the pitch stays at 4592 on ticks 3 and 4.
// Row 2's left porta 0 takes the left column's 0x04 again, so the pitch holds on tick 5 and falls
// 16 to 4576 on tick 6.
TEST_F(EffectColumnsTest, ParameterZeroTakesOnlyItsOwnColumnsMemory) {
    Build({{0, NoteWith(48, 1, 0, 0, 1, 0x04)},
           {1, NoteWith(EventNone, 0, 1, 0x00)},
           {2, NoteWith(EventNone, 0, 0, 0, 1, 0x00)}},
          2);
    Play();
    std::vector<int64_t> expected;
    for (int period : {4608, 4592, 4592, 4592, 4592, 4576}) expected.push_back(LinearFrequencyOfPeriod(period));
    EXPECT_EQ(FrequenciesOverTicks(6), expected);
}

// --- Faults the commands must not have --------------------------------------

TEST_F(EffectColumnsTest, SampleOffsetSwitchesOnOnlyAVoiceThatPlaysASample) {
    struct Case {
        const char* what;
        bool noteFirst;
        bool stopBeforeOffset;
        bool mutedMidiInstrument;
        bool activated;
    };
    const Case cases[] = {
        {"note started", true, false, false, true},
        {"no note ever started", false, false, false, false},
        {"note stopped by a key-off", true, true, false, false},
        {"instrument sends MIDI with its sample muted", true, false, true, false},
    };
    // A key-off, a note that was never started, or a muted sample with MIDI each leave no sample
    // playing, and then the offset on row 2 must neither switch the voice on nor set its position.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        // Set before Build, so Build uses this instrument and does not add another.
        instrument = AddInstrument();
        if (item.mutedMidiInstrument) {
            InstrumentAt(instrument).midiEnabled = 1;
            InstrumentAt(instrument).muteSample = 1;
        }
        Build({{0, item.noteFirst ? Note(48, instrument) : Note(EventNone)},
               {1, item.stopBeforeOffset ? Note(EventKeyOff) : Note(EventNone)},
               {2, Command(9, 0x02)}},
              1);
        Play();
        // With speed 1 this plays rows 0 and 1. Clear then leaves only the calls made by the
        // offset row's tick.
        Tick(2);
        device.Clear();
        Tick();
        bool activated = false;
        // Any SetVoiceActive call with the value 1 counts as switching the voice on.
        for (const DeviceCall& call : device.CallsTo(SlotSetVoiceActive, 0)) activated |= call.value == 1;
        EXPECT_EQ(activated, item.activated);
        EXPECT_EQ(device.CountOf(SlotSetVoicePosition, 0), item.activated ? 1 : 0);
    }
}

// At speed 3, the first tick of row 0 plays the +7 step: 115 + 7 = 122 lies above the top note, so
// 119 plays, followed by 115 and 115 + 3 = 118. Row 1 plays note 48 plainly, and the arpeggio on
// row 2's key-off keeps 48.
TEST_F(EffectColumnsTest, ArpeggioStaysInsideTheNoteRange) {
    // Steps above the top note play the top note; a key-off has no note to
    // arpeggiate (the volume envelope keeps the released voice sounding).
    for (bool linear : {true, false}) {
        SCOPED_TRACE(linear ? "linear" : "periodic");
        Restart();
        instrument = AddInstrument();
        SetEnvelope(InstrumentAt(instrument).volumeEnvelope, {{0, 128}, {10, 128}});
        Build({{0, NoteWith(115, instrument, 0, 0x37)},
               {1, Note(48, instrument)},
               {2, NoteWith(EventKeyOff, 0, 0, 0x37)}},
              3, linear);
        Play();
        // Expected frequencies come from the sample's own period for the note, converted with the
        // frequency table of the mode under test.
        auto hz = [&](int note) -> int64_t {
            int32_t period = PeriodOfNote(&SampleOf(instrument), note);
            return linear ? LinearFrequencyOfPeriod(period) : PeriodicFrequencyOfPeriod(period);
        };
        EXPECT_EQ(FrequenciesOverTicks(9), (std::vector<int64_t>{hz(119), hz(115), hz(118), hz(48), hz(48),
                                                                 hz(48), hz(48), hz(48), hz(48)}));
    }
}

TEST_F(EffectColumnsTest, DelayedNotePlaysTheSampleOfItsNote) {
    // Two samples: notes below 60 play sample 0 (volume 40), the others
    // sample 1 (volume 20).
    instrument = AddInstrument(8363, 48, 40);
    Instrument& two = InstrumentAt(instrument);
    // Sample 0 is copied before the count is set and written back into both slots, so the two
    // samples differ only in default volume.
    Sample first = two.samples[0];
    ASSERT_TRUE(SetSampleCount(two, 2));
    two.samples[0] = first;
    two.samples[1] = first;
    two.samples[1].defaultVolume = 20;
    // Notes 60 and up map to sample 1; delayed note 72 therefore plays sample 1.
    for (int note = 60; note < kNoteCount; ++note) two.sampleMap[note] = 1;

    struct Case {
        const char* what;
        PatternEvent first;
        PatternEvent delayed;
        int sample;
        int volume;
    };
    const Case cases[] = {
        {"same instrument number, other sample", Note(48, instrument),
         NoteWith(72, instrument, 14, 0xD1), 1, 20},
        {"no instrument number on an idle voice", NoteWith(48, instrument, 20, 0),
         NoteWith(72, 0, 14, 0xD1), 1, 40},
        {"set volume on the delayed row", Note(48, instrument),
         NoteWith(72, instrument, 14, 0xD1, 12, 0x30), 1, 48},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        // The same song each time; only the player starts afresh.
        ResetPlayerTables();
        Build({{0, item.first}, {1, item.delayed}}, 3, true, 1);
        Play();
        // At speed 3, Tick(3) plays row 0. After Clear, two ticks cover the delay of one tick, so
        // exactly one start belongs to the delayed note.
        Tick(3);
        device.Clear();
        Tick(2);
        auto starts = device.CallsTo(SlotStartVoice, 0);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].item, &two.samples[item.sample]);
        // The same instrument number takes sample 1's volume of 20. With no instrument number, the
        // voice keeps 40 from the row-0 note. 0x30 on the delayed row gives 48.
        EXPECT_EQ(voices[0].volume, item.volume);
        // Note 72 is 24 semitones above 48: 4608 - 24 * 64 = 3072.
        EXPECT_EQ(device.LastFrequency(0), LinearFrequencyOfPeriod(4608 - 24 * 64));
    }
}

// Command 21 with 0xFF asks for a position far past the last point. The position stays at 4, the
// last point, and the volume is that point's 0.
TEST_F(EffectColumnsTest, EnvelopePositionStaysInsideTheEnvelope) {
    instrument = AddInstrument();
    SetEnvelope(InstrumentAt(instrument).volumeEnvelope, {{0, 128}, {4, 0}});
    Build({{0, Note(48, instrument)}, {1, Command(21, 0xFF)}}, 1);
    Play();
    Tick(2);
    EXPECT_EQ(voices[0].volumeEnvelopePos, 4);
    EXPECT_EQ(device.LastVolume(0), 0);
}

// At speed 16, 640 ticks are 40 rows of sliding from one large first parameter. Each tick's
// frequency must lie between 0 and kMaxVoiceFrequency and must move only one way: down for command
// 2, up for the others.
TEST_F(EffectColumnsTest, LongSlidesNeverTurnThePitchAround) {
    struct Case {
        const char* what;
        bool linear;
        int command;
        int note;
    };
    const Case cases[] = {
        {"linear up", true, 1, 48},
        {"linear down", true, 2, 48},
        {"periodic up", false, 1, 48},
        {"periodic down", false, 2, 0},
        {"scaled linear up", true, 37, 96},
        {"scaled periodic up", false, 37, 96},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        Restart();
        // The slide continues from memory on every row of the pattern.
        song->flags = item.linear ? SongLinearFrequencies : 0;
        song->initialSpeed = 16;
        instrument = AddInstrument();
        int pattern = AddPattern(64);
        PatternEvent* events = song->patterns[pattern].events;
        // Periodic down starts on note 0 and the scaled cases start on note 96; the slides run
        // toward the end of the range nearest to those notes.
        events[0] = NoteWith(item.note, instrument, item.command, 0xDF);
        for (int row = 1; row < 64; ++row) events[row * song->patternWidth] = Command(item.command, 0);
        SetOrders({pattern});
        Play();
        // -1 marks that there is no earlier tick, so the first tick checks only the bounds.
        int64_t previous = -1;
        for (int tick = 0; tick < 16 * 40; ++tick) {
            Tick();
            int64_t hz = device.LastFrequency(0);
            ASSERT_GE(hz, 0);
            ASSERT_LE(hz, kMaxVoiceFrequency);
            if (previous >= 0) {
                if (item.command == 2) {
                    // ASSERT ends the case at the first wrong tick, and the message names that
                    // tick.
                    ASSERT_LE(hz, previous) << "tick " << tick;
                } else {
                    ASSERT_GE(hz, previous) << "tick " << tick;
                }
            }
            previous = hz;
        }
    }
}

}  // namespace
