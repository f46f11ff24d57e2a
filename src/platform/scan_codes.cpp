/*
 * Maps host key positions to PC set-1 make codes, and make codes plus BIOS shift flags to the
 * 16-bit key word the BIOS would store, with the scan code in the high byte and the character in
 * the low byte. SetOneCode is a plain table lookup on the input side. TranslateScanCode takes the
 * make code with its flags and sends function keys to FunctionKey and the 0x47..0x53 block to
 * NavigationKey. Every other key goes through the Alt, Ctrl, Shift and Caps Lock rules against the
 * kPlain and kShifted character tables.
 */
#include "platform/scan_codes.h"

#include <SDL_scancode.h>

namespace platform {

// Searches the table linearly and returns the first match. Backslash and the non-US hash key both
// give 0x2B. A key missing from the table gives 0, which callers must treat as "no set-1 code"
// rather than as a make code.
uint16_t SetOneCode(int sdlScancode) {
    // Letters, digits and the main block.
    static const struct {
        int sdl;
        uint16_t code;
    } kTable[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
        {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06},
        {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
        {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
        {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
        {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
        {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
        {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
        {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24},
        {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27},
        {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
        {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
        {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
        {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
        {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
        {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
        {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
        {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
        // Grey keys, sent after the 0xE0 prefix.
        {SDL_SCANCODE_KP_ENTER, 0x1C | kExtendedFlag}, {SDL_SCANCODE_RCTRL, 0x1D | kExtendedFlag},
        {SDL_SCANCODE_KP_DIVIDE, 0x35 | kExtendedFlag}, {SDL_SCANCODE_RALT, 0x38 | kExtendedFlag},
        {SDL_SCANCODE_HOME, 0x47 | kExtendedFlag}, {SDL_SCANCODE_UP, 0x48 | kExtendedFlag},
        {SDL_SCANCODE_PAGEUP, 0x49 | kExtendedFlag}, {SDL_SCANCODE_LEFT, 0x4B | kExtendedFlag},
        {SDL_SCANCODE_RIGHT, 0x4D | kExtendedFlag}, {SDL_SCANCODE_END, 0x4F | kExtendedFlag},
        {SDL_SCANCODE_DOWN, 0x50 | kExtendedFlag}, {SDL_SCANCODE_PAGEDOWN, 0x51 | kExtendedFlag},
        {SDL_SCANCODE_INSERT, 0x52 | kExtendedFlag}, {SDL_SCANCODE_DELETE, 0x53 | kExtendedFlag},
        {SDL_SCANCODE_LGUI, 0x5B | kExtendedFlag}, {SDL_SCANCODE_RGUI, 0x5C | kExtendedFlag},
        {SDL_SCANCODE_APPLICATION, 0x5D | kExtendedFlag},
    };
    for (const auto& entry : kTable) {
        if (entry.sdl == sdlScancode) return entry.code;
    }
    return 0;
}

namespace {

// Characters of the main block, unshifted and shifted, by make code
// (0 = no character of its own).
constexpr char kPlain[0x3A] = {
    0, 27, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 8, 9,
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 13, 0, 'a', 's',
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0, '\\', 'z', 'x', 'c', 'v',
    'b', 'n', 'm', ',', '.', '/', 0, '*', 0, ' ',
};
// Indexed by make code, like kPlain. Both tables stop below 0x3A, so every index must be checked
// against that bound first.
constexpr char kShifted[0x3A] = {
    0, 27, '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 8, 0,
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 13, 0, 'A', 'S',
    'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0, '|', 'Z', 'X', 'C', 'V',
    'B', 'N', 'M', '<', '>', '?', 0, '*', 0, ' ',
};

// The navigation block (make codes 0x47..0x53): character with Num Lock,
// scan code with Ctrl, scan code with Alt (grey keys only).
constexpr char kKeypadDigits[13] = {'7', '8', '9', '-', '4', '5', '6', '+', '1', '2', '3', '0', '.'};
// Both tables are indexed by make code minus 0x47, so their 13 entries cover 0x47..0x53 exactly.
constexpr uint8_t kKeypadCtrl[13] = {0x77, 0x8D, 0x84, 0x8E, 0x73, 0x8F, 0x74, 0x90, 0x75, 0x91, 0x76, 0x92, 0x93};
// A zero entry means Alt gives no key for that position, even on a grey key.
constexpr uint8_t kGreyAlt[13] = {0x97, 0x98, 0x99, 0, 0x9B, 0, 0x9D, 0, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};

// Packs the scan into the high byte; for example, Key(0x1E, 'a') gives 0x1E61.
constexpr uint16_t Key(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>(scan << 8 | character);
}

bool IsLetter(uint8_t code) {
    return (code >= 0x10 && code <= 0x19) || (code >= 0x1E && code <= 0x26) || (code >= 0x2C && code <= 0x32);
}

// Alt beats Ctrl, which beats Shift. For example, Shift+F3 (0x3D) has index 2 and gives 0x5600.
uint16_t FunctionKey(uint8_t code, bool shift, bool ctrl, bool alt) {
    if (code >= 0x3B && code <= 0x44) {
        uint8_t index = code - 0x3B;
        if (alt) return Key(0x68 + index, 0);
        if (ctrl) return Key(0x5E + index, 0);
        if (shift) return Key(0x54 + index, 0);
        return Key(code, 0);
    }
    // Reached only for 0x57 and 0x58, so the index is 0 or 1. Plain F12 gives Key(0x86, 0).
    uint8_t index = code - 0x57;  // F11, F12
    if (alt) return Key(0x8B + index, 0);
    if (ctrl) return Key(0x89 + index, 0);
    if (shift) return Key(0x87 + index, 0);
    return Key(0x85 + index, 0);
}

uint16_t NavigationKey(uint8_t code, bool extended, uint8_t flags) {
    bool shift = flags & (ShiftLeft | ShiftRight);
    bool ctrl = flags & ShiftCtrl;
    bool alt = flags & ShiftAlt;
    uint8_t index = code - 0x47;
    // Keypad minus and plus never turn into navigation keys. They keep their characters whatever
    // the Num Lock state.
    bool arithmetic = code == 0x4A || code == 0x4E;
    if (alt) {
        if (arithmetic) return Key(code, 0);
        // On the digit block, Alt gives a key only for grey keys with a nonzero kGreyAlt entry;
        // for example, Alt+Home gives 0x9700.
        return extended && kGreyAlt[index] ? Key(kGreyAlt[index], 0) : kNoKey;
    }
    // Ctrl wins over Num Lock, and grey and keypad keys share kKeypadCtrl.
    if (ctrl) return Key(kKeypadCtrl[index], 0);
    if (arithmetic) return Key(code, static_cast<uint8_t>(kKeypadDigits[index]));
    // Num Lock (inverted by Shift) turns the keypad into digits.
    bool digits = !extended && (((flags & ShiftNumLock) != 0) != shift);
    if (digits) return Key(code, static_cast<uint8_t>(kKeypadDigits[index]));
    // Keypad 5 with digits off has no navigation meaning, so it yields no key.
    if (code == 0x4C) return kNoKey;
    return Key(code, 0);
}

}  // namespace

// Alt is tested before Ctrl, and Ctrl before Shift, throughout. An extended code outside the grey
// keys listed here gives kNoKey.
uint16_t TranslateScanCode(uint8_t code, bool extended, uint8_t flags) {
    bool shift = flags & (ShiftLeft | ShiftRight);
    bool ctrl = flags & ShiftCtrl;
    bool alt = flags & ShiftAlt;
    if (extended) {
        switch (code) {
            // Grey Enter: Ctrl gives line feed 10 instead of carriage return 13, and Alt gives
            // scan code 0xA6 alone.
            case 0x1C: return alt ? Key(0xA6, 0) : ctrl ? Key(0x1C, 10) : Key(0x1C, 13);
            case 0x35: return alt ? Key(0xA4, 0) : ctrl ? Key(0x95, 0) : Key(0x35, '/');
            default:
                if (code >= 0x47 && code <= 0x53) return NavigationKey(code, true, flags);
                return kNoKey;
        }
    }
    if ((code >= 0x3B && code <= 0x44) || code == 0x57 || code == 0x58) return FunctionKey(code, shift, ctrl, alt);
    if (code >= 0x47 && code <= 0x53) return NavigationKey(code, false, flags);
    if (code == 0x37) return alt ? Key(0x37, 0) : ctrl ? Key(0x96, 0) : Key(0x37, '*');
    // Besides guarding the table bound, this drops the modifier keys (Ctrl, both Shifts, Alt),
    // whose kPlain entries are 0.
    if (code == 0 || code >= 0x3A || kPlain[code] == 0) return kNoKey;
    if (alt) {
        if (code == 0x01) return kNoKey;
        // Escape has already returned kNoKey under Alt, so this range starts at the digit 1 key.
        if (code >= 0x02 && code <= 0x0D) return Key(0x76 + code, 0);  // Alt+1 .. Alt+= are 0x78..0x83
        if (code == 0x0F) return Key(0xA5, 0);
        if (code == 0x39) return Key(0x39, ' ');
        return Key(code, 0);
    }
    if (ctrl) {
        // Turns a letter into its control character. For example, Ctrl+A: kPlain[0x1E] is 'a', and
        // 'a' - 'a' + 1 gives 0x1E01.
        if (IsLetter(code)) return Key(code, static_cast<uint8_t>(kPlain[code] - 'a' + 1));
        switch (code) {
            case 0x01: return Key(0x01, 27);
            case 0x03: return Key(0x03, 0);
            case 0x07: return Key(0x07, 0x1E);
            case 0x0C: return Key(0x0C, 0x1F);
            case 0x0E: return Key(0x0E, 0x7F);
            case 0x0F: return Key(0x94, 0);
            case 0x1A: return Key(0x1A, 0x1B);
            case 0x1B: return Key(0x1B, 0x1D);
            case 0x1C: return Key(0x1C, 10);
            case 0x2B: return Key(0x2B, 0x1C);
            case 0x39: return Key(0x39, ' ');
            default: break;
        }
        // The digit row's other keys have no control character; they give
        // their scan code alone, so that they can be bound like any key.
        if (code >= 0x02 && code <= 0x0D) return Key(code, 0);
        return kNoKey;
    }
    // Shift+Tab keeps the Tab scan code with character 0, since kShifted has no character for Tab.
    if (code == 0x0F && shift) return Key(0x0F, 0);
    bool upper = shift;
    // Caps Lock cancels or adds Shift only for letters. For example, Caps Lock with Shift+A gives
    // 'a', while digits and punctuation follow Shift alone.
    if (IsLetter(code) && (flags & ShiftCapsLock)) upper = !upper;
    char character = IsLetter(code) ? (upper ? kShifted[code] : kPlain[code]) : (shift ? kShifted[code] : kPlain[code]);
    return Key(code, static_cast<uint8_t>(character));
}

}  // namespace platform
