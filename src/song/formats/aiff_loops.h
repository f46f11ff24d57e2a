// The two loops of an AIFF or AIFF-C file's INST chunk, at the positions
// of the MARK chunk's markers they name: the sustain loop, played while the
// note is held, and the release loop, played after it. The sound file
// library reads the samples; it reports loops without their play mode and
// only one of them, so the chunks are read here.
#pragma once

#include <cstdint>

class ByteReader;

struct AiffLoop {
    int32_t type = 0;  // LoopType: off, forward (play mode 1), ping-pong (play mode 2)
    uint32_t start = 0;
    uint32_t end = 0;  // frames; the first frame after the loop
};

struct AiffLoops {
    AiffLoop sustain;
    AiffLoop release;
};

// Whether the bytes from `start` are a FORM of type AIFF or AIFC; `loops`
// then holds its loops, off where the file has none (no INST chunk, a play
// mode of no loop or one unknown, a marker missing, an end not after its
// start). The chunks are walked within the FORM and the file; the reader is
// left where it was, with no error.
bool ReadAiffLoops(ByteReader& file, uint64_t start, AiffLoops& loops);
