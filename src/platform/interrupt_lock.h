// The machine's "interrupts disabled" state.
//
// Interrupt handlers are host threads here (the audio callback, the timer
// service, the MIDI reader). Every handler runs holding this lock, and every
// foreground operation that must be atomic with respect to the player tick
// takes it, exactly where the DOS program would have used cli/sti. The lock
// is recursive so that a handler may call foreground-style helpers that take
// it again, as nested cli/sti pairs were harmless.
#pragma once

namespace platform {

void DisableInterrupts();  // cli
void EnableInterrupts();   // sti
// Whether the calling thread holds the lock (for checks in tests).
bool InterruptsDisabledHere();

// cli ... sti for the lifetime of a scope.
class InterruptGuard {
public:
    InterruptGuard() { DisableInterrupts(); }
    ~InterruptGuard() { EnableInterrupts(); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

}  // namespace platform
