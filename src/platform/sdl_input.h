// Carries the host's input into the machine: SDL mouse motion and buttons
// go to the mouse driver, SDL key presses and releases become set-1 scan
// codes on the keyboard interrupt. SDL delivers events on the thread that
// opened the window, so the foreground pumps them whenever it polls for
// input; each one is handled as an interrupt, holding the interrupt lock.
#pragma once

#include <string>

#include <cstdint>

namespace platform {

// Handles every pending host event; does nothing while no display is open.
void PumpHostEvents();
// Waits up to `milliseconds` for a host event (negative: until one comes),
// then pumps.
void WaitForHostEvents(int milliseconds);
// Ends the current or next WaitForHostEvents; callable from any thread.
// Interrupt code that leaves something for the foreground (MIDI bytes)
// calls it, so that a loop resting until input takes its turn. Wakes asked
// for while one is still pending are one.
void WakeRestingLoop();
// For tests: a wake waits to be taken by the next wait for host events;
// and how many wakes were asked for since the program started.
bool LoopWakePending();
uint32_t LoopWakeRequests();

// The user asked the window to close.
bool HostQuitRequested();
// A file dropped on the window (its path as the host gave it), oldest
// first; false when none is waiting. Tests drop files themselves.
bool TakeDroppedFile(std::string& path);
void DropFileForTest(const std::string& path);
void ClearHostQuitRequest();

}  // namespace platform
