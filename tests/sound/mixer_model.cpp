/*
 * Adds one voice's frames to a stereo buffer with the chosen mode's arithmetic, taking values from
 * nextFrame; only the ramping mode changes the voice, writing its currents back at the end.
 */
#include "sound/mixer_model.h"

void ModelMix(Voice& v, int32_t* out, uint32_t frames, int mode, const std::function<ModelFrame()>& nextFrame) {
    const int32_t u = mixer.unit;
    // 8-bit values are interpolated at 128 per unit, so this doubling puts both widths, and the
    // ramp currents, on one scale.
    const int scale = v.is16Bit ? 1 : 2;
    int32_t cl = v.leftCurrent * scale, cr = v.rightCurrent * scale;
    const int32_t tl = v.leftTarget * scale, tr = v.rightTarget * scale;
    for (uint32_t i = 0; i < frames; ++i) {
        const ModelFrame frame = nextFrame();
        const int32_t s = frame.value, s1 = frame.next, f = frame.fraction;
        int32_t x;
        if (v.is16Bit) {
            // Halving the difference keeps the product within 32 bits; s=0, s1=1000, f=0x8000
            // gives 500.
            x = s + ((((s1 - s) >> 1) * f) >> 15);
        } else {
            const int32_t a = 128 * s, b = 128 * s1;
            x = a + (((b - a) * f) >> 16);
        }
        if (mode == 0) {
            // s x volume x c through the tables: (s16 x v x c) >> 8 for 16-bit.
            const int64_t c = int64_t{mixer.unit} * 256;
            const int64_t value = v.is16Bit ? s : s * 256;
            out[2 * i] += static_cast<int32_t>((value * v.leftVolume * c) >> 8);
            out[2 * i + 1] += static_cast<int32_t>((value * v.rightVolume * c) >> 8);
        } else if (mode == 1) {
            out[2 * i] += x * v.leftVolume * u * scale;
            out[2 * i + 1] += x * v.rightVolume * u * scale;
        } else {
            // A side stops stepping once it reaches or passes its target; each frame uses the
            // current from before its step.
            const bool lr = v.leftIncrement >= 0 ? cl >= tl : cl <= tl;
            const bool rr = v.rightIncrement >= 0 ? cr >= tr : cr <= tr;
            out[2 * i] += x * cl;
            out[2 * i + 1] += x * cr;
            if (!lr) cl += v.leftIncrement;
            if (!rr) cr += v.rightIncrement;
        }
    }
    // Halving undoes the 8-bit doubling.
    v.leftCurrent = scale == 2 ? cl >> 1 : cl;
    v.rightCurrent = scale == 2 ? cr >> 1 : cr;
}
