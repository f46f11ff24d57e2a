#include "midi/gus_midi_ring.h"

namespace {

int32_t NextIndex(int32_t index) { return index + 1 == kGusMidiRingBytes ? 0 : index + 1; }

}  // namespace

void GusMidiReceiveByte(GusMidiRing& ring, uint8_t byte, const GusMidiRingHooks& hooks) {
    ring.ring[ring.writeIndex] = byte;
    ring.writeIndex = NextIndex(ring.writeIndex);
    if (ring.busy) return;  // the drain further out parses it
    ring.busy = 1;
    for (;;) {
        hooks.enableInterrupts();
        ring.interruptReception = 1;
        while (ring.readIndex != ring.writeIndex) {
            const uint8_t b = ring.ring[ring.readIndex];
            ring.readIndex = NextIndex(ring.readIndex);
            hooks.feed(hooks.context, b);
        }
        hooks.disableInterrupts();
        // A byte may have come between the last test and the disable.
        if (ring.readIndex == ring.writeIndex) break;
    }
    ring.busy = 0;
}
