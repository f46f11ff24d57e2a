// The UltraSound's MIDI port driver on the emulated card: polled and
// interrupt reception, the fall-back to polling on a receive error, sending,
// and the card's port wired to the host's MIDI (byte streams, sequencer).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midi/gus_midi_interface.h"
#include "midi/midi_input_parser.h"
#include "midi_event_log.h"
#include "sequencer_peer.h"
#include "platform/gus_card.h"
#include "platform/interrupt_lock.h"
#include "platform/mpu401_card.h"
#include "platform/port_io.h"
#include "sound/drivers/gus_card_fixture.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;

constexpr uint16_t kMidiPort = 0x320;  // the card at 0x220

std::vector<uint8_t> sentBytes;
void KeepSent(uint8_t byte) { sentBytes.push_back(byte); }

void Arrive(const Bytes& bytes) {
    for (uint8_t byte : bytes) platform::GusCardMidiInput(byte);
}

class GusMidiTest : public GusCardTest {
protected:
    void TearDown() override {
        platform::SetGusMidiOutput(nullptr);
        platform::UnplugMpu401();
        GusCardTest::TearDown();
    }
    MidiEventLog log;
    MIDIInputParser parser{&log};
};

TEST_F(GusMidiTest, WithoutTheCardsInterruptBytesArePolled) {
    Plug();  // the driver never enables the card's interrupts
    GUSMIDIInterface midi(&parser, kMidiPort);
    EXPECT_EQ(midi.error, 0);
    EXPECT_EQ(activeGUSMIDI, &midi);
    Arrive({0x90, 0x3C, 0x40, 0x3E, 0x40, 0x3C, 0x00});
    EXPECT_TRUE(log.events.empty());
    midi.Poll();
    EXPECT_EQ(log.events, (Events{"on 0 60 64", "on 0 62 64", "release 0 60"}));
    EXPECT_EQ(midi.ring.interruptReception, 0);
    EXPECT_FALSE(midi.DataAvailable());
}

TEST_F(GusMidiTest, TheReceiveInterruptParsesAtOnceAndPollingStops) {
    PlugAndInit();
    GUSMIDIInterface midi(&parser, kMidiPort);
    Arrive({0x90, 0x3C, 0x40, 0xFE, 0x3E, 0x40, 0xE1, 0x00, 0x40});
    EXPECT_EQ(log.events, (Events{"on 0 60 64", "on 0 62 64", "bend 1 0"}));
    EXPECT_EQ(midi.ring.interruptReception, 1);
    EXPECT_EQ(midi.ring.busy, 0);
    EXPECT_EQ(midi.ring.readIndex, midi.ring.writeIndex);
    midi.Poll();  // nothing waits, and polling takes nothing more
    EXPECT_EQ(log.events.size(), 3u);
}

TEST_F(GusMidiTest, AReceiveErrorFallsBackToPollingUntilTheNextRead) {
    const struct {
        const char* name;
        uint8_t status;
    } cases[] = {{"framing error", 0x10}, {"overrun", 0x20}, {"both", 0x31}};
    for (const auto& c : cases) {
        PlugAndInit();
        {
            MidiEventLog events;
            MIDIInputParser input(&events);
            GUSMIDIInterface midi(&input, kMidiPort);
            Arrive({0xC0, 0x05});
            GUSMIDIInterrupt(c.status, 0x77);  // the byte with the error is dropped
            EXPECT_EQ(activeGUSMIDI, nullptr) << c.name;
            EXPECT_EQ(midi.receiveInterruptOn, 0) << c.name;
            EXPECT_EQ(midi.ring.interruptReception, 0) << c.name;
            EXPECT_EQ(platform::inportb(kMidiPort) & 0x80, 0) << c.name << ": the card's interrupt is off";
            Arrive({0xC0, 0x06});
            EXPECT_EQ(events.events, (Events{"program 0 5"})) << c.name << ": waits for polling";
            midi.Poll();  // the read switches the interrupt back on
            EXPECT_EQ(activeGUSMIDI, &midi) << c.name;
            EXPECT_EQ(midi.receiveInterruptOn, 1) << c.name;
            Arrive({0xC0, 0x07});
            EXPECT_EQ(events.events, (Events{"program 0 5", "program 0 6", "program 0 7"})) << c.name;
            EXPECT_EQ(midi.ring.interruptReception, 1) << c.name;
        }
        EXPECT_EQ(activeGUSMIDI, nullptr) << c.name;
        GusCardTest::TearDown();
        GusCardTest::SetUp();
    }
}

TEST_F(GusMidiTest, WithNoActivePortAnInterruptDoesNothing) {
    ASSERT_EQ(activeGUSMIDI, nullptr);
    GUSMIDIInterrupt(0x01, 0x90);
    GUSMIDIInterrupt(0x20, 0x90);
    EXPECT_EQ(activeGUSMIDI, nullptr);
}

