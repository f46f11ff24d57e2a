/*
 * Emulates the two cascaded 8259 controllers as three bit sets each (mask, request, in service),
 * with a 256-entry handler table. RaiseIrq sets a request bit and calls DeliverPendingInterrupts.
 * That function repeatedly picks the highest-priority unmasked, unblocked request, moves it to in
 * service and calls the handler from the table. The handler clears in-service bits through the
 * port writes or, for the default one, directly. All state is shared globals reached under the
 * interrupt guard, and the table fills with the default handler on first use.
 */
#include "platform/interrupt_controller.h"

#include "platform/interrupt_lock.h"
#include "platform/port_io.h"

namespace platform {
namespace {

constexpr int kVectors = 256;
constexpr int kCascadeIrq = 2;

// Bit n of each field is line n of that controller; lower bits have higher priority.
struct Controller {
    uint8_t mask;
    uint8_t requested;
    uint8_t inService;
};

Controller master{0xB8, 0, 0};
// 0xFF masks all eight slave lines until the program unmasks them.
Controller slave{0xFF, 0, 0};
uint32_t delivered[16];
bool portsClaimed = false;

void DefaultHandler();
InterruptHandler vectors[kVectors];
// The table starts zeroed; EnsureVectors fills it with DefaultHandler before its first read or
// write.
bool vectorsSet = false;

void ResetVectors() {
    for (InterruptHandler& vector : vectors) vector = DefaultHandler;
    vectorsSet = true;
}

void EnsureVectors() {
    if (!vectorsSet) ResetVectors();
}

// The lowest set bit, or -1.
int LowestBit(uint8_t bits) {
    for (int bit = 0; bit < 8; ++bit)
        if (bits & (1u << bit)) return bit;
    return -1;
}

// Non-specific end of interrupt: clears the highest-priority in-service line, the lowest set bit;
// with nothing in service it does nothing.
void EndOfInterrupt(Controller& controller) {
    int bit = LowestBit(controller.inService);
    if (bit >= 0) controller.inService = static_cast<uint8_t>(controller.inService & ~(1u << bit));
}

// 0x60 + n: ends the interrupt of line n, whatever else is in service.
void SpecificEndOfInterrupt(Controller& controller, int bit) {
    controller.inService = static_cast<uint8_t>(controller.inService & ~(1u << bit));
}

void DefaultHandler() {
    // Which controller the interrupt came through is not known here; the
    // highest-priority request in service is the one being handled.
    if (master.inService & (1u << kCascadeIrq)) EndOfInterrupt(slave);
    // When the cascade bit is in service the slave is acknowledged too, then the master clears its
    // own lowest in-service bit.
    EndOfInterrupt(master);
}

// Requests of a controller are blocked by any request of the same or higher
// priority still in service.
bool Blocked(const Controller& controller, int bit) {
    return (controller.inService & ((2u << bit) - 1)) != 0;
}

// The IRQ that would be delivered now, or -1.
int NextDeliverable() {
    // Walks master lines from highest priority down; the first line in service at or above the
    // current one ends the search, since every lower line is blocked as well.
    for (int bit = 0; bit < 8; ++bit) {
        const bool cascade = bit == kCascadeIrq;
        if (Blocked(master, bit)) return -1;
        if (master.mask & (1u << bit)) continue;
        if (cascade) {
            const uint8_t ready = static_cast<uint8_t>(slave.requested & ~slave.mask);
            const int slaveBit = LowestBit(ready);
            if (slaveBit >= 0 && !Blocked(slave, slaveBit)) return 8 + slaveBit;
            continue;
        }
        if (master.requested & (1u << bit)) return bit;
    }
    return -1;
}

uint8_t ReadPort(uint16_t port) {
    switch (port) {
    case 0x21: return master.mask;
    case 0xA1: return slave.mask;
    case 0x20: return master.requested;
    case 0xA0: return slave.requested;
    // Reads of 0x20 and 0xA0 always return the request register; unclaimed ports read 0xFF.
    default: return 0xFF;
    }
}

void WritePort(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x21: master.mask = value; break;
    case 0xA1: slave.mask = value; break;
    case 0x20:
        // Only 0x20 and 0x60..0x67 act; any other command value is ignored.
        if (value == 0x20) EndOfInterrupt(master);
        if ((value & 0xF8) == 0x60) SpecificEndOfInterrupt(master, value & 7);
        break;
    case 0xA0:
        if (value == 0x20) EndOfInterrupt(slave);
        if ((value & 0xF8) == 0x60) SpecificEndOfInterrupt(slave, value & 7);
        break;
    default: break;
    }
}

}  // namespace

