// The MIDI port of the UltraSound card. Received bytes are taken by the
// card's receive interrupt (GUSMIDIInterrupt, the UltraSound driver's MIDI
// receive callback) into a 64-byte ring and parsed there; until the first
// byte arrives that way, and again after a framing or overrun error switches
// the interrupt off, they are polled from the main loop, and the next polled
// read switches the interrupt back on.
//
// Ports: MIDI control (write) and status (read) at port, data at port + 1.
// Status bit 0: a received byte is waiting; bit 1: the transmitter takes a
// byte; bits 4 and 5: framing error and overrun. Control 3 resets the port,
// 0x80 turns the receive interrupt on, 0 turns everything off.
#pragma once

#include "midi/gus_midi_ring.h"
#include "midi/midi_output.h"

class GUSMIDIInterface : public MIDIInterface {
public:
    // Cannot fail: error stays 0.
    GUSMIDIInterface(MIDIInputParser* parser, uint16_t port);
    ~GUSMIDIInterface() override;  // resets the port

    // Nothing while the interrupt takes the bytes.
    void Poll() override;
    void SendByte(uint8_t byte) override;
    // Turns the receive interrupt back on when an error had turned it off.
    uint8_t ReadByte() override;
    // A byte with a framing or overrun error is read and dropped.
    bool DataAvailable() override;

    // Interrupt side (interrupts disabled).
    void ReceiveByte(uint8_t byte);
    void DisableReceive();

    uint8_t receiveInterruptOn = 0;
    // The ring and its drain; ring.interruptReception is set once bytes are
    // parsed from the interrupt.
    GusMidiRing ring;
};

// The interface whose receive interrupt is on, or null.
extern GUSMIDIInterface* activeGUSMIDI;

// The UltraSound driver's MIDI receive callback: the card's MIDI status and
// the byte read from its data port.
void GUSMIDIInterrupt(uint8_t status, uint8_t byte);
