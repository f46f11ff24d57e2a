// The MIDI port of the UltraSound card. Received bytes are taken by the
// card's receive interrupt (GUSMIDIInterrupt, the UltraSound driver's MIDI
// receive callback) into a queue and the resting main loop is woken; the
// main loop's Poll parses them, so everything a MIDI keyboard does runs on
// the foreground. Until the first byte arrives that way, and again after a
// framing or overrun error switches the interrupt off, Poll reads them from
// the card, and the next read switches the interrupt back on.
//
// Ports: MIDI control (write) and status (read) at port, data at port + 1.
// Status bit 0: a received byte is waiting; bit 1: the transmitter takes a
// byte; bits 4 and 5: framing error and overrun. Control 3 resets the port,
// 0x80 turns the receive interrupt on, 0 turns everything off.
#pragma once

#include "midi/midi_byte_queue.h"
#include "midi/midi_output.h"

class GUSMIDIInterface : public MIDIInterface {
public:
    // Cannot fail: error stays 0.
    GUSMIDIInterface(MIDIInputParser* parser, uint16_t port);
    ~GUSMIDIInterface() override;  // resets the port

    // Parses what the interrupt queued; reads the card while the interrupt
    // is off.
    void Poll() override;
    // Turns the receive interrupt back on when an error had turned it off.
    uint8_t ReadByte() override;
    // A byte with a framing or overrun error is read and dropped.
    bool DataAvailable() override;

    // Interrupt side (interrupts disabled): queues and wakes the main loop.
    void ReceiveByte(uint8_t byte);
    void DisableReceive();

    uint8_t receiveInterruptOn = 0;
    uint8_t interruptReception = 0;  // bytes are taken from the interrupt
    MidiByteQueue received;          // taken, not yet parsed
    uint32_t lostBytes = 0;          // arrived while the queue was full
    uint8_t gapPending = 0;          // bytes were lost since the last one queued

protected:
    bool TransmitterReady() override;
    void WriteData(uint8_t byte) override;

private:
    // Moves the bytes waiting at the card into the queue (polled reception).
    void ReadCard();
    // Queues a received byte. After bytes were lost, what follows belongs to
    // a message the parser cannot know: a mark of the gap goes first.
    void Queue(uint8_t byte);
};

// The interface whose receive interrupt is on, or null.
extern GUSMIDIInterface* activeGUSMIDI;

// The UltraSound driver's MIDI receive callback: the card's MIDI status and
// the byte read from its data port.
void GUSMIDIInterrupt(uint8_t status, uint8_t byte);