TEST_F(GusMidiTest, APolledByteWithAnOverrunIsDropped) {
    Plug();
    GUSMIDIInterface midi(&parser, kMidiPort);
    // 64 wait in the card; the 65th is lost and marks the overrun.
    Bytes bytes;
    for (int i = 0; i < 65; ++i) bytes.push_back(i % 2 == 0 ? 0xC0 : static_cast<uint8_t>(i));
    Arrive(bytes);
    EXPECT_EQ(platform::inportb(kMidiPort) & 0x30, 0x20);
    EXPECT_FALSE(midi.DataAvailable()) << "the first byte goes with the error";
    EXPECT_EQ(platform::inportb(kMidiPort) & 0x30, 0);
    midi.Poll();
    // The first program change lost its status byte: 31 are left.
    EXPECT_EQ(log.events.size(), 31u);
    EXPECT_EQ(log.events.front(), "program 0 3");
}

TEST_F(GusMidiTest, SentBytesLeaveThroughTheCard) {
    Plug();
    sentBytes.clear();
    platform::SetGusMidiOutput(KeepSent);
    GUSMIDIInterface midi(&parser, kMidiPort);
    midi.Send3Bytes(0x90, 0x3C, 0x40);
    midi.Send2Bytes(0xC1, 0x05);
    EXPECT_EQ(sentBytes, (Bytes{0x90, 0x3C, 0x40, 0xC1, 0x05}));
    EXPECT_EQ(midi.error, 0);
}

// A port whose transmitter never gets ready.
Bytes stuckWritten;
uint8_t StuckRead(uint16_t) { return 0x00; }
void StuckWrite(uint16_t port, uint8_t value) {
    if (port == 0x331) stuckWritten.push_back(value);
}

TEST(GusMidiStuck, ATransmitterThatNeverGetsReadyStopsTheSending) {
    stuckWritten.clear();
    ASSERT_TRUE(platform::ClaimPorts(0x330, 2, StuckRead, StuckWrite));
    {
        MidiEventLog log;
        MIDIInputParser parser(&log);
        GUSMIDIInterface midi(&parser, 0x330);
        EXPECT_EQ(midi.error, 0) << "it cannot fail to start";
        midi.SendByte(0x90);
        EXPECT_EQ(midi.error, 2);
        midi.SendByte(0x3C);
        midi.SendByte(0x40);
        EXPECT_EQ(stuckWritten, (Bytes{0x90})) << "the timed-out byte goes, later ones do not";
    }
    EXPECT_EQ(activeGUSMIDI, nullptr);
    platform::ReleasePorts(0x330);
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST_F(GusMidiTest, TheCardsPortReachesTheHostsByteStreams) {
    const std::string directory = MakeTempDirectory();
    const std::string inPath = directory + "/in.mid", outPath = directory + "/out.mid";
    {
        const Bytes input{0x91, 0x40, 0x7F, 0xF8, 0x40, 0x00, 0xB1, 0x07, 0x40};
        std::ofstream in(inPath, std::ios::binary);
        in.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    PlugAndInit();
    GUSMIDIInterface midi(&parser, kMidiPort);
    platform::Mpu401Config host;
    host.inputPath = inPath;
    host.outputPath = outPath;
    ASSERT_TRUE(platform::ConnectHostMidi(host, platform::GusCardMidiInput));
    platform::SetGusMidiOutput(platform::SendHostMidi);
    platform::WaitMpu401InputEnd();
    {
        platform::InterruptGuard guard;
        EXPECT_EQ(log.events, (Events{"on 1 64 127", "release 1 64", "controller 1 7 64"}));
    }
    midi.Send3Bytes(0xE0, 0x00, 0x40);
    platform::WaitMpu401OutputDrained();
    EXPECT_EQ(ReadFile(outPath), (Bytes{0xE0, 0x00, 0x40}));
    EXPECT_EQ(platform::inportb(0x331), 0xFF) << "the MPU-401's ports stay free";
    platform::SetGusMidiOutput(nullptr);
    platform::UnplugMpu401();
    std::filesystem::remove_all(directory);
}

// Without byte streams the card's port is the tracker's sequencer client,
// as the MPU-401's would be: a second client plays into it and hears it.
TEST_F(GusMidiTest, TheCardsPortReachesTheHostsSequencer) {
    if (!SequencerPresent()) GTEST_SKIP() << "no ALSA sequencer on this machine";
    PlugAndInit();
    GUSMIDIInterface midi(&parser, kMidiPort);
    platform::Mpu401Config host;
    host.inputPath.clear();
    host.outputPath.clear();
    ASSERT_TRUE(platform::ConnectHostMidi(host, platform::GusCardMidiInput));
    platform::SetGusMidiOutput(platform::SendHostMidi);

    SequencerPeer peer;
    ASSERT_TRUE(peer.Connect());
    ASSERT_TRUE(peer.PlayNoteOn(2, 60, 100));
    platform::WaitMpu401Received(3);
    {
        platform::InterruptGuard guard;
        EXPECT_EQ(log.events, (Events{"on 2 60 100"}));
    }
    midi.Send3Bytes(0x95, 64, 90);
    EXPECT_EQ(peer.NextEvent(), "on 5 64 90");
}

}  // namespace
