// The UltraSound's ports: register access, the memory port through which
// the driver reads and writes card memory byte by byte, the synthesiser's
// address registers, and the sizing of the card's memory.
#include <algorithm>

#include "platform/interrupt_lock.h"
#include "sound/drivers/ultrasound_driver.h"
#include "sound/sample_store.h"

using platform::inportb;
using platform::InterruptGuard;
using platform::outportb;

namespace ultrasound_driver {

void SetMemoryAddress(uint32_t address) {
    GusWrite16(0x43, static_cast<uint16_t>(address));
    GusWrite8(0x44, static_cast<uint8_t>(address >> 16));
}

// ---- Addresses ----

// The value the address registers take for a card address.
uint32_t RegisterAddress(uint32_t address, bool sixteen) {
    if (!sixteen) return address;
    if (gus.interWave) return address >> 1;
    return (address & 0xC0000u) | ((address >> 1) & 0x1FFFFu);
}

uint32_t CardAddress(uint32_t value, bool sixteen) {
    if (!sixteen) return value;
    if (gus.interWave) return value << 1;
    return (value & 0xC0000u) | ((value & 0x1FFFFu) << 1);
}

void WriteAddress(uint8_t highRegister, uint32_t value) {
    if (gus.interWave) {
        GusWrite8(0x10, static_cast<uint8_t>(value >> 22));
        value &= 0x3FFFFFu;
    }
    GusWrite16(highRegister, static_cast<uint16_t>(value >> 7));
    GusWrite16(static_cast<uint8_t>(highRegister + 1), static_cast<uint16_t>((value << 9) & 0xFFFF));
}

uint32_t ReadCurrentAddress() {
    const uint32_t high = GusRead16(0x0A);
    const uint32_t low = GusRead16(0x0B);
    uint32_t value = ((high << 7) & 0x3FFF80u) | (low >> 9);
    if (gus.interWave) value |= uint32_t{GusRead8(0x10)} << 22;
    return value;
}

// ---- Card memory through the memory port ----

uint32_t Read32(uint32_t address) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t{GusPeek(address + i)} << (8 * i);
    return value;
}

void Write32(uint32_t address, uint32_t value) {
    for (int i = 0; i < 4; ++i) GusPoke(address + i, static_cast<uint8_t>(value >> (8 * i)));
}

void ResetMap() {
    gus.map.access = CardMemoryAccess{Read32, Write32};
    InterruptGuard guard;
    // The InterWave's memory may lie anywhere in the 16 MB it addresses.
    ResetCardMemoryMap(gus.map, static_cast<uint32_t>(residentSamples.totalMemory),
                       gus.interWave ? kInterWaveAddressSpace : 0);
    gus.uploaded = 0;
}

// ---- Memory size ----

uint32_t SizeUltrasoundMemory() {
    InterruptGuard guard;
    GusPoke(0, 0xAA);
    if (GusPeek(0) != 0xAA) return 0;
    GusPoke(0, 0);
    uint32_t kb = 1;
    for (; kb < 1024; ++kb) {
        const uint32_t address = kb << 10;
        const uint8_t saved = GusPeek(address);
        GusPoke(address, 0xAA);
        const bool stop = GusPeek(address) != 0xAA || GusPeek(0) != 0;
        GusPoke(address, saved);
        if (stop) break;
    }
    return kb << 10;
}

uint32_t SizeInterWaveMemory() {
    InterruptGuard guard;
    constexpr uint32_t kStep = 256u << 10;
    constexpr uint32_t kMost = kInterWaveAddressSpace;
    // Markers first, from the top down, read back after: an address that
    // wraps lands on a lower bank, whose own marker is written later, so
    // its marker reads back wrong and ends the count there.
    for (uint32_t a = kMost; a > 0;) {
        a -= kStep;
        GusPoke(a, static_cast<uint8_t>(a / kStep + 1));
    }
    uint32_t found = 0;
    for (uint32_t a = 0; a < kMost; a += kStep) {
        if (GusPeek(a) != static_cast<uint8_t>(a / kStep + 1)) break;
        found = a + kStep;
    }
    return found;
}

// The memory the InterWave's configuration reports (register 0x52, in
// 256 KB units), at most the 16 MB the synthesiser addresses.
uint32_t InterWaveConfiguredMemory() {
    constexpr uint32_t kUnit = 256u << 10;
    return std::min<uint32_t>(GusRead8(0x52) * kUnit, kInterWaveAddressSpace);
}

}  // namespace ultrasound_driver

using namespace ultrasound_driver;

// ---- Port-level access ----

uint16_t GusPort() { return gus.port; }
void SetGusPort(uint16_t port) { gus.port = port; }

void GusSelectVoice(int voice) { outportb(P(0x102), static_cast<uint8_t>(voice)); }

void GusWrite8(uint8_t reg, uint8_t value) {
    InterruptGuard guard;
    outportb(P(0x103), reg);
    outportb(P(0x105), value);
}

void GusWrite16(uint8_t reg, uint16_t value) {
    InterruptGuard guard;
    outportb(P(0x103), reg);
    outportb(P(0x104), static_cast<uint8_t>(value));
    outportb(P(0x105), static_cast<uint8_t>(value >> 8));
}

namespace {

uint8_t ReadSelect(uint8_t reg) { return reg < 0x20 ? static_cast<uint8_t>(reg + 0x80) : reg; }
}  // namespace

uint8_t GusRead8(uint8_t reg) {
    InterruptGuard guard;
    outportb(P(0x103), ReadSelect(reg));
    return inportb(P(0x105));
}

uint16_t GusRead16(uint8_t reg) {
    InterruptGuard guard;
    outportb(P(0x103), ReadSelect(reg));
    const uint8_t low = inportb(P(0x104));
    return static_cast<uint16_t>(low | inportb(P(0x105)) << 8);
}

void GusPoke(uint32_t address, uint8_t value) {
    InterruptGuard guard;
    SetMemoryAddress(address);
    outportb(P(0x107), value);
}

uint8_t GusPeek(uint32_t address) {
    InterruptGuard guard;
    SetMemoryAddress(address);
    return inportb(P(0x107));
}

void GusDelay() {
    for (int i = 0; i < 7; ++i) inportb(P(0x107));
}

bool GusProbe(uint16_t port) {
    const uint16_t saved = gus.port;
    gus.port = port;
    InterruptGuard guard;
    GusWrite8(0x4C, 0);
    GusDelay();
    GusDelay();
    GusWrite8(0x4C, 1);
    GusDelay();
    GusDelay();
    const uint8_t old0 = GusPeek(0), old1 = GusPeek(1);
    GusPoke(0, 0xAA);
    GusPoke(1, 0x55);
    const bool present = GusPeek(0) == 0xAA && GusPeek(1) == 0x55;
    GusPoke(0, old0);
    GusPoke(1, old1);
    if (!present) gus.port = saved;
    return present;
}
