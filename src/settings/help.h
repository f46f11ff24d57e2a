// The help viewer: the manual, a plain text file beside the program, in a
// window that can be made taller, in English or French, opened at the
// section of the window the user is working in.
//
// Help files are "QZ_ENG.TXT" (helpLanguage 0) and "QZ_FR.TXT" (33) in the
// screen font's code page; lines end with LF, CR bytes are ignored. Each
// line is shown as it is, one character per 8-pixel cell, cut at the text
// area's 75 columns. The sections the viewer knows start with a line that
// holds only their heading ("2.3", "2.4", ...; see kHelpTopics).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/real_window.h"

namespace gui {
class VerticalLift;
class SwitchButton;
}  // namespace gui

constexpr int kHelpLayoutNumber = 13;
constexpr uint16_t kHelpEnglish = 0;
constexpr uint16_t kHelpFrench = 33;
// A larger file is not taken for a help text.
constexpr int64_t kLargestHelpFile = 4 * 1024 * 1024;
constexpr int kHelpLineHeight = 14;
constexpr int kHelpTextWidth = 600;  // 75 columns of 8 pixels
constexpr int kHelpColumns = kHelpTextWidth / 8;

// Where a section of the manual belongs: the window with this layout
// number opens the viewer at the line that reads exactly `heading`.
struct HelpTopic {
    const char* heading;
    int topic;
    int line;  // of the loaded text; 0 while not found
};
constexpr int kHelpTopicCount = 10;
extern HelpTopic helpTopics[kHelpTopicCount];

// The file name of a language ("" for a language without a file).
const char* HelpFileName(uint16_t language);
// The path of the current language's help file: the first that exists of
// beside the program, in its data directory and in ../share/vexo relative
// to it (the installed layout). A directory set with SetHelpDirectory
// replaces the search ("" restores it).
std::string HelpFilePath();
void SetHelpDirectory(const std::string& directory);

// The bytes of a help file; false when it cannot be read whole or is larger
// than kLargestHelpFile.
bool ReadHelpFile(const std::string& path, std::vector<char>& bytes);

// The help file of the current language can be read.
bool HelpFileExists();
// 1 + the line of the topic's heading in the loaded text, or 1 when the
// topic has no heading or it was not found.
int TopicLine(int topic);
// Opens the viewer at the topic's section, or raises it there; closes it
// when it is already the top window (its own topic). Without a help file
// it says so and opens nothing.
void ShowHelp(int topic);
// What the "Help" entry of the main menu does before it acts like every
// window entry: true when it sent the request through ShowHelp with the
// layout number of the window on top (which comes back to the entry).
bool HelpEntryRequest(int entryNumber);

class Help : public gui::SavedRealWindow {
public:
    explicit Help(gui::Rect rect, gui::Rect* savedRect = nullptr);
    ~Help() override;

    void AdjustSize(int& width, int& height) override;
    void Moved(gui::Rect newRect) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    bool OnWheel(gui::Point client, int notches, uint8_t modifiers) override;
    // Up and Down scroll a line, Page up and Page down a page, Home and
    // End (also with Ctrl) go to the start and the end.
    bool Key(uint32_t key) override;

    // Reads the help file of the current language into the line table and
    // finds the headings; without a file the text stays empty.
    void LoadHelpText();
    // Switches the language when its file exists; otherwise says so and
    // keeps the old one.
    void SetLanguage(uint16_t language);
    // Scrolls so that `line` is the first line shown, as far as it goes.
    void ShowLine(int line);
    // Draws the visible lines at the client area's (0, 18).
    void DrawText();

    int LineCount() const { return static_cast<int>(lines_.size()); }
    const char* Line(int index) const { return text_.data() + lines_[static_cast<size_t>(index)]; }

    gui::VerticalLift* lift = nullptr;  // its value is firstLine
    gui::EventZone* upButton = nullptr;
    gui::EventZone* downButton = nullptr;
    int firstLine = 0;
    int visibleLines = 0;
    gui::SwitchButton* frenchButton = nullptr;  // "Français"
    gui::SwitchButton* englishButton = nullptr;

private:
    void Layout(gui::Rect newRect);
    void Relink();

    std::vector<char> text_;         // the file, each line ended by a NUL
    std::vector<uint32_t> lines_;    // where each line starts in text_
};

// The open viewer (null while closed).
extern Help* helpWindow;
