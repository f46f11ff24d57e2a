// The emulated MPU-401 MIDI interface in UART mode, and its connection to
// the host's MIDI.
//
// Ports: data at the base, command (write) and status (read) at base + 1.
// Status bit 6 set: the card cannot take a byte yet (its transmit buffer is
// full); bit 7 set: no received byte waiting. Command 0xFF resets the card
// (it leaves UART mode) and 0x3F enters UART mode; both, and any other
// command outside UART mode, answer with the acknowledgement 0xFE at the
// data port. In UART mode every data byte written goes to the host and every
// byte the host sends can be read.
//
// The host side: the byte streams named by VEXO_MIDI_IN and VEXO_MIDI_OUT
// (a raw MIDI device, a named pipe or a file) when either is set, otherwise
// an ALSA sequencer client "Vexo Tracker" with one input and one output port
// when the host has a sequencer. Host threads move the bytes between the
// card's buffers and the host, so the program's port accesses never wait on
// the host: a host that stops taking bytes fills the transmit buffer, and
// the status then stays busy. Received bytes wake the resting main loop,
// which polls the port.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct Mpu401Config {
    uint16_t port = 0x330;
    std::string inputPath;   // empty: no input stream
    std::string outputPath;  // empty: no output stream
    bool sequencer = true;   // without streams, connect to the ALSA sequencer
    uint32_t transmitBytes = 65536;  // transmit buffer, at most 65536
};

// VEXO_MIDI_IN and VEXO_MIDI_OUT; the sequencer when neither is set.
Mpu401Config Mpu401ConfigFromEnvironment();

// Puts the card in the machine, connected to the host. False (and no card)
// when there is nothing to connect to (a stream that does not open, no
// sequencer) or its ports are taken.
bool PlugMpu401(const Mpu401Config& config);
void UnplugMpu401();
bool Mpu401Plugged();

// The same host connection lent to another card's MIDI port instead of the
// MPU-401's ports (which stay free): every byte the host delivers goes to
// input, called on a host thread; SendHostMidi queues a byte for the host
// (dropped when the transmit buffer is full, which HostMidiTakesByte tells
// beforehand). False when there is nothing to connect to. UnplugMpu401 ends
// it. Every byte delivered wakes the resting main loop.
using HostMidiInput = void (*)(uint8_t byte);
bool ConnectHostMidi(const Mpu401Config& config, HostMidiInput input);
void SendHostMidi(uint8_t byte);
bool HostMidiTakesByte();

// For tests of the byte streams: waits until the input stream has reached
// its end (a file) and all of it is in the card; waits until every byte the
// program wrote has reached the output stream.
void WaitMpu401InputEnd();
void WaitMpu401OutputDrained();
// Waits until the host has delivered this many bytes since the card was
// plugged (or the card is unplugged).
void WaitMpu401Received(uint32_t count);

}  // namespace platform
