// The pair of 8259 interrupt controllers and the protected-mode interrupt
// vectors they deliver through.
//
// Ports 0x20/0x21 (first controller, IRQs 0..7) and 0xA0/0xA1 (second,
// IRQs 8..15, cascaded on IRQ 2): writing 0x20 to 0x20 or 0xA0 is a
// non-specific end of interrupt, 0x60 + n the specific one of line n; 0x21 and 0xA1 read and write the mask
// registers. IRQs 0..7 use vectors 8..15, IRQs 8..15 vectors 112..119.
//
// A device raises its line on its own thread (the sound card on the audio
// thread); the handler runs there, holding the interrupt lock, before the
// device carries on. A masked or blocked request stays pending and is
// delivered the next time the device's thread calls
// DeliverPendingInterrupts, never from the foreground.
#pragma once

#include <cstdint>

namespace platform {

using InterruptHandler = void (*)();

// Claims the controllers' ports (once) and puts them in the power-on state:
// masks as given, nothing pending or in service, every vector on the
// system's default handler.
void InstallInterruptControllers();
void ResetInterruptControllers(uint8_t masterMask = 0xB8, uint8_t slaveMask = 0xFF);

// The vector table of the DOS extender (get and set protected-mode vector).
InterruptHandler GetProtectedModeVector(int vector);
void SetProtectedModeVector(int vector, InterruptHandler handler);
// What every vector holds at power-on: acknowledges the interrupt and
// returns, as the system's own handlers for unused lines do.
InterruptHandler SystemDefaultInterruptHandler();

int VectorOfIrq(int irq);

// Device side: a rising edge on the line.
void RaiseIrq(int irq);
void DeliverPendingInterrupts();

// For inspection by tests.
uint16_t InServiceIrqs();
uint16_t PendingIrqs();
uint32_t DeliveredInterrupts(int irq);

}  // namespace platform
