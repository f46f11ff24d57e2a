// Keyboard scan codes of this machine: PC set-1 codes (make code, break
// code = make | 0x80, grey keys after the 0xE0 prefix), produced from the
// host's physical key positions, and the BIOS translation of a key to its
// key word (scan code << 8 | character), US layout.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint8_t kExtendedPrefix = 0xE0;
constexpr uint16_t kExtendedFlag = 0x100;  // in SetOneCode results
constexpr uint16_t kNoKey = 0xFFFF;

// SDL scancode to set-1 make code, with kExtendedFlag for keys sent after
// the 0xE0 prefix; 0 when the key has no set-1 code.
uint16_t SetOneCode(int sdlScancode);

enum BiosShiftFlags : uint8_t {
    ShiftRight = 1,
    ShiftLeft = 2,
    ShiftCtrl = 4,
    ShiftAlt = 8,
    ShiftScrollLock = 16,
    ShiftNumLock = 32,
    ShiftCapsLock = 64,
    ShiftInsert = 128,
};

// The key word the BIOS stores for a make code (extended: after 0xE0) with
// the given shift flags, or kNoKey when the combination gives no key.
uint16_t TranslateScanCode(uint8_t makeCode, bool extended, uint8_t shiftFlags);

}  // namespace platform
