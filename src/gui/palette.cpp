#include "gui/palette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gui/graphics.h"

namespace gui {

// Black, blue, green, cyan, red, magenta, yellow, white; grey, teal and
// navy ramps; a navy desktop.
const ColourScheme kDefaultColourScheme = {{
    0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 255, 255,
    255, 0, 0, 255, 0, 255, 255, 255, 0, 255, 255, 255,
    127, 127, 127, 0, 127, 127, 0, 0, 127,
    0, 0, 127,
}};

void ComputeRamp(const uint8_t rgb[3], uint8_t out[24]) {
    for (int i = 0; i < 8; ++i) {
        int component[3];
        int excess = 0;
        int unsaturated = 0;
        for (int c = 0; c < 3; ++c) {
            component[c] = rgb[c] * i / 3;
            if (component[c] > 255) {
                excess += component[c] - 255;
                component[c] = 255;
            }
            if (component[c] < 255) ++unsaturated;
        }
        // What a saturated component cannot show goes to the others, so the
        // upper shades turn whiter instead of stopping.
        if (excess > 0 && unsaturated > 0) {
            for (int c = 0; c < 3; ++c) component[c] = std::min(component[c] + excess / unsaturated, 255);
        }
        for (int c = 0; c < 3; ++c) out[i * 3 + c] = static_cast<uint8_t>(component[c]);
    }
}

void MakeRamp(int first, const uint8_t rgb[3]) {
    uint8_t ramp[24];
    ComputeRamp(rgb, ramp);
    if (ScreenDC) ScreenDC->SetPalette(first, first + 7, ramp);
}

void SetColourScheme(const ColourScheme& scheme) {
    if (!ScreenDC) return;
    ScreenDC->SetPalette(0, 7, scheme.bytes);
    MakeRamp(8, scheme.bytes + 24);
    MakeRamp(16, scheme.bytes + 27);
    MakeRamp(24, scheme.bytes + 30);
    ScreenDC->SetPalette(32, 32, scheme.bytes + 33);
}

namespace {

int Brightness(const uint8_t* rgb) { return (rgb[0] + rgb[1] + rgb[2]) / 3; }

}  // namespace

bool ColourSchemeIsReadable(const ColourScheme& scheme) {
    // What most text is drawn on, or in: black, white, and the shade of the
    // grey ramp that the buttons' face takes.
    constexpr int kLeastContrast = 48;
    constexpr int kFaceShade = 4;
    uint8_t grey[24];
    ComputeRamp(scheme.bytes + 24, grey);
    const int black = Brightness(scheme.bytes);
    const int white = Brightness(scheme.bytes + 21);
    const int face = Brightness(grey + 3 * kFaceShade);
    return std::abs(white - black) >= kLeastContrast && std::abs(face - black) >= kLeastContrast;
}

void PresetPointerColours() {
    if (!ScreenDC) return;
    uint8_t block[64 * 3];
    std::memset(block, 0, sizeof block);
    ScreenDC->SetPalette(64, 127, block);
    std::memset(block, 255, sizeof block);
    ScreenDC->SetPalette(128, 191, block);
}

}  // namespace gui
