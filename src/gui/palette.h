// The palette layout the toolkit relies on: 0-7 the scheme's base colours,
// 8-15, 16-23 and 24-31 three ramps of eight shades (shade 3 is the scheme's
// colour), 32 the scheme's last colour, 64-127 black and 128-191 white (so
// the pointer can be drawn and erased with bit operations).
#pragma once

#include <cstdint>

namespace gui {

struct ColourScheme {
    uint8_t bytes[36];  // 8 base triples, 3 ramp triples, 1 last triple
};
static_assert(sizeof(ColourScheme) == 36);

extern const ColourScheme kDefaultColourScheme;

void SetColourScheme(const ColourScheme& scheme);
// Whether the controls can be seen in the scheme: white text shows on
// black fields and black text on the buttons' grey face. Every byte is a
// valid component, so a damaged scheme is told by what it shows: all
// bytes equal give one colour everywhere, a blank screen.
bool ColourSchemeIsReadable(const ColourScheme& scheme);
// Entries first..first+7: shade i is rgb * i / 3, saturated components
// handing their excess to the others.
void MakeRamp(int first, const uint8_t rgb[3]);
// The eight triples of a ramp, as MakeRamp programs them.
void ComputeRamp(const uint8_t rgb[3], uint8_t out[24]);
// Black at 64-127 and white at 128-191.
void PresetPointerColours();

// Two shades darker or lighter within the colour's ramp.
inline uint8_t Darker(uint8_t colour) {
    return (colour & 7) < 2 ? static_cast<uint8_t>(colour & ~7) : static_cast<uint8_t>(colour - 2);
}
inline uint8_t Lighter(uint8_t colour) {
    return (colour & 7) > 5 ? static_cast<uint8_t>(colour | 7) : static_cast<uint8_t>(colour + 2);
}

}  // namespace gui
