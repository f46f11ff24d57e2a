// The UltraSound's MIDI port driver on the emulated card: polled and
// interrupt reception (the interrupt only queues; the main loop parses), the
// fall-back to polling on a receive error, sending, and the card's port
// wired to the host's MIDI (byte streams, sequencer).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midi/gus_midi_interface.h"
#include "midi/midi_input_parser.h"
#include "fifo_reader.h"
#include "midi_event_log.h"
#include "sequencer_peer.h"
#include "platform/gus_card.h"
#include "platform/interrupt_lock.h"
#include "platform/mpu401_card.h"
#include "platform/port_io.h"
#include "platform/sdl_input.h"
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
    EXPECT_EQ(midi.interruptReception, 0);
    EXPECT_FALSE(midi.DataAvailable());
}

// The interrupt runs no user-interface code: it takes the bytes from the
// card, queues them and wakes the resting main loop, whose Poll parses them.
TEST_F(GusMidiTest, TheReceiveInterruptQueuesAndTheMainLoopParses) {
    PlugAndInit();
    GUSMIDIInterface midi(&parser, kMidiPort);
    const uint32_t wakes = platform::LoopWakeRequests();
    Arrive({0x90, 0x3C, 0x40, 0xFE, 0x3E, 0x40, 0xE1, 0x00, 0x40});
    EXPECT_TRUE(log.events.empty()) << "nothing is parsed in the interrupt";
    EXPECT_EQ(midi.interruptReception, 1);
    EXPECT_EQ(midi.received.count, 9);
    EXPECT_EQ(platform::inportb(kMidiPort) & 0x01, 0) << "the interrupt took them from the card";
    EXPECT_GE(platform::LoopWakeRequests(), wakes + 1) << "the resting main loop is woken";
    midi.Poll();
    EXPECT_EQ(log.events, (Events{"on 0 60 64", "on 0 62 64", "bend 1 0"}));
    EXPECT_EQ(log.underLock, 0);
    EXPECT_EQ(midi.received.count, 0);
    midi.Poll();  // nothing waits, and the card is not read
    EXPECT_EQ(log.events.size(), 3u);
}

// Bytes the foreground has not parsed yet are never overwritten: what does
// not fit in the queue is lost and counted.
TEST_F(GusMidiTest, AFullReceiveQueueLosesCountedBytes) {
    PlugAndInit();
    GUSMIDIInterface midi(&parser, kMidiPort);
    for (int i = 0; i < kMidiQueueBytes / 2; ++i) Arrive({0xC0, static_cast<uint8_t>(i & 0x7F)});
    Arrive({0xC0, 0x01, 0xC0, 0x02});
    EXPECT_EQ(midi.received.count, kMidiQueueBytes);
    EXPECT_EQ(midi.lostBytes, 4u);
    midi.Poll();
    ASSERT_EQ(log.events.size(), static_cast<size_t>(kMidiQueueBytes / 2));
    EXPECT_EQ(log.events.back(), "program 0 " + std::to_string((kMidiQueueBytes / 2 - 1) & 0x7F));
}

