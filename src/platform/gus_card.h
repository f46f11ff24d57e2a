// The emulated UltraSound card: the GF1 synthesiser with its own memory (and
// the InterWave's enhanced mode), its timer 1, its interrupt status and its
// MIDI port.
//
// Ports relative to the base: +0x000 mix control, +0x006 interrupt status,
// +0x008 timer control, +0x009 timer data, +0x00B interrupt and DMA control,
// +0x00F register control, +0x100 MIDI control/status, +0x101 MIDI data,
// +0x102 voice select, +0x103 register select, +0x104 register data low byte
// (a 16-bit register is written low byte here, high byte at +0x105, and
// takes effect with the high byte), +0x105 register data (8-bit registers),
// +0x107 card memory data. A register r is read by selecting r + 0x80.
//
// Voices: 20.9 fixed-point addresses (register pairs high = a >> 7, low =
// (a << 9) & 0xFFFF), forward, ping-pong and backward loops, 8- and 16-bit
// data (16-bit addresses count words within a 256 KB bank: bits 0..17
// doubled, bank bits 18..19 kept; in enhanced mode simply doubled), linear
// interpolation, a 12-bit logarithmic volume (4-bit octave, 8-bit mantissa)
// with hardware ramps, 16 pan positions, or in enhanced mode left and right
// volume offsets (registers 0x1C, 0x1B) and register 0x10 holding the
// address bits above 22. The number of active voices (register 0x0E) sets
// the output rate: 617400 / voices Hz, 44100 at 14 voices or fewer; enhanced
// mode always plays 44100 Hz. Output is signed 16-bit stereo.
//
// The InterWave's memory configuration, register 0x52 (read-only, 8-bit,
// read by selecting 0x52): the local memory its configuration reports, in
// 256 KB units (64 = 16 MB); a GF1 reads 0. The configuration may report
// more than a probe finds: with banks that hold no memory (missingBanks,
// which ignore writes and read 0xFF through the memory port), or with a
// configured size above the memory installed (configuredBytes; addresses
// still wrap at memoryBytes). Voices never read outside the card's memory
// whatever their addresses: a missing bank plays silence.
//
// Timer 1 counts 80 microsecond units of the output clock, so timer events
// fall exactly where the frames played put them; the card plays in segments
// between them and the interrupt handler runs between two segments, on the
// caller's thread, holding the interrupt lock.
#pragma once

#include <cstdint>

namespace platform {

struct GusCardConfig {
    uint16_t port = 0x220;
    uint8_t irq = 11;
    uint8_t midiIrq = 5;
    uint32_t memoryBytes = 1u << 20;  // a power of two; addresses wrap at it
    bool interWave = false;           // the card understands enhanced mode
    // InterWave: bit n set when the 256 KB bank at n x 256 KB holds no memory.
    uint64_t missingBanks = 0;
    // What the InterWave's configuration reports, in bytes (whole 256 KB
    // units); 0: the memory installed, memoryBytes less the missing banks.
    uint32_t configuredBytes = 0;
};

// The card as the machine's configuration describes it: ULTRASND's port and
// IRQs ("%x,%d,%d,%d,%d"); INTERWAVE present makes it an InterWave with 16 MB.
// VEXO_GUS_MEMORY (KB) sets the memory size outright.
GusCardConfig GusCardConfigFromEnvironment();

// Puts the card in the machine in its power-on state (memory cleared).
// False when its ports are taken.
bool PlugGusCard(const GusCardConfig& config);
void UnplugGusCard();
bool GusCardPlugged();
GusCardConfig GusCardConfiguration();

// Frames per second of the output in force.
uint32_t GusCardOutputRate();

// Plays frames of signed 16-bit stereo into out, raising the card's IRQ at
// each timer event.
void GusCardPlay(int16_t* out, uint32_t frames);

// Called (holding the interrupt lock) when the output rate changes.
using GusRateListener = void (*)(uint32_t frameRate);
void SetGusRateListener(GusRateListener listener);

// Bytes arriving at the card's MIDI input (from the host's MIDI port or a
// test); the receive interrupt is raised when the MIDI control enables it.
// The card holds 64 bytes; one arriving while they wait is lost and sets the
// overrun bit (0x20) of the MIDI status until the next data read.
void GusCardMidiInput(uint8_t byte);
// Bytes the program sent through the MIDI port, and whether the receiver
// takes one now (the transmitter's ready bit, 0x02 of the MIDI status, is
// clear while it does not); without `ready` the transmitter is always
// ready.
using GusMidiOutput = void (*)(uint8_t byte);
using GusMidiOutputReady = bool (*)();
void SetGusMidiOutput(GusMidiOutput output, GusMidiOutputReady ready = nullptr);

// For tests.
struct GusVoiceState {
    uint8_t control;
    uint8_t volumeControl;
    uint16_t frequency;
    uint32_t start, end, current;  // 20.9 values as in the registers
    uint16_t volume;               // current volume register
    uint8_t pan;
    uint16_t leftOffset, rightOffset;
};
GusVoiceState GusCardVoice(int voice);
uint8_t GusCardActiveVoices();
uint8_t GusCardPeek(uint32_t address);
uint32_t GusCardTimerInterrupts();
uint32_t GusCardTimer1Starts();  // times timer 1 was started
uint8_t GusCardMixControl();

}  // namespace platform
