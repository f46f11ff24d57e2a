// The playing rules of imported formats (song/play_behaviour.h): each case
// plays a tiny song with a rule's bit set and without it, so both the
// format's rule and this program's own stay as they are.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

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

}  // namespace
