/*
 * Keeps the bytes in a fixed ring: first marks the oldest and count how many follow, so the write
 * slot is derived, not stored. Put appends all or nothing; Take drains through Front and Pop.
 */
#include "midi/midi_byte_queue.h"

namespace {

int32_t Slot(const MidiByteQueue& queue, int32_t offset) { return (queue.first + offset) % kMidiQueueBytes; }

}  // namespace

bool MidiQueuePut(MidiByteQueue& queue, const uint8_t* bytes, int32_t count) {
    // With 4090 bytes held, only 6 more fit; a negative count is refused too.
    if (count < 0 || count > kMidiQueueBytes - queue.count) return false;
    for (int32_t i = 0; i < count; ++i) queue.bytes[Slot(queue, queue.count + i)] = bytes[i];
    queue.count += count;
    return true;
}

uint8_t MidiQueueFront(const MidiByteQueue& queue) { return queue.bytes[queue.first]; }

void MidiQueuePop(MidiByteQueue& queue) {
    if (queue.count == 0) return;
    queue.first = Slot(queue, 1);
    --queue.count;
}

int32_t MidiQueueTake(MidiByteQueue& queue, uint8_t* out, int32_t capacity) {
    int32_t taken = 0;
    while (taken < capacity && queue.count > 0) {
        out[taken++] = MidiQueueFront(queue);
        MidiQueuePop(queue);
    }
    return taken;
}
