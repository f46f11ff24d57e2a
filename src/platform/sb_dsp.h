// The emulated Sound Blaster card: its DSP and mixer ports, the DSP
// commands of the 1.xx to 4.xx families, and the digital-to-analogue
// converter's side of the transfer (fetching from the DMA controller,
// counting blocks, raising the card's IRQ).
//
// Ports relative to the base: +4/+5 mixer index and data (3.00 and above),
// +6 reset, +0xA read data, +0xC write command/data (read: bit 7 busy),
// +0xE read status (bit 7: data waiting; reading it acknowledges an 8-bit
// transfer interrupt), +0xF acknowledges a 16-bit transfer interrupt.
//
// Commands understood, by the version that introduced them: 1.xx 0x14,
// 0x40, 0xD0, 0xD1, 0xD3, 0xD4, 0xE1; 2.00 0x1C, 0x48, 0xDA; 2.01 0x90
// (high-speed: commands are ignored until the next reset); 3.xx stereo
// through bit 1 of mixer register 0x0E; 4.xx 0x41, 0xB0..0xBF, 0xC0..0xCF,
// 0xD5, 0xD6, 0xD9. Others are ignored.
//
// As on the card, an interrupt the program has not acknowledged keeps the
// line high: no further interrupt is raised until it is, and a transfer
// whose DMA channel delivers nothing stalls without interrupts.
#pragma once

#include <cstdint>

namespace platform {

struct SbCardConfig {
    uint16_t port = 0x220;
    uint8_t irq = 5;
    uint8_t dma8 = 1;
    uint8_t dma16 = 5;       // a channel outside 5..7: 16-bit data goes over dma8
    uint16_t version = 0x405;  // major x 256 + minor
    bool writeNeverReady = false;  // the write port stays busy forever
};

// The card as the machine's configuration describes it: BLASTER's A, I, D,
// H when set (T picks the model: 1 -> 1.05, 2 and 5 -> 3.00, 3 -> 2.01,
// 4 -> 3.02, 6 -> 4.05), otherwise A220 I5 D1 H5 T6. VEXO_SB_DSP ("3.02")
// sets the DSP version outright.
SbCardConfig SbCardConfigFromEnvironment();

// Puts the card in the machine (claiming its ports) in its power-on state.
// False when its ports are taken.
bool PlugSbCard(const SbCardConfig& config);
void UnplugSbCard();
bool SbCardPlugged();
SbCardConfig SbCardConfiguration();

struct SbOutputFormat {
    uint32_t frameRate = 22050;  // frames per second in force
    uint8_t bits = 8;            // 8: unsigned bytes; 16: signed little-endian words
    uint8_t channels = 1;
    bool operator==(const SbOutputFormat&) const = default;
};

SbOutputFormat SbCardOutputFormat();
bool SbCardTransferRunning();

// The converter plays frames: writes them to out in the card's output
// format (silence while no transfer runs), taking the data from the DMA
// channel and raising the IRQ at every block's end. The interrupt handler
// runs inside this call, on the caller's thread, holding the interrupt lock.
void SbCardPlay(uint8_t* out, uint32_t frames);

// The converter's sample clock: called (holding the interrupt lock) after
// every few frames the converter plays, transfer or not, with the frames
// and the rate they were played at. Hardware that shares the card's crystal
// follows the sound exactly by it.
using SbClockListener = void (*)(uint32_t frames, uint32_t frameRate);
void SetSbClockListener(SbClockListener listener);
constexpr uint32_t kSbClockFrames = 16;

// Called (holding the interrupt lock) whenever a transfer starts in a
// format other than the last one announced.
using SbFormatListener = void (*)(const SbOutputFormat& format);
void SetSbFormatListener(SbFormatListener listener);

// What the program told the card, for tests: the bytes written to the
// command port since the last clear (at most the last 1024), the time
// constant and rate commands in force, the block size of the transfer.
struct SbCardState {
    uint8_t timeConstant;
    uint32_t outputRate;  // from 0x41; 0 when never set
    uint32_t blockUnits;
    bool autoInitialise;
    bool sixteenBit;
    bool speakerOn;
    bool highSpeed;
    bool paused;
    uint32_t interruptsRaised;
};
SbCardState SbCardInspect();
uint32_t SbCardCommandLog(uint8_t* out, uint32_t capacity);
void ClearSbCardCommandLog();
uint8_t SbCardMixerRegister(uint8_t index);

}  // namespace platform
