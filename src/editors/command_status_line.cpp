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

}  // namespace

std::string CommandStatusText(const PatternEvent& event, int cursorField) {
    const bool left = cursorField <= 5;
    const uint8_t command = left ? event.leftCommand : event.rightCommand;
    const uint8_t parameter = left ? event.leftParameter : event.rightParameter;
    if (command == 0 && parameter == 0) return left ? "Left" : "Right";
    const char* column = left ? "Left " : "Right";
    char code[8];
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
    Paint(gui::drawingOrigin + rect.TopLeft(), gui::LocalRect(gui::RectWidth(rect), gui::RectHeight(rect)));
}
