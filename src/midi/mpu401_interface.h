// An MPU-401 compatible MIDI port in UART mode. Every wait is a bounded
// number of status reads, so a missing or stuck port never hangs the
// program: one that does not answer at start leaves error 1, one that stops
// taking bytes leaves error 2 and drops everything sent after.
#pragma once

#include "midi/midi_output.h"

constexpr uint16_t kMpu401DefaultPort = 0x330;

class MPU401Interface : public MIDIInterface {
public:
    MPU401Interface(MIDIInputParser* parser, uint16_t port);
    ~MPU401Interface() override;  // leaves UART mode

    void SendByte(uint8_t byte) override;
    uint8_t ReadByte() override;  // 0 when nothing arrives in time
    bool DataAvailable() override;

private:
    uint8_t Status() const;
    bool WaitReady(int reads) const;
    bool WaitData(int reads) const;
};
