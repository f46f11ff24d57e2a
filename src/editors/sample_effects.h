// What the sample editor does to sample values: the effects over a run of
// frames, the clipboard conversions and the loop crossfade. A frame is one
// value: a byte of 8-bit data or a 16-bit word. Every result is clipped to
// the data's range; nothing wraps around.
#pragma once

#include <cstdint>

// A run of frames in memory.
struct FrameSpan {
    int8_t* data = nullptr;
    uint32_t count = 0;
    bool sixteenBit = false;
};

int32_t ReadFrame(const int8_t* data, bool sixteenBit, uint32_t index);
void WriteFrame(int8_t* data, bool sixteenBit, uint32_t index, int64_t value);  // clipped
inline uint32_t FrameBytes(bool sixteenBit) { return sixteenBit ? 2u : 1u; }

enum class SampleEffect : int {
    Volume,
    Maximize,
    Fade,
    Silence,
    Reverse,
    Echo,
    Invert,
};

void InvertFrames(FrameSpan span);
void MaximizeFrames(FrameSpan span);
void ReverseFrames(FrameSpan span);
void SilenceFrames(FrameSpan span);
// percent 1..999.
void ChangeVolumeFrames(FrameSpan span, int percent);
// Volume moving linearly from startPercent to endPercent over the span.
void FadeFrames(FrameSpan span, int startPercent, int endPercent);
// Adds an echo `delay` frames later at `percent`; with reverb the echoes
// feed further echoes. A delay of the span's length or more does nothing.
void EchoFrames(FrameSpan span, uint32_t delay, int percent, bool reverb);

// Writes `count` frames of one width into data of another: a 16-bit value
// keeps its high byte in 8-bit data, an 8-bit value becomes v << 8.
void ConvertFramesInto(FrameSpan destination, const int8_t* source, bool sourceSixteenBit);
// Adds source frames at `percent` (1..999) onto the destination frames.
void MixFramesInto(FrameSpan destination, const int8_t* source, bool sourceSixteenBit, int percent);

// Crossfades the material around both loop points (frames) so that the data
// reaching loopEnd continues smoothly at loopStart, over at most half the
// selection. `copy` holds the whole data as it was (`frames` frames); the
// result goes to `data`. Returns the number of frames blended at each point.
uint32_t CrossfadeLoop(int8_t* data, const int8_t* copy, bool sixteenBit, uint32_t frames, uint32_t loopStart,
                       uint32_t loopEnd, uint32_t selectionLength);
