/*
 * Computes the scopes window's geometry and traces without drawing anything. LayoutScopes splits
 * the window width into scope slots. TraceScope turns one voice snapshot into a y per column. It
 * first walks forward to a falling zero crossing within kTriggerFrames, then steps through the
 * frames in 16.16 fixed point. Each frame's high byte is read through FrameReader and mapped
 * through a volume curve table that is built once at static initialisation.
 */
#include "editors/scope_trace.h"

#include <algorithm>

#include "player/voice_snapshot.h"
#include "song/song.h"

namespace {

// Holds a precomputed y for every volume 0..64 and every byte, with the byte index read as signed.
// At volume 64, byte 0x7F gives 103 - 127/2 = 40, the scope's top, and byte 0x80 (-128) gives 103
// + 64 = 167.
struct VolumeCurveTable {
    uint8_t y[65][256];
    VolumeCurveTable() {
        for (int v = 0; v <= 64; ++v) {
            for (int s = 0; s < 256; ++s) {
                const int value = static_cast<int8_t>(static_cast<uint8_t>(s));
                y[v][s] = static_cast<uint8_t>(kScopeCentre - value * v / 64 / 2);
            }
        }
    }
};

const VolumeCurveTable volumeCurve;

// Reads the high byte of frames of one sample, never outside its data.
class FrameReader {
public:
    FrameReader(const Sample& sample, int shift) : data_(sample.data), shift_(shift) {
        // This counts frames, not bytes: a 16-bit sample (shift 1) of 1000 bytes has 500 frames.
        frames_ = sample.length >> shift;
        // The loop is used only when it is on, nonempty and inside the data. Otherwise loopLength_
        // stays 0 and reads past the end return 0.
        if (sample.loopType != LoopOff && sample.loopEnd > sample.loopStart && sample.loopEnd <= sample.length) {
            loopStart_ = sample.loopStart >> shift;
            loopLength_ = (sample.loopEnd >> shift) - loopStart_;
        }
    }
    uint8_t HighByte(int64_t frame) const {
        if (frame < 0) return 0;
        if (frame >= frames_) {
            if (loopLength_ == 0) return 0;
            // Reads past the end wrap back into the loop. With frames_ 150, loopStart_ 100 and
            // loopLength_ 50, frame 180 reads frame 100 + 80 % 50 = 130.
            frame = loopStart_ + (frame - loopStart_) % loopLength_;
        }
        // For 16-bit data this reads byte frame*2 + 1, the upper byte of a frame stored low byte
        // first; for 8-bit data it reads the frame's only byte.
        return static_cast<uint8_t>(data_[(frame << shift_) + shift_]);
    }

private:
    const int8_t* data_;
    int shift_;
    int64_t frames_ = 0;
    int64_t loopStart_ = 0;
    int64_t loopLength_ = 0;
};

}  // namespace

int LayoutScopes(int windowWidth, int trackCount, ScopeSlot* slots) {
    // At most 32 scopes. The loop then drops scopes from the right until each share is at least
    // kMinimumScopeWidth, and may end with none.
    int n = std::clamp(trackCount, 0, 32);
    int share = 0;
    while (n > 0) {
        // The share is what is left after the two 6-pixel margins and the n - 1 gaps of 4 pixels.
        share = windowWidth - 12 - 4 * (n - 1);
        if (share / n >= kMinimumScopeWidth) break;
        --n;
    }
    for (int k = 0; k < n; ++k) {
        // Edges are taken from k*share/n, so rounding is spread over the slots and the widths add
        // up to exactly share. With share 100 and n 3, x is 6, 43 and 80, and the widths are 33,
        // 33 and 34.
        slots[k].x = 6 + k * share / n + 4 * k;
        slots[k].width = 6 + (k + 1) * share / n + 4 * k - slots[k].x;
        slots[k].wasActive = 1;
    }
    return n;
}

uint8_t ScopeVolumeCurve(int volume, uint8_t sampleByte) {
    return volumeCurve.y[std::clamp(volume, 0, 64)][sampleByte];
}

bool TraceScope(const VoiceSnapshot& voice, int width, uint8_t* ys) {
    if (width <= 0) return false;
    const Sample* sample = voice.sample;
    const int volume = std::clamp(voice.volume, 0, 64);
    // A silent or unplayable voice gets the flat centre line and returns false.
    if (!voice.active || volume == 0 || !sample || !sample->data || sample->length == 0 || voice.frequency <= 0) {
        std::fill(ys, ys + width, static_cast<uint8_t>(kScopeCentre));
        return false;
    }
    const int shift = voice.is16Bit ? 1 : 0;
    const FrameReader reader(*sample, shift);
    // 16.16 frames per column: the scope spans frequency / 128 frames.
    const uint64_t step = static_cast<uint64_t>(voice.frequency) * 512 / static_cast<uint64_t>(width);
    int64_t frame = voice.offset >> shift;
    // The trigger tests frame - 1, so restarting at frame 1 begins the test at the data's first
    // frame.
    if (voice.offset < 0 || voice.offset >= static_cast<int64_t>(sample->length) - kScopeEndMargin) frame = 1;
    int budget = kTriggerFrames;
    // Both loops spend one shared budget. The first skips frames while the previous byte is
    // negative; the second skips while it is not. The trace therefore starts just after a fall to
    // negative, or wherever the budget runs out.
    while (budget > 0 && (reader.HighByte(frame - 1) & 0x80)) {
        ++frame;
        --budget;
    }
    while (budget > 0 && !(reader.HighByte(frame - 1) & 0x80)) {
        ++frame;
        --budget;
    }
    const uint8_t* curve = volumeCurve.y[volume];
    // Keeping 16 fractional bits lets steps smaller than one frame add up across columns.
    uint64_t position = static_cast<uint64_t>(frame) << 16;
    for (int c = 0; c < width; ++c) {
        ys[c] = curve[reader.HighByte(static_cast<int64_t>(position >> 16))];
        position += step;
    }
    return true;
}
