// The MPU-401 driver on the emulated card, through the byte streams the
// host's MIDI is given as (VEXO_MIDI_IN, VEXO_MIDI_OUT), and through the
// ALSA sequencer where the machine has one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midi/midi_input_parser.h"
#include "midi/mpu401_interface.h"
#include "fifo_reader.h"
#include "midi_event_log.h"
#include "sequencer_peer.h"
#include "platform/mpu401_card.h"
#include "platform/port_io.h"
#include "platform/sdl_input.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A run of three-byte channel messages, none cut short.
bool WholeMessages(const Bytes& bytes) {
    if (bytes.size() % 3 != 0) return false;
    for (size_t i = 0; i < bytes.size(); i += 3)
        if (!(bytes[i] & 0x80) || (bytes[i + 1] & 0x80) || (bytes[i + 2] & 0x80)) return false;
    return true;
}

class Mpu401Streams : public ::testing::Test {
protected:
    void SetUp() override {
        directory = MakeTempDirectory();
        inPath = directory + "/in.mid";
        outPath = directory + "/out.mid";
    }
    void TearDown() override {
        platform::UnplugMpu401();
        std::filesystem::remove_all(directory);
    }
    platform::Mpu401Config Streams() {
        platform::Mpu401Config config;
        config.inputPath = inPath;
        config.outputPath = outPath;
        return config;
    }
    std::string directory, inPath, outPath;
    MidiEventLog log;
    MIDIInputParser parser{&log};
};

TEST_F(Mpu401Streams, ReceivedBytesReachTheParser) {
    // Active sensing inside running status; the acknowledgements of the
    // start-up are dropped as real-time bytes too.
    WriteFile(inPath, {0x90, 0x3C, 0x40, 0xFE, 0x3E, 0x40, 0x90, 0x3C, 0x00, 0xE0, 0x00, 0x40, 0xC1, 0x05});
    ASSERT_TRUE(platform::PlugMpu401(Streams()));
    MPU401Interface port(&parser, kMpu401DefaultPort);
    EXPECT_EQ(port.error, 0);
    platform::WaitMpu401InputEnd();
    port.Poll();
    EXPECT_EQ(log.events, (std::vector<std::string>{"on 0 60 64", "on 0 62 64", "release 0 60", "bend 0 0",
                                                    "program 1 5"}));
    EXPECT_FALSE(port.DataAvailable());
    EXPECT_EQ(port.ReadByte(), 0) << "a read with nothing waiting times out into 0";
}

TEST_F(Mpu401Streams, SentMessagesReachTheOutputStreamWhole) {
    WriteFile(inPath, {});
    ASSERT_TRUE(platform::PlugMpu401(Streams()));
    {
        MPU401Interface port(&parser, kMpu401DefaultPort);
        ASSERT_EQ(port.error, 0);
        MIDIOutput output(&port);
        output.ProgramChange(0, 3);
        output.ProgramChange(0, 3);
        output.NoteOn(0, 60, 100);
        output.PitchBend(0, 0);
        output.Controller(0, 7, 90);
        output.NoteOn(0, 60, 0);
        platform::WaitMpu401OutputDrained();
    }
    EXPECT_EQ(ReadFile(outPath), (Bytes{0xC0, 3, 0x90, 60, 100, 0xE0, 0x00, 0x40, 0xB0, 7, 90, 0x90, 60, 0}));
}

TEST_F(Mpu401Streams, APortWithoutACardNeverAnswers) {
    EXPECT_FALSE(platform::PlugMpu401({.port = 0x330, .inputPath = directory + "/missing"}));
    EXPECT_FALSE(platform::Mpu401Plugged());
    MPU401Interface port(&parser, kMpu401DefaultPort);
    EXPECT_EQ(port.error, 1);
    port.SendByte(0x90);  // dropped, and does not wait
    EXPECT_EQ(port.error, 1);
}

