/*
 * Builds the status-line words for a command byte and its parameter: the effect's name from
 * EffectName, then the parameter read whole, as two 4-bit digits x (high) and y (low), or through
 * the extended sub-table. On commands that reuse their previous value, parameter 0 reads "(last)".
 */
#include "editors/command_description.h"

#include <cstdio>

#include "player/effect_names.h"

namespace {

// The 64-byte buffer cuts longer results; b is ignored by one-value formats.
std::string Format(const char* format, int a, int b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Volume slides: x slides up, otherwise y slides down; x wins.
std::string Slide(const char* name, int x, int y) {
    if (x == 0 && y == 0) return std::string(name) + " (last)";
    return std::string(name) + (x != 0 ? Format(" up %d", x) : Format(" down %d", y));
}

// The high digit picks the sub-command and the low digit is its value: 0x53 shows y - 8, so -5,
// and 0x61 reads ", 1 more times".
std::string Extended(uint8_t parameter) {
    const int x = parameter >> 4, y = parameter & 15;
    const std::string name = EffectName(14, parameter).text;
    switch (x) {
    case 1: case 2: case 10: case 11: return y == 0 ? name + " (last)" : name + Format(" %d", y);
    case 3: return name + (y != 0 ? " on" : " off");
    case 4: case 7: {
        static const char* const waves[] = {" sine", " ramp down", " square"};
        // Wave numbers 3 and up leave the waveform as it was.
        return name + (y < 3 ? waves[y] : " (unchanged)");
    }
    case 5: return name + Format(" %d", y - 8);
    case 6: return y == 0 ? name : name + Format(", %d more times", y);
    case 8: return name + Format(" %d", y);
    case 9: return name + Format(" every %d ticks", y);
    case 12: case 13: return name + Format(" at tick %d", y);
    case 14: return name + Format(" %d rows", y);
    default: return "No effect";
    }
}

}  // namespace

std::string DescribeCommand(uint8_t command, uint8_t parameter) {
    const int x = parameter >> 4, y = parameter & 15;
    const std::string name = EffectName(command, parameter).text;
    switch (command) {
    // A non-zero parameter shows both digits, 0x37 giving "+3 +7"; command and parameter both 0 is
    // an empty column.
    case 0: return parameter == 0 ? std::string() : name + Format(" +%d +%d", x, y);
    // These commands read parameter 0 as the previous value, checked before their own formats
    // below.
    case 1: case 2: case 9: case 17: case 25: case 27: case 29:
        if (parameter == 0) return name + " (last)";
        break;
    default: break;
    }
    switch (command) {
    case 1: case 2: return name + Format(" %d", parameter);
    case 3: return parameter == 0 ? name + " (last speed)" : name + Format(" speed %d", parameter);
    case 4: case 30: return name + Format(" speed %d depth %d", x, y);
    case 5: case 6: return Slide(name.c_str(), x, y);
    case 10:
        // Named by what it does: x wins when both digits are set.
        if (parameter == 0) return "Vol up (last)";
        return x != 0 ? Format("Vol up %d", x) : Format("Vol down %d", y);
    case 36: case 39:
        // The scaled-module slides take 0xF and a nibble as a fine step.
        if (y == 15 && x != 0) return name + Format(" fine up %d", x);
        // 0x4F gives fine up 4 and 0xF3 fine down 3; 0xFF reads fine up 15 because the first test
        // wins.
        if (x == 15 && y != 0) return name + Format(" fine down %d", y);
        return Slide(name.c_str(), x, y);
    case 7: return name + Format(" speed %d depth %d", x, y);
    case 8: return parameter == 0xA4 ? name + " surround" : name + Format(" %d", parameter);
    // Shown as the offset it sets: 0x10 gives 4096.
    case 9: return name + Format(" %d", parameter * 256);
    case 11: return name + Format(" to %d", parameter);
    // Values above 64 are shown as 64.
    case 12: case 16: case 23: return name + Format(" %d", parameter > 64 ? 64 : parameter);
    // The two hex digits read as decimal tens and units: 0x25 gives row 25.
    case 13: return name + Format(" to row %d", 10 * x + y);
    case 14: return Extended(parameter);
    case 15: return parameter == 0 ? "No effect" : name + Format(" %d", parameter);
    // Unlike Slide, a non-zero y wins here: 0x32 reads down 2.
    case 17: case 25: return name + (y == 0 ? Format(" up %d", x) : Format(" down %d", y));
    case 20: return name;
    case 21: return name + Format(" tick %d", parameter);
    case 22: return name + Format(" %d", parameter);
    case 27: return name + Format(" every %d ticks, volume mode %d", y, x);
    case 28:
        if (x == 10) return name + Format(" %d", y);
        if (x == 12 && (y & 1) != 0) return "Quit program";
        return "No effect";
    case 29: return name + Format(" on %d off %d", x, y);
    case 31: return name + Format(" %d", parameter);
    case 33:
        if (x == 1 || x == 2) return name + (x == 1 ? " up" : " down") + (y == 0 ? std::string(" (last)") : Format(" %d", y));
        return "No effect";
    case 37: case 38:
        if (parameter == 0) return name + " (last)";
        if (x == 15) return name + Format(" fine %d", y);
        if (x == 14) return name + Format(" extra fine %d", y);
        return name + Format(" %d", parameter);
    case 40: return parameter == 0 ? "No effect" : name + Format(" %d", parameter);
    default: return "No effect";
    }
}
