// Sending never waits, on either port driver: a transmitter that stops
// taking bytes costs one look at its status per message (the whole of what
// a note-on from the player's tick holds the interrupt lock for); messages
// wait in the port's queue, those that do not fit are dropped whole and
// counted, and once the transmitter takes bytes again the queue goes out in
// order and the port carries on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "midi/gus_midi_interface.h"
#include "midi/midi_input_parser.h"
#include "midi/mpu401_interface.h"
#include "midi_event_log.h"
#include "platform/port_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kBase = 0x330;

enum class Driver { Mpu401, UltraSound };

// A port at kBase whose transmitter takes bytes only while `taking`. As an
// MPU-401: status at +1 (bit 6 busy, bit 7 nothing to read), commands
// acknowledged at +0, data written at +0. As the UltraSound's MIDI port:
// status at +0 (bit 1 ready), data written at +1.
struct FakePort {
    Driver driver = Driver::Mpu401;
    bool taking = true;
    bool acknowledgement = false;
    uint32_t statusReads = 0;
    Bytes written;
};
FakePort fake;

uint8_t FakeRead(uint16_t port) {
    const bool status = fake.driver == Driver::Mpu401 ? port == kBase + 1 : port == kBase;
    if (!status) {
        fake.acknowledgement = false;
        return 0xFE;
    }
    ++fake.statusReads;
    if (fake.driver == Driver::UltraSound) return fake.taking ? 0x02 : 0x00;
    return static_cast<uint8_t>((fake.taking ? 0x00 : 0x40) | (fake.acknowledgement ? 0x00 : 0x80));
}

void FakeWrite(uint16_t port, uint8_t value) {
    const bool data = fake.driver == Driver::Mpu401 ? port == kBase : port == kBase + 1;
    if (data) {
        fake.written.push_back(value);
    } else if (fake.driver == Driver::Mpu401) {
        fake.acknowledgement = true;
    }
}

std::unique_ptr<MIDIInterface> MakePort(Driver driver, MIDIInputParser* parser) {
    if (driver == Driver::Mpu401) return std::make_unique<MPU401Interface>(parser, kBase);
    return std::make_unique<GUSMIDIInterface>(parser, kBase);
}

TEST(MidiOutputQueue, ATransmitterThatStopsTakingBytesNeverHoldsTheSender) {
    const struct {
        const char* name;
        Driver driver;
    } cases[] = {{"MPU-401", Driver::Mpu401}, {"UltraSound", Driver::UltraSound}};
    for (const auto& c : cases) {
        fake = FakePort{};
        fake.driver = c.driver;
        ASSERT_TRUE(platform::ClaimPorts(kBase, 2, FakeRead, FakeWrite));
        {
            MidiEventLog log;
            MIDIInputParser parser(&log);
            std::unique_ptr<MIDIInterface> port = MakePort(c.driver, &parser);
            ASSERT_EQ(port->error, 0) << c.name;
            MIDIOutput output(port.get());
            output.NoteOn(0, 60, 100);
            EXPECT_EQ(fake.written, (Bytes{0x90, 60, 100})) << c.name;

            // The host stops taking bytes: each message costs one status read.
            fake.taking = false;
            const int fits = kMidiQueueBytes / 3;
            const int tries = fits + 10;
            uint32_t mostReads = 0;
            for (int i = 0; i < tries; ++i) {
                fake.statusReads = 0;
                output.NoteOn(1, i & 0x7F, 1);
                mostReads = std::max(mostReads, fake.statusReads);
            }
            EXPECT_EQ(mostReads, 1u) << c.name << ": the most status reads one note-on took";
            EXPECT_EQ(port->droppedMessages, static_cast<uint32_t>(tries - fits)) << c.name;
            EXPECT_EQ(port->error, 0) << c.name;
            EXPECT_EQ(fake.written.size(), 3u) << c.name;

            // It takes bytes again: a send passes on a little of the queue
            // behind its message, never the whole of it under one hold of
            // the lock; the main loop's Poll passes on the rest.
            fake.taking = true;
            fake.statusReads = 0;
            output.NoteOn(2, 64, 100);
            // The queue was full: room for the message, then the message.
            EXPECT_LE(fake.statusReads, static_cast<uint32_t>(2 * kMidiPassOnChunk + 3)) << c.name;
            EXPECT_GT(port->output.count, 0) << c.name;
            port->Poll();
            EXPECT_EQ(port->output.count, 0) << c.name;
            ASSERT_EQ(fake.written.size(), static_cast<size_t>(fits + 2) * 3) << c.name;
            for (int i = 0; i < fits; ++i) {
                const Bytes message(fake.written.begin() + 3 * (i + 1), fake.written.begin() + 3 * (i + 2));
                ASSERT_EQ(message, (Bytes{0x91, static_cast<uint8_t>(i & 0x7F), 1})) << c.name << " message " << i;
            }
            EXPECT_EQ(Bytes(fake.written.end() - 3, fake.written.end()), (Bytes{0x92, 64, 100})) << c.name;
        }
        platform::ReleasePorts(kBase);
    }
}

// What the output remembers of a channel (its program, its bend) is what
// went into the queue: a message the full queue dropped is sent again
// when it is asked for after the transmitter took bytes again, so the
// synthesizer does not stay on the wrong program or out of tune.
TEST(MidiOutputQueue, TheChannelMemoryFollowsWhatWasQueuedNotWhatWasAsked) {
    const struct {
        const char* name;
        void (*send)(MIDIOutput&);
        Bytes message;
    } cases[] = {
        {"program change", [](MIDIOutput& o) { o.ProgramChange(3, 17); }, {0xC3, 17}},
        {"pitch bend", [](MIDIOutput& o) { o.PitchBend(3, 1000); }, {0xE3, 1000 & 0x7F, ((1000 >> 7) + 64) & 0xFF}},
    };
    for (const auto& c : cases) {
        for (Driver driver : {Driver::Mpu401, Driver::UltraSound}) {
            SCOPED_TRACE(std::string(c.name) + (driver == Driver::Mpu401 ? " MPU-401" : " UltraSound"));
            fake = FakePort{};
            fake.driver = driver;
            ASSERT_TRUE(platform::ClaimPorts(kBase, 2, FakeRead, FakeWrite));
            {
                std::unique_ptr<MIDIInterface> port = MakePort(driver, nullptr);
                MIDIOutput output(port.get());
                fake.taking = false;
                while (port->droppedMessages == 0) output.NoteOn(1, 60, 1);
                const uint32_t dropped = port->droppedMessages;
                c.send(output);
                EXPECT_EQ(port->droppedMessages, dropped + 1) << "the full queue refused it";
                fake.taking = true;
                port->Poll();
                fake.written.clear();
                c.send(output);
                port->Poll();
                EXPECT_EQ(fake.written, c.message) << "asked again, it goes out";
                fake.written.clear();
                c.send(output);
                port->Poll();
                EXPECT_TRUE(fake.written.empty()) << "once sent, a repeat is not";
            }
            platform::ReleasePorts(kBase);
        }
    }
}

// The application's count, for the user interface.
TEST(MidiOutputQueue, TheApplicationsPortCountsWhatItDropped) {
    EXPECT_EQ(DroppedMidiMessages(), 0u) << "MIDI off";
    RecordingMidiPort port;
    port.droppedMessages = 7;
    midiInterface = &port;
    EXPECT_EQ(DroppedMidiMessages(), 7u);
    midiInterface = nullptr;
}

}  // namespace
