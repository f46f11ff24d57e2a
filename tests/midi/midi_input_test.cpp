/*
 * Tests three layers of MIDI handling. The first is MIDIInputParser turning a byte stream into
 * sink calls. The second is the application's midiInputHandler turning those calls into note
 * previews, instrument choice and global volume. The third is MIDIOutput encoding messages for a
 * port and skipping repeats. The handler tests swap the note routing's preview player for
 * recording functions and fill a small song. SetUp and TearDown save and restore the globals and
 * config they change, so one test's held keys or record channel do not leak into the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/control_bar.h"
#include "app/midi_input_handler.h"
#include "midi/midi_input_parser.h"
#include "midi/note_routing.h"
#include "midi_event_log.h"
#include "gui/config_record.h"
#include "player/play_state.h"
#include "song/song.h"

namespace {

using Events = std::vector<std::string>;

// A fresh parser and log per call, so running status never carries over between cases; the default
// -1 matches no channel and ignores nothing.
Events Parse(const std::vector<uint8_t>& bytes, int ignoredChannel = -1) {
    MidiEventLog log;
    log.ignoredChannel = ignoredChannel;
    MIDIInputParser parser(&log);
    for (uint8_t byte : bytes) parser.Feed(byte);
    return log.events;
}

TEST(MidiInputParser, DecodesTheByteStream) {
    // Bends read as the 14-bit pair, low byte first, minus 8192: 0x00,0x40 is 64 × 128 = 8192, so
    // 0; 0x7F,0x7F is 16383, so 8191.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Events events;
    } cases[] = {
        {"running status", {0x90, 0x3C, 0x40, 0x3E, 0x40}, {"on 0 60 64", "on 0 62 64"}},
        {"velocity 0 releases", {0x90, 0x3C, 0x00}, {"release 0 60"}},
        {"note off", {0x82, 0x3C, 0x10}, {"off 2 60 16"}},
        {"active sensing inside running status", {0x90, 0x3C, 0xFE, 0x40, 0x3E, 0xF8, 0x40}, {"on 0 60 64", "on 0 62 64"}},
        {"real-time inside a SysEx", {0xF0, 0x7E, 0xFE, 0x01, 0xF7, 0x3C, 0x40}, {}},
        {"SysEx ends running status", {0x90, 0x3C, 0x40, 0xF0, 0x7E, 0x3C, 0x40, 0xF7, 0x3E, 0x40}, {"on 0 60 64"}},
        {"song position ends running status", {0x90, 0x3C, 0x40, 0xF2, 0x01, 0x02, 0x3E, 0x40}, {"on 0 60 64"}},
        {"bend centre", {0xE0, 0x00, 0x40}, {"bend 0 0"}},
        {"bend top", {0xE5, 0x7F, 0x7F}, {"bend 5 8191"}},
        {"bend bottom", {0xE0, 0x00, 0x00}, {"bend 0 -8192"}},
        {"program, running", {0xC2, 0x07, 0x08}, {"program 2 7", "program 2 8"}},
        {"controller", {0xBF, 0x07, 0x40}, {"controller 15 7 64"}},
        {"pressures do nothing", {0xA0, 0x3C, 0x10, 0xD0, 0x10}, {}},
        {"data before any status", {0x3C, 0x40, 0x90, 0x3C, 0x40}, {"on 0 60 64"}},
        {"a status drops the partial message", {0x90, 0x3C, 0x91, 0x3E, 0x40}, {"on 1 62 64"}},
        {"ignored channel", {0x93, 0x3C, 0x40, 0x94, 0x3C, 0x40}, {"on 4 60 64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs with channel 3 ignored, which is why 0x93 is dropped but 0x94 still
        // sounds.
        EXPECT_EQ(Parse(c.bytes, 3), c.events);
    }
}

// The application's handler, with the note routing's preview recorded.
std::vector<std::string> previews;
void RecordPlay(int channel, const Instrument*, int note) {
    previews.push_back("play " + std::to_string(channel) + " " + std::to_string(note));
}
void RecordPlayWithVolume(int channel, const Instrument*, int note, uint8_t volume) {
    previews.push_back("play " + std::to_string(channel) + " " + std::to_string(note) + " volume " +
                       std::to_string(volume));
}
void RecordKeyOff(int channel) { previews.push_back("keyoff " + std::to_string(channel)); }
// Each channel reports 1 and Idle reports 0 for each channel; the sample loops forward and no
// instrument is returned.
uint8_t Enabled(int) { return 1; }
int Idle(int) { return 0; }
Sample loopingSample;
Sample* LoopingSample(int) { return &loopingSample; }
Instrument* NoInstrument(int) { return nullptr; }

class MidiInputHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        previews.clear();
        loopingSample.loopType = LoopForward;
        // Positional, so the order must match the fields of the preview player's struct.
        notePreviewPlayer = {&RecordPlay, &RecordPlayWithVolume, &RecordKeyOff, &Enabled,
                             &Idle,       &LoopingSample,        &NoInstrument};
        song.instruments = new Instrument[2];
        for (int i = 0; i < 2; ++i) InitInstrument(song.instruments[i]);
        song.instrumentCount = 2;
        song.trackCount = 4;
        currentSong = &song;
        currentInstrument = 1;
        previewChannel = 0;
        previewInstrument = nullptr;
        editorReceivesNotes = 0;
        // Two instruments and current instrument 1; record channel 0 hears every MIDI channel.
        ClearKeyChannels();
        savedRecordChannel_ = config.recordMidiChannel;
        config.recordMidiChannel = 0;
    }
    void TearDown() override {
        // Keys left held by a test, such as 119 in the key-limit test, are released here.
        for (int key = 0; key < 128; ++key) heldKeys.Remove(key);
        ClearKeyChannels();
        currentSong = nullptr;
        currentInstrument = 0;
        config.recordMidiChannel = savedRecordChannel_;
        playState.globalVolume = 64;
        globalVolume = 64;
        UseSequencerForPreviews();
    }
    void Feed(const std::vector<uint8_t>& bytes) {
        // A new parser each call, so a status byte from an earlier Feed never becomes running
        // status.
        MIDIInputParser parser(&midiInputHandler);
        for (uint8_t byte : bytes) parser.Feed(byte);
    }
    Song song;

private:
    int32_t savedRecordChannel_ = 0;
};

TEST_F(MidiInputHandlerTest, NotesPreviewWithTheirVelocityAsVolume) {
    // The expected volumes match (velocity + 1) / 2: 127 gives 64, 1 and 2 give 1. Keys take
    // preview channels 0, 1, 2 in turn, and the note off for 60 frees channel 0.
    Feed({0x90, 60, 127, 62, 1, 64, 2, 0x80, 60, 0x40});
    EXPECT_EQ(previews, (std::vector<std::string>{"play 0 60 volume 64", "play 1 62 volume 1", "play 2 64 volume 1",
                                                  "keyoff 0"}));
}

TEST_F(MidiInputHandlerTest, KeysAboveTheHighestNoteAreIgnored) {
    // Keys 120 and 127 start nothing, and their note offs and the velocity-0 note on for 125
    // release nothing either.
    Feed({0x90, 119, 100, 120, 100, 127, 100, 0x80, 127, 0, 120, 0, 0x90, 125, 0});
    EXPECT_EQ(previews, std::vector<std::string>{"play 0 119 volume 50"});
    for (int key = 120; key < 128; ++key) EXPECT_FALSE(heldKeys.Contains(key)) << key;
}

TEST_F(MidiInputHandlerTest, OnlyTheRecordChannelIsHeard) {
    // Record channel 2 lets only status 0x91 through; the program change and volume controller on
    // 0xC0 and 0xB0 are dropped.
    config.recordMidiChannel = 2;
    Feed({0x90, 60, 64, 0x91, 61, 64, 0x92, 62, 64, 0xC0, 2, 0xB0, 7, 0});
    EXPECT_EQ(previews, std::vector<std::string>{"play 0 61 volume 32"});
    EXPECT_EQ(currentInstrument, 1);
    EXPECT_EQ(playState.globalVolume, 64);
    config.recordMidiChannel = 0;
    // Key 61 still holds preview channel 0, so this note goes to channel 1.
    Feed({0x9F, 63, 64});
    EXPECT_EQ(previews.back(), "play 1 63 volume 32") << "0 hears every channel";
}

TEST_F(MidiInputHandlerTest, ProgramsSelectTheInstrumentAsIs) {
    // Program numbers are not checked against the song's two instruments, so 100 is taken too.
    for (int program : {2, 0, 100}) {
        Feed({0xC0, static_cast<uint8_t>(program)});
        EXPECT_EQ(currentInstrument, program);
    }
    Feed({0x90, 60, 64});
    EXPECT_TRUE(previews.empty()) << "an instrument the song does not have plays nothing";
}

TEST_F(MidiInputHandlerTest, TheVolumeControllerSetsTheGlobalVolume) {
    struct Case {
        uint8_t number, value;
        int volume;
    } cases[] = {{7, 64, 32}, {7, 127, 64}, {7, 0, 0}, {7, 1, 0}, {10, 5, 0}};
    for (const Case& c : cases) {
        Feed({0xB0, c.number, c.value});
        EXPECT_EQ(playState.globalVolume, c.volume) << int{c.value};
    }
    EXPECT_EQ(globalVolume, 0) << "the control bar's lift follows";
}

TEST_F(MidiInputHandlerTest, ABendWithoutAPatternEditorDoesNothing) {
    Feed({0xE0, 0x7F, 0x7F});
    EXPECT_TRUE(previews.empty());
}

TEST(MidiOutput, SendsMessagesAndSkipsRepeats) {
    struct Case {
        const char* name;
        void (*send)(MIDIOutput&);
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"centre bend", [](MIDIOutput& o) { o.PitchBend(0, 0); }, {0xE0, 0x00, 0x40}},
        {"bend ends", [](MIDIOutput& o) { o.PitchBend(3, -8192), o.PitchBend(3, 8191); },
         {0xE3, 0x00, 0x00, 0xE3, 0x7F, 0x7F}},
        {"first bend of -1 is not sent", [](MIDIOutput& o) { o.PitchBend(1, -1), o.PitchBend(1, -2); },
         {0xE1, 0x7E, 0x3F}},
        {"same bend twice", [](MIDIOutput& o) { o.PitchBend(0, 100), o.PitchBend(0, 100); }, {0xE0, 100, 0x40}},
        {"program twice", [](MIDIOutput& o) { o.ProgramChange(2, 5), o.ProgramChange(2, 5); }, {0xC2, 5}},
        {"programs per channel", [](MIDIOutput& o) { o.ProgramChange(2, 5), o.ProgramChange(3, 5); },
         {0xC2, 5, 0xC3, 5}},
        {"notes", [](MIDIOutput& o) { o.NoteOn(9, 36, 100), o.NoteOff(9, 36, 64), o.ReleaseNote(9, 36); },
         {0x99, 36, 100, 0x89, 36, 64}},
        {"controllers are never cached", [](MIDIOutput& o) { o.Controller(0, 7, 1), o.Controller(0, 7, 1); },
         {0xB0, 7, 1, 0xB0, 7, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMidiPort port;
        // A new port and output for each case, so no channel memory carries over.
        MIDIOutput output(&port);
        c.send(output);
        EXPECT_EQ(port.bytes, c.bytes);
        EXPECT_EQ(port.unlockedBytes, 0) << "each message goes out whole under the interrupt lock";
    }
}

}  // namespace
