// Moving an edit's copy of a sample's data (see door::CopySampleForEdit) to
// a buffer of another size. The copy is registered nowhere and no voice
// reads it: the door ends the voices reading the live data when the copy
// takes its place.
#pragma once

#include <cstdint>

struct Sample;

// Gives the sample a buffer for `bytes` bytes of data (the sample store's
// guard layout) holding the first min(length, bytes) bytes of the old data
// and zeros after them. Returns 0, or -1 when the buffer cannot be
// allocated (the sample is left exactly as it was).
int ResizeSampleBuffer(Sample* sample, uint32_t bytes);
