// The keyboard interrupt and the BIOS keyboard services of this machine.
//
// Every scan code raises the keyboard interrupt (holding the interrupt
// lock): an installed hook sees it first and decides whether the BIOS
// handler gets it. The BIOS handler keeps the shift flags and turns make
// codes into key words in its 16-entry ring buffer (15 keys at most).
#pragma once

#include <cstdint>

namespace platform {

// Returns true to pass the code on to the BIOS handler.
using KeyboardHook = bool (*)(uint8_t code);

void SetKeyboardHook(KeyboardHook hook);
KeyboardHook CurrentKeyboardHook();
void RaiseKeyboardInterrupt(uint8_t code);
// Presses or releases a key given as a SetOneCode result (prefix included).
void RaiseKeyEvent(uint16_t setOneCode, bool released);

// The BIOS side.
void BiosKeyboardHandler(uint8_t code);
bool BiosKeyAvailable();
// scan code << 8 | character; 0 when the buffer is empty.
uint16_t BiosReadKey();
uint8_t BiosShiftFlags();
// The host's lock keys are authoritative for Num Lock and Caps Lock.
void BiosSetLockKeys(bool numLock, bool capsLock);
// Empties the buffer and forgets every held modifier.
void BiosResetKeyboard();

}  // namespace platform
