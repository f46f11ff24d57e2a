/*
 * Does the sample editor's arithmetic on raw frame data. Values are read through ReadFrame and
 * written through WriteFrame, which clips every write to the format's range, so the effects
 * compute in 64 bits and let the write saturate. The exceptions are the plain byte copies of
 * silence and of same-width conversion. Gains are fixed-point factors applied with right shifts.
 * CrossfadeLoop reads only from a separate copy and writes the live data through Xfade.
 */
#include "editors/sample_effects.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

int64_t Lowest(bool sixteenBit) { return sixteenBit ? -32768 : -128; }
int64_t Highest(bool sixteenBit) { return sixteenBit ? 32767 : 127; }

// Weighted sum of two sources: weights move from a/2 and (2 - a)/2 at the
// first frame towards b/2 and (2 - b)/2, in 64 bits so that long runs of
// 16-bit data cannot overflow.
void Xfade(int8_t* out, const int8_t* p, const int8_t* q, bool sixteenBit, uint32_t count, int a, int b) {
    // An empty run returns before the loop divides by count.
    if (count == 0) return;
    // c and d are the two weights times count. Each step moves them by b - a in opposite
    // directions, so c + d stays 2 * count and the halved weights always add up to one.
    int64_t c = static_cast<int64_t>(a) * count;
    int64_t d = static_cast<int64_t>(2 - a) * count;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t value = (ReadFrame(p, sixteenBit, i) * c / count) / 2 + (ReadFrame(q, sixteenBit, i) * d / count) / 2;
        WriteFrame(out, sixteenBit, i, value);
        c += b - a;
        d -= b - a;
    }
}

}  // namespace

int32_t ReadFrame(const int8_t* data, bool sixteenBit, uint32_t index) {
    if (!sixteenBit) return data[index];
    int16_t value;
    // memcpy reads the word in host byte order and does not need the byte pointer to be 2-byte
    // aligned.
    std::memcpy(&value, data + 2 * static_cast<size_t>(index), 2);
    return value;
}

void WriteFrame(int8_t* data, bool sixteenBit, uint32_t index, int64_t value) {
    value = std::clamp(value, Lowest(sixteenBit), Highest(sixteenBit));
    if (!sixteenBit) {
        data[index] = static_cast<int8_t>(value);
        return;
    }
    auto word = static_cast<int16_t>(value);
    std::memcpy(data + 2 * static_cast<size_t>(index), &word, 2);
}

void InvertFrames(FrameSpan span) {
    // Negating the lowest value clips: -128 becomes 127 and -32768 becomes 32767.
    for (uint32_t i = 0; i < span.count; ++i) WriteFrame(span.data, span.sixteenBit, i, -int64_t{ReadFrame(span.data, span.sixteenBit, i)});
}

void MaximizeFrames(FrameSpan span) {
    // Starting at 1 keeps an empty or all-zero run from dividing by zero.
    int64_t peak = 1;
    for (uint32_t i = 0; i < span.count; ++i) {
        int64_t v = ReadFrame(span.data, span.sixteenBit, i);
        peak = std::max(peak, v < 0 ? -v : v);
    }
    // Scales the peak to full range after the shift by 9. An 8-bit peak of 64 gives factor 1024,
    // and 64*1024>>9 = 128, which clips to 127. Truncating the factor can leave the peak one step
    // short.
    int64_t factor = (span.sixteenBit ? 16777216 : 65536) / peak;
    for (uint32_t i = 0; i < span.count; ++i)
        WriteFrame(span.data, span.sixteenBit, i, (ReadFrame(span.data, span.sixteenBit, i) * factor) >> 9);
}

void ReverseFrames(FrameSpan span) {
    // This check also keeps count - 1 from wrapping around for an empty run.
    if (span.count < 2) return;
    for (uint32_t i = 0, j = span.count - 1; i < j; ++i, --j) {
        int32_t a = ReadFrame(span.data, span.sixteenBit, i);
        WriteFrame(span.data, span.sixteenBit, i, ReadFrame(span.data, span.sixteenBit, j));
        WriteFrame(span.data, span.sixteenBit, j, a);
    }
}

void SilenceFrames(FrameSpan span) {
    std::memset(span.data, 0, static_cast<size_t>(span.count) * FrameBytes(span.sixteenBit));
}

void ChangeVolumeFrames(FrameSpan span, int percent) {
    // Percent becomes a factor where 256 is unity. 150% gives 384, so v*384>>8 is 1.5v; 1%
    // truncates to 2.
    int64_t f = static_cast<int64_t>(percent) * 256 / 100;
    for (uint32_t i = 0; i < span.count; ++i)
        WriteFrame(span.data, span.sixteenBit, i, (ReadFrame(span.data, span.sixteenBit, i) * f) >> 8);
}

