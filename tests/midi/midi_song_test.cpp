// A song whose instruments send MIDI, played tick by tick on the recording
// sound device: the exact bytes that reach the port.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../player/recording_device.h"
#include "app/midi_input_handler.h"
#include "midi/midi_input_parser.h"
#include "midi/note_routing.h"
#include "midi_event_log.h"
#include "gui/config_record.h"
#include "platform/interrupt_lock.h"
#include "player/instrument_playback.h"
#include "player/play_state.h"
#include "player/sequencer.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& bytes) {
    std::string text;
    char buffer[4];
    for (uint8_t byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", byte);
        text += buffer;
    }
    return text;
}

// Splits the stream into whole messages; a stray data byte or a message cut
// short by another makes it malformed.
bool SplitMessages(const Bytes& bytes, std::vector<Bytes>& messages) {
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t status = bytes[i];
        if (!(status & 0x80)) return false;
        size_t length = (status >> 4) == 0xC || (status >> 4) == 0xD ? 2 : 3;
        if (i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if (bytes[i + k] & 0x80) return false;
        messages.emplace_back(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + length));
        i += length;
    }
    return true;
}

constexpr int kPortaUp = 1;
constexpr int kMidiControllerSelect = 22;
constexpr int kMidiControllerValue = 31;

class MidiSong : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        output = new MIDIOutput(&port);
        midiOutput = output;
        int piano = AddInstrument();
        InstrumentAt(piano).midiEnabled = 1;
        InstrumentAt(piano).midiChannel = 1;
        InstrumentAt(piano).midiProgram = 5;
        int bass = AddInstrument();
        InstrumentAt(bass).midiEnabled = 1;
        InstrumentAt(bass).midiChannel = 10;
        InstrumentAt(bass).midiProgram = 33;
        InstrumentAt(bass).benderRange = 12;
        AddPattern(4, {{0, 0, Note(48, piano)},
                       {0, 1, Note(36, bass)},
                       {1, 0, Command(kMidiControllerSelect, 74)},
                       {1, 1, Command(kPortaUp, 8)},
                       {2, 0, Command(kMidiControllerValue, 100)},
                       {3, 0, Note(EventKeyOff)},
                       {3, 1, Note(38, piano)}});
        SetOrders({0});
        song->initialSpeed = 2;
        PrepareSong(song);
    }
    void TearDown() override {
        EndEveryMidiNote();
        midiOutput = nullptr;
        delete output;
        PlayerTest::TearDown();
    }
    RecordingMidiPort port;
    MIDIOutput* output = nullptr;
};

TEST_F(MidiSong, SendsTheExactByteStream) {
    Play();
    Tick(8);  // rows 0..3 at speed 2
    const Bytes expected = {
        // Row 0, piano on MIDI channel 1: program, note at full velocity
        // (volume 64 as velocity), bend range, centred bend, volume.
        0xC0, 5, 0x90, 48, 127, 0xB0, 6, 2, 0xE0, 0x00, 0x40, 0xB0, 7, 127,
        // Row 0, bass on MIDI channel 10, with a bend range of 12.
        0xC9, 33, 0x99, 36, 127, 0xB9, 6, 12, 0xE9, 0x00, 0x40, 0xB9, 7, 127,
        // Row 1: the portamento's second tick bends the bass up by 32
        // period units: 32 x 128 / 12 = 341, 14-bit 8533.
        0xE9, 0x55, 0x42,
        // Row 2: controller 74 (chosen on row 1) gets 100.
        0xB0, 74, 100,
        // Row 3: the piano's key off; the bass ends with velocity 0 for a
        // piano note on its track, whose program, range, bend and volume
        // on channel 1 are already in place.
        0x80, 48, 0, 0x99, 36, 0, 0x90, 38, 127,
    };
    EXPECT_EQ(Hex(port.bytes), Hex(expected));
}

// The same song while the main loop sends too: a MIDI keyboard plays
// previews of a MIDI-enabled instrument, and messages go straight through
// the output (as the exported interface lets any caller do). The tick runs
// on its own thread, as the audio interrupt; every message still goes out
// whole.
TEST_F(MidiSong, MessagesStayWholeWhileTheKeyboardPlaysAlong) {
    currentSong = song;
    currentInstrument = 1;
    const int32_t savedChannel = config.recordMidiChannel;
    config.recordMidiChannel = 0;
    UseSequencerForPreviews();
    Play();
    // Both sides keep going until each has done its share, so they overlap.
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread audio([&] {
        for (int tick = 0; tick < 2000 || rounds < 2000; ++tick) {
            platform::InterruptGuard guard;
            PlayerTick();
        }
        done = true;
    });
    MIDIInputParser parser(&midiInputHandler);
    for (int round = 0; !done; rounds = ++round) {
        uint8_t key = static_cast<uint8_t>(40 + round % 24);
        for (uint8_t byte : {uint8_t{0x90}, key, uint8_t{100}, key, uint8_t{0}}) parser.Feed(byte);
        output->Controller(15, 123, 0);
        output->ProgramChange(14, round & 1);
    }
    audio.join();
    std::vector<Bytes> messages;
    EXPECT_TRUE(SplitMessages(port.bytes, messages)) << "a message was cut by another";
    EXPECT_EQ(port.unlockedBytes, 0);
    EXPECT_GT(messages.size(), 16u);
    currentSong = nullptr;
    currentInstrument = 0;
    config.recordMidiChannel = savedChannel;
    ClearKeyChannels();
}

}  // namespace