// After a byte was lost, what follows under running status belongs to a
// message the parser cannot know: it waits for the next status byte
// instead of making notes of other notes' keys and velocities.
TEST_F(GusMidiTest, AfterALostByteTheParserWaitsForTheNextStatusByte) {
    const struct {
        const char* name;
        Bytes beforePoll;  // arrive while the queue is still full
        Bytes afterPoll;
    } cases[] = {
        {"a velocity lost, running status on", {0x40}, {0x3E, 0x50, 0x40, 0x50}},
        {"a status lost", {0x80, 0x3C}, {0x00, 0x3E, 0x50}},
        {"lost while full, the rest after the poll", {0x40, 0x3E}, {0x50, 0x40, 0x50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlugAndInit();
        {
            MidiEventLog events;
            MIDIInputParser input(&events);
            GUSMIDIInterface midi(&input, kMidiPort);
            // A note-on, then running-status pairs, up to the last byte the
            // queue holds: the key of a note whose velocity is lost.
            Arrive({0x90});
            const size_t pairs = (kMidiQueueBytes - 2) / 2;
            for (size_t i = 0; i < pairs; ++i) Arrive({static_cast<uint8_t>(i & 0x7F), 0x20});
            Arrive({0x3C});
            ASSERT_EQ(midi.received.count, kMidiQueueBytes);
            Arrive(c.beforePoll);
            EXPECT_EQ(midi.lostBytes, c.beforePoll.size());
            midi.Poll();
            EXPECT_EQ(events.events.size(), pairs);
            Arrive(c.afterPoll);
            midi.Poll();
            EXPECT_EQ(events.events.size(), pairs) << "no note from the bytes after the loss";
            Arrive({0x90, 0x41, 0x30});
            midi.Poll();
            EXPECT_EQ(events.events.size(), pairs + 1);
            EXPECT_EQ(events.events.back(), "on 0 65 48");
        }
        GusCardTest::TearDown();
        GusCardTest::SetUp();
    }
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
            EXPECT_EQ(midi.interruptReception, 0) << c.name;
            EXPECT_EQ(platform::inportb(kMidiPort) & 0x80, 0) << c.name << ": the card's interrupt is off";
            Arrive({0xC0, 0x06});
            EXPECT_EQ(platform::inportb(kMidiPort) & 0x01, 0x01) << c.name << ": waits in the card for polling";
            midi.Poll();  // the queued bytes first; the read switches the interrupt back on
            EXPECT_EQ(events.events, (Events{"program 0 5", "program 0 6"})) << c.name;
            EXPECT_EQ(activeGUSMIDI, &midi) << c.name;
            EXPECT_EQ(midi.receiveInterruptOn, 1) << c.name;
            Arrive({0xC0, 0x07});
            EXPECT_EQ(midi.interruptReception, 1) << c.name;
            midi.Poll();
            EXPECT_EQ(events.events, (Events{"program 0 5", "program 0 6", "program 0 7"})) << c.name;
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
    platform::SetGusMidiOutput(platform::SendHostMidi, platform::HostMidiTakesByte);
    platform::WaitMpu401InputEnd();
    {
        platform::InterruptGuard guard;
        EXPECT_TRUE(log.events.empty()) << "the host's MIDI thread parses nothing";
    }
    midi.Poll();
    EXPECT_EQ(log.events, (Events{"on 1 64 127", "release 1 64", "controller 1 7 64"}));
    EXPECT_EQ(log.onOtherThreads, 0);
    EXPECT_EQ(log.underLock, 0);
    midi.Send3Bytes(0xE0, 0x00, 0x40);
    platform::WaitMpu401OutputDrained();
    EXPECT_EQ(ReadFile(outPath), (Bytes{0xE0, 0x00, 0x40}));
    EXPECT_EQ(platform::inportb(0x331), 0xFF) << "the MPU-401's ports stay free";
    platform::SetGusMidiOutput(nullptr);
    platform::UnplugMpu401();
    std::filesystem::remove_all(directory);
}

// The card's transmitter is busy while the host takes no bytes, so the port
// queues, drops whole messages with a count, and recovers once the host
// reads again.
TEST_F(GusMidiTest, AStalledHostDropsCountedMessagesAndTheOutputRecovers) {
    const std::string directory = MakeTempDirectory();
    const std::string fifo = directory + "/nobody-reads";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PlugAndInit();
    GUSMIDIInterface midi(&parser, kMidiPort);
    platform::Mpu401Config host;
    host.outputPath = fifo;
    host.transmitBytes = 256;
    ASSERT_TRUE(platform::ConnectHostMidi(host, platform::GusCardMidiInput));
    platform::SetGusMidiOutput(platform::SendHostMidi, platform::HostMidiTakesByte);
    MIDIOutput output(&midi);
    int sent = 0;
    for (; sent < (1 << 20) && midi.droppedMessages == 0; ++sent) output.NoteOn(0, sent & 127, 1);
    ASSERT_EQ(midi.droppedMessages, 1u);
    EXPECT_GT(sent, kMidiQueueBytes / 3);
    EXPECT_EQ(midi.error, 0);

    const Bytes allNotesOff{0xB0, 0x7B, 0x00};
    {
        FifoReader reader(fifo, allNotesOff);
        ASSERT_TRUE(reader.Open());
        while (midi.output.count > 0) {
            midi.Poll();
            platform::WaitMpu401OutputDrained();
        }
        // The last message may wait in the port's queue for the card's buffer.
        output.Controller(0, 0x7B, 0);
        while (midi.output.count > 0) {
            midi.Poll();
            platform::WaitMpu401OutputDrained();
        }
        const Bytes received = reader.Bytes();
        EXPECT_EQ(received.size(), static_cast<size_t>(sent - 1) * 3 + 3) << "all but the dropped one";
        for (size_t i = 0; i + 2 < received.size(); i += 3) ASSERT_NE(received[i] & 0x80, 0) << "whole messages";
    }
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
    platform::SetGusMidiOutput(platform::SendHostMidi, platform::HostMidiTakesByte);

    SequencerPeer peer;
    ASSERT_TRUE(peer.Connect());
    ASSERT_TRUE(peer.PlayNoteOn(2, 60, 100));
    platform::WaitMpu401Received(3);
    midi.Poll();
    EXPECT_EQ(log.events, (Events{"on 2 60 100"}));
    midi.Send3Bytes(0x95, 64, 90);
    EXPECT_EQ(peer.NextEvent(), "on 5 64 90");
}

}  // namespace
