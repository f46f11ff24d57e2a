// The pair of 8237 DMA controllers: channels 0..3 move bytes, channels 4..7
// (channel 4 is the cascade) move 16-bit words.
//
// Ports: first controller 0x00..0x0F (address and count of channel n at 2n
// and 2n+1, single mask 0x0A, mode 0x0B, flip-flop clear 0x0C, master clear
// 0x0D), second controller 0xC0..0xDF (address of channel 4+i at 0xC0+4i,
// count at 0xC2+4i, mask 0xD4, mode 0xD6, flip-flop 0xD8, master clear
// 0xDA), page registers 0x81..0x8F. Addresses and counts go through the
// controller's low/high flip-flop. As on the real part, the address counts
// within its 64 KB (128 KB for words) page and never carries into the page
// register, and the count register reads back the transfers left minus one.
#pragma once

#include <cstdint>

namespace platform {

// Claims the ports (once) and puts every channel in the power-on state:
// masked, address and count 0.
void InstallDmaControllers();
void ResetDmaControllers();

// Device side: the channel's next units (bytes on 0..3, little-endian words
// on 5..7) from memory into out, as a read transfer would hand them to the
// device. Returns the units moved: fewer when the channel is masked, not
// programmed for a read transfer, or reached terminal count without
// auto-initialise (which masks it). terminalCount, when given, is set if
// the count expired during the call.
uint32_t DmaReadUnits(int channel, uint8_t* out, uint32_t units, bool* terminalCount = nullptr);

// For inspection by tests.
bool DmaChannelMasked(int channel);
uint8_t DmaChannelMode(int channel);
uint32_t DmaChannelPhysicalAddress(int channel);  // the current address
uint16_t DmaChannelBaseCount(int channel);
uint16_t DmaChannelCurrentCount(int channel);

}  // namespace platform
