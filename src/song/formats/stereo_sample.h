// Reducing a freshly loaded stereo sample (interleaved frames) to one channel.
#pragma once

struct Sample;

enum class StereoChannel { Left, Right, Mix };

// Installed by the user interface: asks which channel to keep and returns the
// answer number of "Left,Right,Mix" (0 when the box was closed). Without it
// the channels are mixed.
extern int (*askStereoChannel)();

// Does nothing unless the sample carries the stereo flag. Otherwise keeps the
// chosen channel (asking when `ask` is set, mixing otherwise) in a buffer of
// the new length, whose loop tail is made for it; a dangling half frame is
// dropped. When the store cannot give the new buffer the sample stays as it
// was.
void ReduceStereoSample(Sample& sample, bool ask);
void ReduceStereoSample(Sample& sample, StereoChannel channel);
