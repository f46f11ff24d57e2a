// The machine's I/O port space. The emulated devices claim ranges of ports;
// inportb and outportb reach them as the IN and OUT instructions would.
// Every access holds the interrupt lock, so a device sees port accesses and
// its own interrupt-time work one at a time, as on the real bus.
#pragma once

#include <cstdint>

namespace platform {

using PortReader = uint8_t (*)(uint16_t port);
using PortWriter = void (*)(uint16_t port, uint8_t value);

// Claims ports first..first+count-1. False when the table is full or the
// range overlaps one already claimed.
bool ClaimPorts(uint16_t first, uint16_t count, PortReader reader, PortWriter writer);
// Gives back the range claimed at first.
void ReleasePorts(uint16_t first);

// Unclaimed ports read as 0xFF (a floating bus) and ignore writes.
uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

}  // namespace platform
