// The terminal the headless modes run in: whether the standard streams are
// terminals, keys read one by one for the real-time player, Ctrl+C and
// termination requests caught as a flag, and plain waits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// Keys arrive one by one without echo; Ctrl+C still raises its signal. The
// terminal's settings come back with LeaveRawKeyboard or at exit. Nothing
// happens when standard input is no terminal.
void EnterRawKeyboard();
void LeaveRawKeyboard();

enum class KeyInput { None, Keys, Closed };
// Waits up to `milliseconds` for standard input and reads what came (at
// most `capacity` bytes, their number in *count). Closed once it has ended;
// with watchInput false it only waits.
KeyInput WaitForKeys(int milliseconds, bool watchInput, uint8_t* keys, size_t capacity, size_t* count);

// Ctrl+C (SIGINT) and termination requests (SIGTERM) set a flag instead of
// ending the program, until ReleaseStopRequests puts the previous handling
// back.
void CatchStopRequests();
void ReleaseStopRequests();
bool StopRequested();

void WaitMilliseconds(int milliseconds);

}  // namespace platform