void InstallInterruptControllers() {
    InterruptGuard guard;
    EnsureVectors();
    // Vectors are checked on every call, but the ports are claimed once; if a claim fails,
    // portsClaimed stays false and the next call tries again.
    if (portsClaimed) return;
    portsClaimed = ClaimPorts(0x20, 2, ReadPort, WritePort) && ClaimPorts(0xA0, 2, ReadPort, WritePort);
}

void ResetInterruptControllers(uint8_t masterMask, uint8_t slaveMask) {
    InterruptGuard guard;
    InstallInterruptControllers();
    // Install runs first so the ports are claimed; masks, requests, in-service bits, counts and
    // vectors then reset under one guard.
    master = {masterMask, 0, 0};
    slave = {slaveMask, 0, 0};
    for (uint32_t& count : delivered) count = 0;
    ResetVectors();
}

InterruptHandler GetProtectedModeVector(int vector) {
    InterruptGuard guard;
    if (vector < 0 || vector >= kVectors) return nullptr;
    EnsureVectors();
    return vectors[vector];
}

void SetProtectedModeVector(int vector, InterruptHandler handler) {
    InterruptGuard guard;
    if (vector < 0 || vector >= kVectors) return;
    EnsureVectors();
    // A null handler puts the default back, so this call never stores null.
    vectors[vector] = handler ? handler : DefaultHandler;
}

InterruptHandler SystemDefaultInterruptHandler() { return DefaultHandler; }

// IRQ 12 gives 12 + 104 = 116; IRQ 3 gives 11.
int VectorOfIrq(int irq) { return irq < 8 ? irq + 8 : irq + 104; }

void RaiseIrq(int irq) {
    // Out-of-range lines are dropped before the lock is taken.
    if (irq < 0 || irq > 15) return;
    InterruptGuard guard;
    if (irq < 8) {
        master.requested = static_cast<uint8_t>(master.requested | (1u << irq));
    } else {
        slave.requested = static_cast<uint8_t>(slave.requested | (1u << (irq - 8)));
    }
    DeliverPendingInterrupts();
}

void DeliverPendingInterrupts() {
    InterruptGuard guard;
    // A handler that never acknowledges keeps its line in service; the loop
    // then finds the line blocked and ends.
    for (int irq = NextDeliverable(); irq >= 0; irq = NextDeliverable()) {
        if (irq < 8) {
            master.requested = static_cast<uint8_t>(master.requested & ~(1u << irq));
            master.inService = static_cast<uint8_t>(master.inService | (1u << irq));
        } else {
            const int bit = irq - 8;
            slave.requested = static_cast<uint8_t>(slave.requested & ~(1u << bit));
            slave.inService = static_cast<uint8_t>(slave.inService | (1u << bit));
            master.inService = static_cast<uint8_t>(master.inService | (1u << kCascadeIrq));
        }
        ++delivered[irq];
        EnsureVectors();
        InterruptHandler handler = vectors[VectorOfIrq(irq)];
        if (!handler) handler = DefaultHandler;
        // The handler runs inside the guard; the next NextDeliverable sees whatever it
        // acknowledged.
        handler();
    }
}

uint16_t InServiceIrqs() {
    InterruptGuard guard;
    // Slave lines fill the high byte: IRQ 9 in service reads as 0x0200.
    return static_cast<uint16_t>(master.inService | (slave.inService << 8));
}

uint16_t PendingIrqs() {
    InterruptGuard guard;
    return static_cast<uint16_t>(master.requested | (slave.requested << 8));
}

uint32_t DeliveredInterrupts(int irq) {
    InterruptGuard guard;
    return irq >= 0 && irq < 16 ? delivered[irq] : 0;
}

}  // namespace platform
