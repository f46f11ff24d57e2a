// A literal, frame-by-frame model of what the mixer adds for one voice, for
// the tests that compare whole chunks with it. The test supplies each frame's
// value, the value after it and the fraction between them (following its own
// model of loops and ends); the model applies the mode's arithmetic and, in
// the ramping mode, moves the voice's currents as the mixer does.
#pragma once

#include <cstdint>
#include <functional>

#include "sound/mixer.h"

struct ModelFrame {
    int32_t value;
    int32_t next;
    int32_t fraction;  // 0..0xFFFF between value and next
};

// Adds `frames` frames of the voice to the stereo values in out, asking
// nextFrame once per frame, in order. mode: 0 none, 1 linear, 2 ramping;
// the ramp currents are stored back into the voice as the mixer stores them.
void ModelMix(Voice& v, int32_t* out, uint32_t frames, int mode, const std::function<ModelFrame()>& nextFrame);
