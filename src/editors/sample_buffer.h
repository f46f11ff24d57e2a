// Moving a sample's data to a buffer of another size while the song may
// play it. The new buffer is made and filled first; the voices that may
// read the sample end at once and the pointer changes under the interrupt
// lock; the old buffer is freed last, when nothing refers to it any more.
#pragma once

#include <cstdint>

struct Sample;

// Gives the sample a buffer for `bytes` bytes of data (the sample store's
// guard layout) holding the first min(length, bytes) bytes of the old data
// and zeros after them. `alsoStopped`, when given, is another record that
// borrows the data (a preview); its voices end too. Returns 0, or -1 when
// the buffer cannot be allocated (the sample is left exactly as it was).
int ResizeSampleBuffer(Sample* sample, uint32_t bytes, const Sample* alsoStopped = nullptr);
