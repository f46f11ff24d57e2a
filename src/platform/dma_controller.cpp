/*
 * Emulates the PC's two DMA controllers and their page registers as I/O port handlers, with byte
 * channels 0–3 and word channels 4–7. Device code pulls memory-to-device transfers through
 * DmaReadUnits. Programs set mode, mask, page and address/count registers through the claimed
 * ports, and each 16-bit register takes its low byte and then its high byte, alternated by a
 * per-controller flip-flop. DmaReadUnits copies units from conventional memory at the channel's
 * physical address and counts down to terminal count, where it either reloads or masks the
 * channel. InstallDmaControllers must run before the ports answer.
 */
#include "platform/dma_controller.h"

#include "platform/conventional_memory.h"
#include "platform/interrupt_lock.h"
#include "platform/port_io.h"

namespace platform {
namespace {

constexpr uint8_t kTransferTypeMask = 0x0C;
// Mode bits 2–3 equal 10b here, and DmaReadUnits carries out only this transfer type.
constexpr uint8_t kReadTransfer = 0x08;  // memory to device
// Mode bit 4 reloads the base address and count at terminal count instead of masking the channel.
constexpr uint8_t kAutoInitialise = 0x10;

// currentAddress counts bytes on channels 0–3 and words on 4–7, and each count holds one less than
// the number of units to move.
struct Channel {
    uint16_t baseAddress;
    uint16_t baseCount;
    uint16_t currentAddress;
    uint16_t currentCount;
    uint8_t mode;
    uint8_t page;
    bool masked;
};

struct Controller {
    bool flipFlopHigh;
};

Channel channels[8];
Controller controllers[2];
bool portsClaimed = false;

// Page register ports, indexed by channel.
constexpr uint16_t kPagePorts[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

bool WordChannel(int channel) { return channel >= 4; }

void PowerOn() {
    // Every channel starts masked, with zeroed registers and mode 0, so nothing transfers until it
    // is programmed.
    for (Channel& channel : channels) channel = Channel{0, 0, 0, 0, 0, 0, true};
    for (Controller& controller : controllers) controller.flipFlopHigh = false;
}

// Writes one byte of a 16-bit register through the flip-flop.
void WriteHalf(Controller& controller, uint16_t& base, uint16_t& current, uint8_t value) {
    if (controller.flipFlopHigh) {
        base = static_cast<uint16_t>((base & 0x00FF) | (value << 8));
    } else {
        base = static_cast<uint16_t>((base & 0xFF00) | value);
    }
    // Each write also copies base into current, so a channel reprogrammed mid-transfer restarts
    // from the new value.
    current = base;
    controller.flipFlopHigh = !controller.flipFlopHigh;
}

uint8_t ReadHalf(Controller& controller, uint16_t value) {
    const uint8_t half = controller.flipFlopHigh ? static_cast<uint8_t>(value >> 8) : static_cast<uint8_t>(value);
    controller.flipFlopHigh = !controller.flipFlopHigh;
    return half;
}

// Which channel and register an address/count port belongs to: returns the
// channel, and sets isCount; -1 when the port is none of them.
int DecodeChannelPort(uint16_t port, bool& isCount) {
    // Ports 0x00–0x07 alternate address and count for channels 0–3; for example, port 5 is channel
    // 2's count.
    if (port < 0x08) {
        isCount = (port & 1) != 0;
        return port >> 1;
    }
    // The second controller uses even ports spaced 4 apart. Port 0xC6 gives 6 >> 2 = 1, so channel
    // 5, and its bit 1 makes it the count.
    if (port >= 0xC0 && port < 0xD0 && (port & 1) == 0) {
        isCount = (port & 2) != 0;
        return 4 + ((port - 0xC0) >> 2);
    }
    return -1;
}

void WriteCommand(int first, Controller& controller, int reg, uint8_t value) {
    switch (reg) {
    // The value's low two bits pick a channel within this controller, and bit 2 sets or clears
    // that channel's mask.
    case 0x0A: channels[first + (value & 3)].masked = (value & 4) != 0; break;
    case 0x0B: channels[first + (value & 3)].mode = value; break;
    // After this, the next 16-bit access goes to the low byte.
    case 0x0C: controller.flipFlopHigh = false; break;
    // Masks all four channels and resets the flip-flop; addresses, counts and modes are left as
    // they are.
    case 0x0D:
        for (int i = 0; i < 4; ++i) channels[first + i].masked = true;
        controller.flipFlopHigh = false;
        break;
    case 0x0E:
        for (int i = 0; i < 4; ++i) channels[first + i].masked = false;
        break;
    case 0x0F:
        // Bit i masks channel first + i.
        for (int i = 0; i < 4; ++i) channels[first + i].masked = (value >> i & 1) != 0;
        break;
    default: break;
    }
}

void WritePort(uint16_t port, uint8_t value) {
    for (int channel = 0; channel < 8; ++channel) {
        // Page ports are matched before the address/count decode.
        if (port == kPagePorts[channel]) {
            channels[channel].page = value;
            return;
        }
    }
    bool isCount = false;
    const int channel = DecodeChannelPort(port, isCount);
    if (channel >= 0) {
        Channel& c = channels[channel];
        Controller& controller = controllers[channel >> 2];
        if (isCount) {
            WriteHalf(controller, c.baseCount, c.currentCount, value);
        } else {
            WriteHalf(controller, c.baseAddress, c.currentAddress, value);
        }
        return;
    }
    if (port >= 0x08 && port <= 0x0F) WriteCommand(0, controllers[0], port, value);
    // The second controller's command registers sit on even ports 0xD0–0xDE and are mapped onto
    // the first controller's numbering, so 0xD4 becomes 0x0A, the single-channel mask.
    if (port >= 0xD0 && port <= 0xDE && (port & 1) == 0) WriteCommand(4, controllers[1], 0x08 + ((port - 0xD0) >> 1), value);
}

uint8_t ReadPort(uint16_t port) {
    bool isCount = false;
    const int channel = DecodeChannelPort(port, isCount);
    if (channel < 0) {
        for (int c = 0; c < 8; ++c)
            if (port == kPagePorts[c]) return channels[c].page;
        // Command ports and any unknown port read as 0xFF.
        return 0xFF;
    }
    const Channel& c = channels[channel];
    // Reads return the current value, not the base, one half at a time through the same flip-flop
    // that writes use.
    return ReadHalf(controllers[channel >> 2], isCount ? c.currentCount : c.currentAddress);
}

uint32_t PhysicalAddress(int index) {
    const Channel& c = channels[index];
    // Word channels shift the word address left by one and ignore page bit 0: page 0x12 with
    // address 0x1000 gives 0x122000.
    if (WordChannel(index)) return (uint32_t{c.page & 0xFEu} << 16) | (uint32_t{c.currentAddress} << 1);
    return (uint32_t{c.page} << 16) | c.currentAddress;
}

// Channel 4 is refused, as is anything outside 0–7.
bool ValidChannel(int channel) { return channel >= 0 && channel < 8 && channel != 4; }

}  // namespace

void InstallDmaControllers() {
    InterruptGuard guard;
    if (portsClaimed) return;
    PowerOn();
    // Claims 0x00–0x0F, 0x81–0x8F and 0xC0–0xDF. If a claim fails, portsClaimed stays false and a
    // later call tries again.
    portsClaimed = ClaimPorts(0x00, 0x10, ReadPort, WritePort) && ClaimPorts(0x81, 0x0F, ReadPort, WritePort) &&
                   ClaimPorts(0xC0, 0x20, ReadPort, WritePort);
}

void ResetDmaControllers() {
    InterruptGuard guard;
    InstallDmaControllers();
    // Power-on state is restored even when the controllers are already installed, because
    // InstallDmaControllers returns early in that case.
    PowerOn();
}

uint32_t DmaReadUnits(int channel, uint8_t* out, uint32_t units, bool* terminalCount) {
    if (terminalCount) *terminalCount = false;
    if (!ValidChannel(channel)) return 0;
    InterruptGuard guard;
    Channel& c = channels[channel];
    const uint32_t unitBytes = WordChannel(channel) ? 2 : 1;
    uint32_t moved = 0;
    // The loop stops once the channel is masked, so a transfer without auto-initialise ends at
    // terminal count even if more units were requested.
    while (moved < units && !c.masked && (c.mode & kTransferTypeMask) == kReadTransfer) {
        const uint8_t* source = LinearPointer(PhysicalAddress(channel), unitBytes);
        // out must hold units times the unit size. Units that lie outside conventional memory read
        // as 0xFF bytes.
        for (uint32_t b = 0; b < unitBytes; ++b) out[moved * unitBytes + b] = source ? source[b] : 0xFF;
        ++moved;
        ++c.currentAddress;
        // Terminal count comes when the count passes 0: a base count of 3 moves 4 units, and the
        // last one leaves the count at 0xFFFF.
        if (c.currentCount-- != 0) continue;
        if (terminalCount) *terminalCount = true;
        if (c.mode & kAutoInitialise) {
            c.currentAddress = c.baseAddress;
            c.currentCount = c.baseCount;
        } else {
            c.masked = true;
        }
    }
    // The result can be less than units, and it is 0 for a masked channel, a channel in another
    // mode or an invalid channel.
    return moved;
}

bool DmaChannelMasked(int channel) {
    InterruptGuard guard;
    // Invalid channels report as masked.
    return !ValidChannel(channel) || channels[channel].masked;
}

uint8_t DmaChannelMode(int channel) {
    InterruptGuard guard;
    return ValidChannel(channel) ? channels[channel].mode : 0;
}

uint32_t DmaChannelPhysicalAddress(int channel) {
    InterruptGuard guard;
    return ValidChannel(channel) ? PhysicalAddress(channel) : 0;
}

uint16_t DmaChannelBaseCount(int channel) {
    InterruptGuard guard;
    return ValidChannel(channel) ? channels[channel].baseCount : 0;
}

uint16_t DmaChannelCurrentCount(int channel) {
    InterruptGuard guard;
    return ValidChannel(channel) ? channels[channel].currentCount : 0;
}

}  // namespace platform