void FadeFrames(FrameSpan span, int startPercent, int endPercent) {
    if (span.count == 0) return;
    // g is the gain with 100% as 2^21, and step is truncated. For example, fading from 100 to 0
    // over 4 frames gives 100%, 75%, 50% and 25%, so the end value is reached just after the span.
    int64_t g = static_cast<int64_t>(startPercent) * 2097152 / 100;
    int64_t step = (static_cast<int64_t>(endPercent) * 2097152 / 100 - g) / span.count;
    for (uint32_t i = 0; i < span.count; ++i) {
        int64_t v = ReadFrame(span.data, span.sixteenBit, i);
        // Both shift pairs add up to 21, the unity of g (10 + 11, or 2 + 19), so at 100% v comes
        // out unchanged.
        v = span.sixteenBit ? (v * (g >> 10)) >> 11 : (v * (g >> 2)) >> 19;
        WriteFrame(span.data, span.sixteenBit, i, v);
        g += step;
    }
}

void EchoFrames(FrameSpan span, uint32_t delay, int percent, bool reverb) {
    // With a delay of 0, or no room for an echo in the span, nothing changes.
    if (delay == 0 || delay >= span.count) return;
    int64_t f = static_cast<int64_t>(percent) * 256 / 100;
    auto addEcho = [&](uint32_t i) {
        int64_t echo = (ReadFrame(span.data, span.sixteenBit, i - delay) * f) >> 8;
        WriteFrame(span.data, span.sixteenBit, i, ReadFrame(span.data, span.sixteenBit, i) + echo);
    };
    // Going forward, frame i - delay already holds its own echo, so echoes repeat. Going backward,
    // that frame still holds the original value, so each frame gets exactly one echo.
    if (reverb) {
        for (uint32_t i = delay; i < span.count; ++i) addEcho(i);
    } else {
        for (uint32_t i = span.count; i-- > delay;) addEcho(i);
    }
}

void ConvertFramesInto(FrameSpan destination, const int8_t* source, bool sourceSixteenBit) {
    if (destination.sixteenBit == sourceSixteenBit) {
        // Same width: a byte copy that allows the source and destination to overlap.
        std::memmove(destination.data, source, static_cast<size_t>(destination.count) * FrameBytes(sourceSixteenBit));
        return;
    }
    for (uint32_t i = 0; i < destination.count; ++i) {
        int64_t v = ReadFrame(source, sourceSixteenBit, i);
        // From 16 to 8 bits the value keeps its high byte, since the shift rounds down; from 8 to
        // 16 bits it is multiplied by 256.
        WriteFrame(destination.data, destination.sixteenBit, i, sourceSixteenBit ? v >> 8 : v * 256);
    }
}

void MixFramesInto(FrameSpan destination, const int8_t* source, bool sourceSixteenBit, int percent) {
    int64_t f = static_cast<int64_t>(percent) * 256 / 100;
    for (uint32_t i = 0; i < destination.count; ++i) {
        int64_t s = ReadFrame(destination.data, destination.sixteenBit, i);
        int64_t c = ReadFrame(source, sourceSixteenBit, i);
        int64_t v;
        // Each branch brings the clipboard value to the destination's width before applying f. An
        // 8-bit s=10 with an 8-bit c=20 at 50% (f=128) gives (2560+2560)>>8 = 20.
        if (destination.sixteenBit) v = sourceSixteenBit ? (s * 256 + c * f) >> 8 : (s * 256 + c * 256 * f) >> 8;
        else v = sourceSixteenBit ? (s * 65536 + c * f) >> 16 : (s * 256 + c * f) >> 8;
        WriteFrame(destination.data, destination.sixteenBit, i, v);
    }
}

uint32_t CrossfadeLoop(int8_t* data, const int8_t* copy, bool sixteenBit, uint32_t frames, uint32_t loopStart,
                       uint32_t loopEnd, uint32_t selectionLength) {
    // A loop that lies outside the data, or runs backwards, blends nothing.
    if (loopEnd > frames || loopStart > loopEnd) return 0;
    // blend keeps all four windows inside the data and inside the loop. For 1000 frames, a loop
    // from 100 to 900 and a selection of 60, blend is 30.
    uint32_t blend = std::min({selectionLength / 2, loopStart, frames - loopEnd, loopEnd - loopStart});
    if (blend == 0) return 0;
    size_t bytes = FrameBytes(sixteenBit);
    auto at = [&](auto* base, uint32_t frame) { return base + static_cast<size_t>(frame) * bytes; };
    // All reads come from copy, so earlier writes never feed later ones. Before loopStart the data
    // moves from the original towards a half-and-half mix with the frames before loopEnd; after
    // loopStart it moves from that mix back to the original.
    Xfade(at(data, loopStart - blend), at(copy, loopStart - blend), at(copy, loopEnd - blend), sixteenBit, blend, 2, 1);
    Xfade(at(data, loopStart), at(copy, loopStart), at(copy, loopEnd), sixteenBit, blend, 1, 2);
    // Around loopEnd the same mixes are mirrored, so the frames on either side of loopEnd match
    // those on either side of loopStart, and playback jumping from loopEnd to loopStart continues
    // smoothly.
    Xfade(at(data, loopEnd - blend), at(copy, loopStart - blend), at(copy, loopEnd - blend), sixteenBit, blend, 0, 1);
    Xfade(at(data, loopEnd), at(copy, loopStart), at(copy, loopEnd), sixteenBit, blend, 1, 0);
    return blend;
}
