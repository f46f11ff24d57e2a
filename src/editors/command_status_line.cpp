/*
 * Turns pattern-editor keys into command numbers and builds the status-line texts about the
 * command under the cursor, which CommandStatusLine draws cut to whole characters. Digits give
 * commands 0..9 and letters 10..35, while five scan codes give the scaled-module commands 36..40.
 * Each of these shares a letter with one lettered command, and SharedLetterHint names the other
 * command of such a pair.
 */
#include "editors/command_status_line.h"

#include <cstdio>

#include "editors/command_description.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/widget_art.h"
#include "player/effect_names.h"

namespace {

constexpr uint8_t kFace = 12, kTextColour = 0;
constexpr int kCharacterWidth = 8;
constexpr uint16_t kShiftCode = 512;
constexpr int kFirstLetterCommand = 10;  // A; Z is 35

// The scaled-module commands and the letters they share, with the scan
// code of each letter's key (Alt+letter comes without a character).
struct ScaledCommand {
    uint8_t command;
    char letter;
    uint8_t scan;
};
// Each scaled command shares its letter with a lettered command: D, F, E, K and A also give 13,
// 15, 14, 20 and 10.
constexpr ScaledCommand kScaledCommands[] = {
    {36, 'D', 0x20}, {37, 'F', 0x21}, {38, 'E', 0x12}, {39, 'K', 0x25}, {40, 'A', 0x1E},
};

}  // namespace

int CommandOfKey(uint16_t code) {
    // Dropping the Shift bit makes both cases equal; codes from 256 up are 256 plus a scan code,
    // and only the five listed scans map, 256 + 0x20 giving 36.
    const uint16_t base = code & ~kShiftCode;
    if (base >= 256) {
        for (const ScaledCommand& scaled : kScaledCommands)
            if (base == 256 + scaled.scan) return scaled.command;
        return -1;
    }
    if (base >= '0' && base <= '9') return base - '0';
    // 'd' gives 10 + 3 = 13.
    if (base >= 'a' && base <= 'z') return kFirstLetterCommand + (base - 'a');
    if (base >= 'A' && base <= 'Z') return kFirstLetterCommand + (base - 'A');
    return -1;
}

std::string SharedLetterHint(uint8_t command, uint8_t parameter) {
    for (const ScaledCommand& scaled : kScaledCommands) {
        const uint8_t upper = static_cast<uint8_t>(kFirstLetterCommand + (scaled.letter - 'A'));
        const bool isScaled = command == scaled.command;
        if (!isScaled && command != upper) continue;
        // The first matching pair wins: command 36 takes 13 as the other command and describes it
        // with the same parameter.
        const uint8_t other = isScaled ? upper : scaled.command;
        const std::string name = DescribeCommand(other, parameter);
        const std::string letter(1, scaled.letter);
        return isScaled ? "   " + letter + " without Alt gives " + letter + ": " + name
                        : "   Alt+" + letter + " gives " + static_cast<char>(EffectCharacter(other)) + ": " + name;
    }
    return {};
}

std::string CommandStatusText(const PatternEvent& event, int cursorField) {
    // Fields 0..5 belong to the left column, every higher field to the right.
    const bool left = cursorField <= 5;
    const uint8_t command = left ? event.leftCommand : event.rightCommand;
    const uint8_t parameter = left ? event.leftParameter : event.rightParameter;
    if (command == 0 && parameter == 0) return left ? "Left" : "Right";
    const char* column = left ? "Left " : "Right";
    char code[8];
    // One effect character and two hex digits, such as "A04"; eight bytes hold it with its
    // terminator.
    std::snprintf(code, sizeof code, "%c%02X", EffectCharacter(command), parameter);
    return std::string(column) + "  " + code + "  " + DescribeCommand(command, parameter);
}

void CommandStatusLine::Paint(gui::Point origin, gui::Rect) {
    const int width = gui::RectWidth(rect), height = gui::RectHeight(rect);
    gui::DrawContext dc = gui::ContextAt(origin, kFace, kTextColour);
    gui::FillRect(dc, gui::LocalRect(width, height));
    // Whole characters only, so nothing is drawn past the zone's right edge.
    const size_t fits = static_cast<size_t>(width / kCharacterWidth);
    const std::string shown = text.substr(0, fits);
    dc.textFlags = gui::TextOpaque;
    gui::DrawText(dc, 0, 0, gui::Font8x14, shown.c_str());
}

void CommandStatusLine::Show(const std::string& newText) {
    if (newText == text) return;
    text = newText;
    // Draws at once at gui::drawingOrigin plus the zone's offset, so the holder must have set that
    // origin; equal text skips the redraw.
    Paint(gui::drawingOrigin + rect.TopLeft(), gui::LocalRect(gui::RectWidth(rect), gui::RectHeight(rect)));
}
