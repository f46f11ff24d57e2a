// What a host connection of the emulated MPU-401 uses: the card's two
// buffers as seen from the host threads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::mpu401 {

// Waits until the program has written bytes or the card is being
// unplugged; then takes up to capacity of them. 0: unplugged and nothing
// left to send.
size_t TakeOutput(uint8_t* out, size_t capacity);
// The bytes taken have reached the host.
void OutputDelivered();
// Received bytes; waits until the card is in UART mode. False: stop.
bool PutInput(const uint8_t* bytes, size_t count);
void InputEnded();
bool Stopping();

// The ALSA sequencer connection (mpu401_sequencer.cpp).
bool StartSequencerLink();
void StopSequencerLink();

}  // namespace platform::mpu401
