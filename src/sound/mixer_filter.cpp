// The resonant low-pass filter's coefficients: the two-pole filter of the
// trackers that introduced it, a cutoff of 110 Hz x 2^(0.25 + cutoff / 48)
// (130 Hz to about 5.2 kHz over 0..254, never above half the mixing rate)
// and a damping of 10^(-resonance x 24 / 2560): 0 is 1, 127 about 0.1.
// Computed in double precision and rounded to 24 fractional bits, so that
// every rendering of a filtered voice gives the same values.
#include <algorithm>
#include <cmath>

#include "sound/mixer.h"

namespace {

constexpr int32_t kHighestCutoff = 254;
constexpr int32_t kHighestResonance = 127;
constexpr double kCoefficientScale = 1 << 24;

int32_t Fixed(double value) { return static_cast<int32_t>(std::lround(value * kCoefficientScale)); }

}  // namespace

bool FilterCoefficients(int32_t cutoff, int32_t resonance, uint32_t rate, int32_t& a0, int32_t& b0, int32_t& b1) {
    cutoff = std::clamp(cutoff, 0, kHighestCutoff);
    resonance = std::clamp(resonance, 0, kHighestResonance);
    if (rate == 0 || (cutoff >= kHighestCutoff && resonance == 0)) return false;
    const double frequency = std::min(110.0 * std::pow(2.0, 0.25 + cutoff / 48.0), rate / 2.0);
    const double r = rate / (2.0 * M_PI * frequency);
    const double damping = std::pow(10.0, -resonance * 24.0 / 2560.0);
    const double d = damping * r + damping - 1.0;
    const double e = r * r;
    const double gain = 1.0 / (1.0 + d + e);
    a0 = Fixed(gain);
    b0 = Fixed((d + e + e) * gain);
    b1 = Fixed(-e * gain);
    return true;
}
