// An MPU-401 compatible MIDI port in UART mode. Every wait at start is a
// bounded number of status reads, so a missing or stuck port never hangs the
// program: one that does not answer leaves error 1. Sending never waits
// (MIDIInterface): a port that stops taking bytes fills its output queue,
// drops what does not fit and carries on once it takes bytes again.
#pragma once

#include "midi/midi_output.h"

constexpr uint16_t kMpu401DefaultPort = 0x330;

class MPU401Interface : public MIDIInterface {
public:
    MPU401Interface(MIDIInputParser* parser, uint16_t port);
    ~MPU401Interface() override;  // leaves UART mode

    uint8_t ReadByte() override;  // 0 when nothing arrives in time
    bool DataAvailable() override;

protected:
    bool TransmitterReady() override;
    void WriteData(uint8_t byte) override;

private:
    uint8_t Status() const;
    bool WaitReady(int reads) const;
    bool WaitData(int reads) const;
};
