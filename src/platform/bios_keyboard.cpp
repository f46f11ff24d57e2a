/*
 * Emulates the keyboard interrupt and the BIOS keyboard state. RaiseKeyEvent turns a key into scan
 * codes, and RaiseKeyboardInterrupt offers each code to the installed hook while holding the
 * interrupt lock. BiosKeyboardHandler follows the E0 prefix and the shift flags, translates make
 * codes and stores the results in a ring buffer. BiosReadKey and BiosKeyAvailable drain that
 * buffer from the reading side: head is advanced by the reader and tail by Store, and
 * BiosResetKeyboard rewinds both together.
 */
#include "platform/bios_keyboard.h"

#include <atomic>

#include "platform/interrupt_lock.h"
#include "platform/scan_codes.h"

namespace platform {
namespace {

constexpr int kBufferSize = 16;

// As a function-local static, this state is built on first use, whatever order the static
// initialisers run in.
struct BiosKeyboard {
    uint16_t buffer[kBufferSize] = {};
    std::atomic<int> head{0};  // next to read
    std::atomic<int> tail{0};  // next to write
    // Num Lock starts on, and BiosSetLockKeys later makes it follow the host.
    std::atomic<uint8_t> shiftFlags{ShiftNumLock};
    bool afterPrefix = false;
    std::atomic<KeyboardHook> hook{nullptr};
};

BiosKeyboard& Bios() {
    static BiosKeyboard bios;
    return bios;
}

void Store(uint16_t key) {
    BiosKeyboard& b = Bios();
    int tail = b.tail.load();
    int next = (tail + 1) % kBufferSize;
    // One slot always stays empty so that head == tail means empty, which is why 16 slots hold 15
    // keys.
    if (next == b.head.load()) return;  // full: the key is lost
    b.buffer[tail] = key;
    b.tail.store(next);
}

void SetFlag(uint8_t flag, bool on) {
    BiosKeyboard& b = Bios();
    uint8_t flags = b.shiftFlags.load();
    b.shiftFlags.store(on ? flags | flag : flags & ~flag);
}

}  // namespace

void SetKeyboardHook(KeyboardHook hook) { Bios().hook.store(hook); }
KeyboardHook CurrentKeyboardHook() { return Bios().hook.load(); }

void RaiseKeyboardInterrupt(uint8_t code) {
    InterruptGuard interrupt;
    KeyboardHook hook = Bios().hook.load();
    // With no hook, every code reaches the BIOS handler; a hook that returns false swallows the
    // code.
    if (!hook || hook(code)) BiosKeyboardHandler(code);
}

void RaiseKeyEvent(uint16_t setOneCode, bool released) {
    if (setOneCode == 0) return;
    if (setOneCode & kExtendedFlag) RaiseKeyboardInterrupt(kExtendedPrefix);
    // Only the low seven bits are the make code and bit 7 marks a release, so 0x1E released goes
    // out as 0x9E.
    RaiseKeyboardInterrupt(static_cast<uint8_t>((setOneCode & 0x7F) | (released ? 0x80 : 0)));
}

void BiosKeyboardHandler(uint8_t code) {
    BiosKeyboard& b = Bios();
    if (code == kExtendedPrefix) {
        b.afterPrefix = true;
        return;
    }
    // The prefix applies to the next code only and is cleared whatever that code is.
    bool extended = b.afterPrefix;
    b.afterPrefix = false;
    bool released = code & 0x80;
    uint8_t make = code & 0x7F;
    switch (make) {
        case 0x2A:
            if (!extended) SetFlag(ShiftLeft, !released);  // E0 2A is a keyboard's fake shift
            return;
        case 0x36:
            if (!extended) SetFlag(ShiftRight, !released);
            return;
        // Ctrl and Alt count with or without the prefix, so E0 1D and E0 38 set the same flags as
        // the left-hand keys.
        case 0x1D: SetFlag(ShiftCtrl, !released); return;
        case 0x38: SetFlag(ShiftAlt, !released); return;
        case 0x3A:
            // Lock keys toggle on each press and ignore their release.
            if (!released) SetFlag(ShiftCapsLock, !(b.shiftFlags.load() & ShiftCapsLock));
            return;
        case 0x45:
            if (!released) SetFlag(ShiftNumLock, !(b.shiftFlags.load() & ShiftNumLock));
            return;
        case 0x46:
            if (!released) SetFlag(ShiftScrollLock, !(b.shiftFlags.load() & ShiftScrollLock));
            return;
        default: break;
    }
    // Modifiers have already returned above, so this drops only the release of an ordinary key.
    if (released) return;
    uint16_t key = TranslateScanCode(make, extended, b.shiftFlags.load());
    if (key != kNoKey) Store(key);
}

bool BiosKeyAvailable() { return Bios().head.load() != Bios().tail.load(); }

uint16_t BiosReadKey() {
    BiosKeyboard& b = Bios();
    int head = b.head.load();
    if (head == b.tail.load()) return 0;
    uint16_t key = b.buffer[head];
    b.head.store((head + 1) % kBufferSize);
    return key;
}

uint8_t BiosShiftFlags() { return Bios().shiftFlags.load(); }

void BiosSetLockKeys(bool numLock, bool capsLock) {
    SetFlag(ShiftNumLock, numLock);
    SetFlag(ShiftCapsLock, capsLock);
}

void BiosResetKeyboard() {
    InterruptGuard interrupt;
    BiosKeyboard& b = Bios();
    b.head.store(0);
    b.tail.store(0);
    // Lock states survive a reset, while held Shift, Ctrl and Alt, pending keys and a
    // half-received prefix are all forgotten.
    b.shiftFlags.store(b.shiftFlags.load() & (ShiftNumLock | ShiftCapsLock));
    b.afterPrefix = false;
}

}  // namespace platform
