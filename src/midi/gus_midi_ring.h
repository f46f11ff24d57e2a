// The receive ring of the UltraSound's MIDI port. The card's interrupt puts
// every received byte in the ring; the outermost call drains it into the
// parser with interrupts enabled, so bytes arriving meanwhile interrupt the
// drain and are only queued. The drain ends only when it finds the ring
// empty with interrupts disabled, so a byte queued while it finishes is
// parsed by that drain and never waits for the next byte's interrupt.
#pragma once

#include <cstdint>

constexpr int kGusMidiRingBytes = 64;

struct GusMidiRing {
    uint8_t ring[kGusMidiRingBytes] = {};
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    uint8_t busy = 0;  // a drain is running further out
    uint8_t interruptReception = 0;  // bytes are taken from the interrupt
};

struct GusMidiRingHooks {
    void (*feed)(void* context, uint8_t byte);  // the parser
    void* context;
    void (*enableInterrupts)();
    void (*disableInterrupts)();
};

// Called from the card's interrupt, interrupts disabled.
void GusMidiReceiveByte(GusMidiRing& ring, uint8_t byte, const GusMidiRingHooks& hooks);