// A stalled host: the pipe's buffer and the card's fill up, then the port's
// output queue; after that messages are dropped whole and counted, and the
// port never gives up. Once the host reads again everything queued goes out
// in order, whole, and so does what is sent after.
TEST_F(Mpu401Streams, AStalledHostDropsCountedMessagesAndTheOutputRecovers) {
    const std::string fifo = directory + "/nobody-reads";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    platform::Mpu401Config config;
    config.outputPath = fifo;
    config.transmitBytes = 256;
    ASSERT_TRUE(platform::PlugMpu401(config));
    MPU401Interface port(&parser, kMpu401DefaultPort);
    ASSERT_EQ(port.error, 0);
    MIDIOutput output(&port);
    int sent = 0;
    for (; sent < (1 << 20) && port.droppedMessages == 0; ++sent) output.NoteOn(0, sent & 127, 1);
    ASSERT_EQ(port.droppedMessages, 1u);
    EXPECT_GT(sent, kMidiQueueBytes / 3);
    EXPECT_EQ(port.error, 0);
    output.NoteOn(0, 1, 1);
    EXPECT_EQ(port.droppedMessages, 2u);

    const uint32_t wakes = platform::LoopWakeRequests();
    const Bytes allNotesOff{0xB0, 0x7B, 0x00};
    FifoReader host(fifo, allNotesOff);
    ASSERT_TRUE(host.Open());
    while (port.output.count > 0) {
        platform::WaitMpu401OutputDrained();
        // The card's transmitter takes bytes again and wakes the main loop,
        // which passes the queue on.
        EXPECT_GT(platform::LoopWakeRequests(), wakes);
        port.Poll();
    }
    output.Controller(0, 0x7B, 0);
    // The last Poll may have filled the card again: the message then waits
    // in the port's queue for room, as the main loop would pass it on.
    while (port.output.count > 0) {
        platform::WaitMpu401OutputDrained();
        port.Poll();
    }
    const Bytes received = host.Bytes();
    EXPECT_TRUE(WholeMessages(received));
    EXPECT_EQ(received.size(), static_cast<size_t>(sent - 1) * 3 + 3) << "all but the dropped one";
    EXPECT_EQ(port.error, 0);
}

TEST(Mpu401Card, AnswersAsTheDriverExpects) {
    const std::string directory = MakeTempDirectory();
    WriteFile(directory + "/in", {0x3C});
    platform::Mpu401Config config;
    config.port = 0x300;
    config.inputPath = directory + "/in";
    ASSERT_TRUE(platform::PlugMpu401(config));
    EXPECT_FALSE(platform::PlugMpu401(config)) << "one card";
    auto status = [] { return platform::inportb(0x301); };
    EXPECT_EQ(status() & 0xC0, 0x80) << "ready, nothing to read";
    platform::outportb(0x301, 0xFF);
    EXPECT_EQ(status() & 0x80, 0) << "the reset is acknowledged";
    EXPECT_EQ(platform::inportb(0x300), 0xFE);
    EXPECT_NE(status() & 0x80, 0);
    platform::outportb(0x301, 0x3F);
    EXPECT_EQ(platform::inportb(0x300), 0xFE) << "UART mode is acknowledged";
    platform::WaitMpu401InputEnd();
    EXPECT_EQ(platform::inportb(0x300), 0x3C) << "input flows in UART mode";
    platform::outportb(0x301, 0x3F);
    EXPECT_NE(status() & 0x80, 0) << "UART mode hears no command but the reset";
    platform::UnplugMpu401();
    EXPECT_EQ(status(), 0xFF) << "the port floats without the card";
    std::filesystem::remove_all(directory);
}

// A second sequencer client plays the keyboard and the synthesizer.
TEST(Mpu401Sequencer, RoundTripThroughTheTrackerPorts) {
    if (!SequencerPresent()) GTEST_SKIP() << "no ALSA sequencer on this machine";
    platform::Mpu401Config config;
    ASSERT_TRUE(platform::PlugMpu401(config));
    struct Unplug {
        ~Unplug() { platform::UnplugMpu401(); }
    } unplug;
    MidiEventLog log;
    MIDIInputParser parser(&log);
    MPU401Interface port(&parser, kMpu401DefaultPort);
    ASSERT_EQ(port.error, 0);

    SequencerPeer peer;
    ASSERT_TRUE(peer.Connect());
    ASSERT_TRUE(peer.PlayNoteOn(2, 60, 100));
    platform::WaitMpu401Received(3);
    port.Poll();
    EXPECT_EQ(log.events, std::vector<std::string>{"on 2 60 100"});

    MIDIOutput output(&port);
    output.NoteOn(5, 64, 90);
    EXPECT_EQ(peer.NextEvent(), "on 5 64 90");
}

}  // namespace
