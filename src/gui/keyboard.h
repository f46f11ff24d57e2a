// Keyboard input: key codes from the BIOS buffer, and the keyboard hook
// that watches every scan code to track modifiers and to play the musical
// keyboard (the letter rows as piano keys).
#pragma once

#include <cstdint>

namespace gui {

// A key code: the character in bits 0-7; or 0 there and the extended scan
// code in bits 8-15; or, for a key the hook posts, the posted value in bits
// 16-31 (the right Ctrl key posts 1024).
constexpr uint32_t kRightCtrlPosted = 1024;
constexpr uint32_t KeyEscape = 27;
constexpr uint32_t KeyEnter = 13;
constexpr uint32_t ExtendedKey(uint8_t scan) { return static_cast<uint32_t>(scan) << 8; }

bool KeyAvailable();
uint32_t GetKey();
// The 16-bit code key maps compare: the character, or 256 + the extended
// scan code, plus 512 while Shift is held; a posted key gives its value.
uint16_t KeyMapCode(uint32_t key);
bool ShiftHeld();

// The hook exists from start-up to exit.
void InstallKeyboardHook();
void RemoveKeyboardHook();

enum ModifierBits : uint8_t { ModifierAlt = 1, ModifierCtrl = 2, ModifierShift = 4 };
uint8_t KeyboardModifiers();

// The musical keyboard switch (on at start-up) and the editing octave (0-9)
// it plays from.
void SetMusicalKeyboard(bool on);
bool MusicalKeyboard();

// Switches the musical keyboard off for its lifetime (while a file is read
// into an instrument it might play) and back as it was.
class MusicalKeyboardOff {
public:
    MusicalKeyboardOff() : wasOn_(MusicalKeyboard()) { SetMusicalKeyboard(false); }
    ~MusicalKeyboardOff() { SetMusicalKeyboard(wasOn_); }
    MusicalKeyboardOff(const MusicalKeyboardOff&) = delete;
    MusicalKeyboardOff& operator=(const MusicalKeyboardOff&) = delete;

private:
    bool wasOn_;
};
extern int editingOctave;

// Semitone of a scan code in the musical keyboard table: 254 swallowed,
// 255 not a note key.
uint8_t MusicalKeySemitone(uint8_t makeCode);

// The hook itself, for injected scan codes: true passes the code on to the
// BIOS.
bool KeyboardHook(uint8_t code);

}  // namespace gui
