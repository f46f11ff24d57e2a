// MIDI in the running tracker: InitMidi over the emulated MPU-401 with the
// host's MIDI given as byte streams (VEXO_MIDI_IN, VEXO_MIDI_OUT).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/control_bar.h"
#include "app/tracker.h"
#include "editors/pattern_editor.h"
#include "editors/pattern_editor_settings.h"
#include "gui/config_record.h"
#include "gui/loop_rest.h"
#include "midi/midi_output.h"
#include "platform/gus_card.h"
#include "platform/interrupt_lock.h"
#include "platform/mpu401_card.h"
#include "platform/sdl_input.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sound_device.h"
#include "test_support.h"
#include "tracker_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Points VEXO_MIDI_IN and VEXO_MIDI_OUT at two files in a fresh temporary directory, so each test
// has its own input stream and output file.
class MidiTracker : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        directory = MakeTempDirectory();
        inPath = directory + "/in";
        outPath = directory + "/out";
        // The last argument 1 overwrites a value an earlier test left set. Individual tests also
        // rely on this when they repoint a variable.
        setenv("VEXO_MIDI_IN", inPath.c_str(), 1);
        setenv("VEXO_MIDI_OUT", outPath.c_str(), 1);
    }
    void TearDown() override {
        // The base TearDown runs first, and only then are the variables removed and the directory
        // deleted.
        TrackerTest::TearDown();
        unsetenv("VEXO_MIDI_IN");
        unsetenv("VEXO_MIDI_OUT");
        std::filesystem::remove_all(directory);
    }
    // Replaces the whole input file. Each test writes it before StartMpu401 or InitMidi opens the
    // port.
    void Input(const Bytes& bytes) {
        std::ofstream out(inPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Waits for the emulated port to drain, so every byte sent so far is in the file before it is
    // read.
    Bytes Output() {
        platform::WaitMpu401OutputDrained();
        std::ifstream in(outPath, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Interface 1 at port 0x330 selects the MPU-401. InitMidi returns 0 when MIDI starts and 1
    // after showing an Error dialog.
    int StartMpu401() {
        config.midiInterface = 1;
        config.midiPort = 0x330;
        return InitMidi();
    }
    std::string directory, inPath, outPath;
};

TEST_F(MidiTracker, AKeyboardSelectsTheInstrumentAndSetsTheGlobalVolume) {
    ASSERT_EQ(Start(), kTrackerRunning);
    // Program change to 2 on channel 1, an active-sensing byte (0xFE) that must be skipped, then
    // controller 7 with value 64. Value 64 ends as global volume 32.
    Input({0xC0, 2, 0xFE, 0xB0, 7, 64});
    ASSERT_EQ(StartMpu401(), 0);
    ASSERT_NE(midiInterface, nullptr);
    ASSERT_NE(midiOutput, nullptr);
    // Waits until the card has delivered all input; the values change only on the next Turn.
    platform::WaitMpu401InputEnd();
    Turn();  // the control bar polls the port
    EXPECT_EQ(currentInstrument, 2);
    EXPECT_EQ(playState.globalVolume, 32);
}

// The loop rests until host input; bytes from the host's MIDI thread wake
// it, so a keyboard is heard, and its note-offs come, without a mouse move.
TEST_F(MidiTracker, ArrivingBytesWakeTheRestingLoop) {
    ASSERT_EQ(Start(), kTrackerRunning);
    currentInstrument = 1;
    // Host events are pumped first, so no wake is pending before the MIDI bytes arrive.
    platform::PumpHostEvents();
    ASSERT_FALSE(platform::LoopWakePending());
    Input({0xC0, 2});
    ASSERT_EQ(StartMpu401(), 0);
    platform::WaitMpu401InputEnd();
    ASSERT_TRUE(platform::LoopWakePending()) << "the loop would sleep until the mouse or keyboard moves";
    gui::RestUntilInput();  // comes back at once
    EXPECT_FALSE(platform::LoopWakePending());
    Turn();
    EXPECT_EQ(currentInstrument, 2);
}

TEST_F(MidiTracker, APortThatNeverAnswersIsReportedAndMidiStaysOff) {
    ASSERT_EQ(Start(), kTrackerRunning);
    // An input path that does not exist leaves no card to connect to. The Error box this produces
    // is answered with OK in advance.
    setenv("VEXO_MIDI_IN", (directory + "/missing").c_str(), 1);  // no card to connect
    AnswerDialog("OK");
    EXPECT_EQ(StartMpu401(), 1);
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Error"});
    EXPECT_EQ(midiInterface, nullptr);
    EXPECT_EQ(midiOutput, nullptr);
    EXPECT_FALSE(platform::Mpu401Plugged());
}

// The instrument's midiChannel 3 comes out as the low nibble 2 of both status bytes: program
// change 0xC2 with program 7, then note-on 0x92 for note 60 at velocity 127.
TEST_F(MidiTracker, RestartingMidiEndsTheNotesThatStillSound) {
    ASSERT_EQ(Start(), kTrackerRunning);
    Input({});
    ASSERT_EQ(StartMpu401(), 0);
    Instrument instrument;  // MIDI only, no samples
    InitInstrument(instrument);
    instrument.midiEnabled = 1;
    instrument.midiChannel = 3;
    instrument.midiProgram = 7;
    PlayNote(0, &instrument, 60);
    ASSERT_EQ(channels[0].midiOut, midiOutput);
    Bytes sent = Output();
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 5), (Bytes{0xC2, 7, 0x92, 60, 127}));

    // Restarting with a new output file must end note 60 through the old port, with a note-on of
    // velocity 0. It must also clear the channel's midiOut.
    setenv("VEXO_MIDI_OUT", (directory + "/second").c_str(), 1);
    ASSERT_EQ(StartMpu401(), 0);
    EXPECT_EQ(channels[0].midiOut, nullptr) << "no channel keeps the old output";
    // outPath still names the first output's file, and that file is read directly here.
    std::ifstream in(outPath, std::ios::binary);
    sent.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(Bytes(sent.end() - 3, sent.end()), (Bytes{0x92, 60, 0})) << "the note was ended through its port";
    // Ends the channel and releases the local instrument before it goes out of scope.
    EndChannelAtOnce(0);
    ReleaseInstrument(instrument);
}

TEST_F(MidiTracker, AKeyboardRecordsWithItsVelocityAndBendsInThePatternEditor) {
    ASSERT_EQ(Start(), kTrackerRunning);
    constexpr uint16_t kF2 = 0x3C, kSpace = 0x39;
    PressKey(kF2);
    Turn();
    PressKey(kSpace);
    Turn();
    ASSERT_NE(patternEditor, nullptr);
    ASSERT_EQ(patternEditor->editMode, 1);
    patternEditorSettings.recordVelocity = 1;
    currentInstrument = 1;
    // Note 60 at velocity 127, its release, then the bend wheel at the top.
    Input({0x90, 60, 127, 0x80, 60, 0, 0xE0, 0x7F, 0x7F});
    ASSERT_EQ(StartMpu401(), 0);
    platform::WaitMpu401InputEnd();
    Turn();
    ASSERT_GE(currentSong->patternCount, 1);
    ASSERT_NE(currentSong->patterns[0].events, nullptr);
    // The note went into pattern 0 at row 0 and track 0.
    const PatternEvent& event = currentSong->patterns[0].events[0];
    EXPECT_EQ(event.note, 60);
    EXPECT_EQ(event.instrument, 1);
    // Velocity 127 is recorded as command 12 with parameter 64. The bend bytes 0x7F 0x7F make the
    // 14-bit value 16383, which is 8191 once the centre of 8192 is taken off.
    EXPECT_EQ(event.leftCommand, 12) << "the velocity is recorded as a volume";
    EXPECT_EQ(event.leftParameter, 64);
    EXPECT_EQ(patternEditor->bendValue, 8191);
    // The setting is global, so it is turned back off for the tests that follow.
    patternEditorSettings.recordVelocity = 0;
}

// Interface 2 at 0x320 needs the UltraSound to be the current device. Here the current device is
// neither 2 nor 3, so InitMidi fails with an Error dialog.
TEST_F(MidiTracker, TheUltraSoundsPortIsReportedOnAnotherDevice) {
    ASSERT_EQ(Start(), kTrackerRunning);
    Input({});
    ASSERT_NE(GetCurrentDeviceIndex(), 2);
    ASSERT_NE(GetCurrentDeviceIndex(), 3);
    AnswerDialog("OK");
    config.midiInterface = 2;
    config.midiPort = 0x320;
    EXPECT_EQ(InitMidi(), 1);
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Error"});
    EXPECT_EQ(midiInterface, nullptr);
    EXPECT_FALSE(platform::Mpu401Plugged());
}

TEST_F(MidiTracker, OnTheUltraSoundItsPortCarriesTheHostsMidi) {
    ASSERT_EQ(Start(), kTrackerRunning);
    const int previousDevice = GetCurrentDeviceIndex();
    platform::GusCardConfig card;
    ASSERT_TRUE(platform::PlugGusCard(card));
    setenv("ULTRASND", "220,1,1,11,5", 1);
    ASSERT_EQ(VXAInit(2), 0);
    Input({0xC0, 2, 0xFE, 0xB0, 7, 64});
    currentInstrument = 1;
    playState.globalVolume = 64;
    config.midiInterface = 2;
    config.midiPort = 0x320;
    EXPECT_EQ(InitMidi(), 0);
    EXPECT_TRUE(DialogsSeen().empty());
    ASSERT_NE(midiOutput, nullptr);
    platform::WaitMpu401InputEnd();
    {
        // While the guard holds, only the card's interrupt side has run, so the instrument and
        // volume are still unchanged.
        platform::InterruptGuard guard;
        EXPECT_EQ(currentInstrument, 1) << "the card's interrupt runs no user-interface code";
        EXPECT_EQ(playState.globalVolume, 64);
    }
    EXPECT_TRUE(platform::LoopWakePending());
    Turn();  // the main loop parses what the interrupt queued
    {
        platform::InterruptGuard guard;
        EXPECT_EQ(currentInstrument, 2);
        EXPECT_EQ(playState.globalVolume, 32);
    }
    // Channel argument 1 gives status 0xE1. A bend of 0 is sent as the centre, 8192, which is LSB
    // 0x00 and MSB 0x40.
    midiOutput->PitchBend(1, 0);
    EXPECT_EQ(Output(), (Bytes{0xE1, 0x00, 0x40}));
    // Interface 0 turns MIDI off, and the port is unplugged with it.
    config.midiInterface = 0;
    EXPECT_EQ(InitMidi(), 0);
    EXPECT_FALSE(platform::Mpu401Plugged());
    VXAClose();
    platform::UnplugGusCard();
    unsetenv("ULTRASND");
    // The next test must not find the UltraSound current (the silent device
    // stands for none).
    VXAInit(previousDevice < 0 ? 0 : previousDevice);
    EXPECT_NE(GetCurrentDeviceIndex(), 2);
    // Clears the error that device switching may have left, so the next test does not see it.
    VXAError = VXANoError;
}

}  // namespace
