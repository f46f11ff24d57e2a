/*
 * Shows the help text file in a window that scrolls by lines and opens at the section for the
 * window the user was in. helpTopics ties layout numbers to headings. LoadHelpText reads the file
 * for the configured language, ends each of its lines with a NUL in place, and records the line of
 * each heading, looking for the headings in table order. ShowHelp and HelpEntryRequest open the
 * window through its window entry with currentTopic set, and the constructor scrolls to that
 * topic. The lift holds firstLine; lift changes, keys, the wheel and language switches all lead to
 * DrawText, which draws the visible lines into a bitmap and puts it on the screen.
 */
#include "settings/help.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "gui/config_record.h"
#include "gui/dialog_box.h"
#include "gui/display_context.h"
#include "gui/font.h"
#include "gui/frame.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/lift.h"
#include "gui/lift_button.h"
#include "gui/menu_control.h"
#include "gui/pointer.h"
#include "gui/switch_button.h"
#include "platform/dos_file.h"
#include "platform/program_path.h"

using gui::Point;
using gui::Rect;

// Each entry holds a heading, the layout number of a window, and the line LoadHelpText finds the
// heading on. The search only moves forward, so the headings must appear in the file in this
// table's order.
HelpTopic helpTopics[kHelpTopicCount] = {
    {"2.3", 1, 0},   // control bar
    {"2.4", 8, 0},   // pattern editor
    {"2.6", 4, 0},   // instrument list
    {"2.7", 12, 0},  // instrument editor
    {"2.8", 14, 0},  // sample editor
    {"2.9", 10, 0},  // instrument library
    {"2.10", 9, 0},  // order list
    {"2.11", 7, 0},  // module variables
    {"2.12", 5, 0},  // channels
    {"2.13", 2, 0},  // scopes
};

// Set by the constructor and cleared by the destructor, so ShowHelp can scroll a window that is
// already open.
Help* helpWindow = nullptr;

namespace {

constexpr int kTextTop = 18;         // client y of the first text line
constexpr int kFrameHeight = 48;     // outer height without the text lines
constexpr int kMinimumLines = 4;
constexpr uint8_t kTextColour = 7;
constexpr uint8_t kCedilla = 135;    // 'ç' in the screen font

// -1 matches no topic, so TopicLine gives the file's start.
int currentTopic = -1;
// Set while ShowHelp runs the window entry. If HelpEntryRequest is reached during that, it clears
// the flag and returns false once instead of starting ShowHelp again.
bool openingForTopic = false;
std::string helpDirectory;  // set by tests; empty: beside the program

void HelpFileNotFound() { gui::MessageBox("Error", "Help file not found.", "OK"); }

// The lift of the text: every change of the first line redraws the text.
class HelpTextLift : public gui::VerticalLift {
public:
    // The lift writes straight into owner->firstLine; Relink gives it its real range once the
    // window is laid out.
    HelpTextLift(Rect rect, Help* owner) : gui::VerticalLift(rect, &owner->firstLine, 0, 1, 1), owner(owner) {}
    void Changed() override { owner->DrawText(); }
    Help* owner;
};

// "Français" and "English": pressing the one that is off switches the
// language; the buttons' states are set by the switch, never by a press.
class LanguageButton : public gui::TextSwitchButton {
public:
    LanguageButton(Rect rect, std::string label, Help* owner, uint16_t language)
        : gui::TextSwitchButton(rect, std::move(label), config.helpLanguage == language),
          owner(owner),
          language(language) {}
    // Always refuses, so a button changes state only through SetOn in SetLanguage. Pressing the
    // button that is already on does nothing.
    bool CanSwitch(bool newState) override {
        if (newState) owner->SetLanguage(language);
        return false;
    }
    Help* owner;
    uint16_t language;
};

}  // namespace

const char* HelpFileName(uint16_t language) {
    switch (language) {
    case kHelpEnglish: return "QZ_ENG.TXT";
    case kHelpFrench: return "QZ_FR.TXT";
    // An unknown language has no file name, so HelpFilePath is "" and the file counts as not
    // found.
    default: return "";
    }
}

void SetHelpDirectory(const std::string& directory) { helpDirectory = directory; }

// Looks first in the directory set for tests, then beside the program, then where FindDataFile
// finds the file. Failing all three it returns the path beside the program, which then fails to
// read.
std::string HelpFilePath() {
    const std::string name = HelpFileName(config.helpLanguage);
    if (name.empty()) return "";
    if (!helpDirectory.empty()) return helpDirectory + "/" + name;
    const std::string beside = platform::GetProgramDirectory() + "/" + name;
    if (platform::DosFileExists(beside.c_str())) return beside;
    const std::string data = platform::FindDataFile(name);
    return data.empty() ? beside : data;
}

bool ReadHelpFile(const std::string& path, std::vector<char>& bytes) {
    bytes.clear();
    if (path.empty()) return false;
    platform::ScopedDosFile file(path.c_str());
    if (!file.IsOpen()) return false;
    const int64_t length = platform::DosFileLength(file.File());
    // Refuses negative lengths and files larger than kLargestHelpFile; a short read leaves the
    // bytes empty.
    if (length < 0 || length > kLargestHelpFile) return false;
    bytes.resize(static_cast<size_t>(length));
    if (platform::DosRead(file.File(), bytes.data(), bytes.size()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

// The whole file is read, so the file must be readable and within the size limit to count as
// existing.
bool HelpFileExists() {
    std::vector<char> bytes;
    return ReadHelpFile(HelpFilePath(), bytes);
}

int TopicLine(int topic) {
    for (const HelpTopic& entry : helpTopics)
        if (entry.topic == topic) return entry.line + 1;
    return 1;
}

void ShowHelp(int topic) {
    if (!HelpFileExists()) {
        HelpFileNotFound();
        return;
    }
    openingForTopic = true;
    currentTopic = topic;
    WindowEntry* entry = windowEntries[kHelpLayoutNumber];
    if (!entry) {
        openingForTopic = false;
        return;
    }
    // A new window takes the topic in its constructor; one that was already open is scrolled once
    // the entry has run.
    const bool wasOpen = helpWindow != nullptr;
    entry->Execute();
    openingForTopic = false;
    if (wasOpen && helpWindow) helpWindow->ShowLine(TopicLine(topic) - 1);
}

bool HelpEntryRequest(int) {
    if (openingForTopic) {
        openingForTopic = false;
        return false;
    }
    const gui::Window* top = entryWindowManager ? entryWindowManager->top : nullptr;
    // The topic is the layout number of the top window of the entry window manager, or -1 when
    // there is none.
    ShowHelp(top ? static_cast<int>(top->layoutNumber) : -1);
    return true;
}

// The window ------------------------------------------------------------------

Help::Help(Rect rect, Rect* savedRect)
    : gui::SavedRealWindow(rect, "Help", savedRect, gui::StyleCloseButton | gui::StyleResizeVertical) {
    layoutNumber = kHelpLayoutNumber;
    minHeight = kFrameHeight + kHelpLineHeight * kMinimumLines;
    helpWindow = this;
    // The lift and its buttons start with empty rectangles; Layout places them.
    lift = new HelpTextLift(Rect(0, 0, 0, 0), this);
    Add(lift);
    upButton = new gui::LiftUpButton(Rect(0, 0, 0, 0), lift);
    Add(upButton);
    downButton = new gui::LiftDownButton(Rect(0, 0, 0, 0), lift);
    Add(downButton);
    frenchButton = new LanguageButton(Rect(474, 0, 545, 17), std::string("Fran") + static_cast<char>(kCedilla) + "ais",
                                      this, kHelpFrench);
    Add(frenchButton);
    englishButton = new LanguageButton(Rect(546, 0, 617, 17), "English", this, kHelpEnglish);
    Add(englishButton);
    Add(new gui::Rectangle3D(Rect(0, 0, 473, 17), false));
    // The text must be loaded before TopicLine is used, since loading fills in the heading lines.
    LoadHelpText();
    firstLine = TopicLine(currentTopic) - 1;
    Layout(rect);
}

Help::~Help() {
    // Clears the global only while it still points at this window.
    if (helpWindow == this) helpWindow = nullptr;
}

void Help::LoadHelpText() {
    text_.clear();
    lines_.clear();
    // Every heading's line goes back to 0 first, so headings missing from a new language's file
    // show the top.
    for (HelpTopic& entry : helpTopics) entry.line = 0;
    if (!ReadHelpFile(HelpFilePath(), text_)) return;
    // A last line without LF is a line too: every line ends with a NUL.
    if (!text_.empty() && text_.back() != '\n') text_.push_back('\n');
    int nextTopic = 0;
    // An empty file gives no lines at all.
    bool lineStarts = !text_.empty();
    for (size_t i = 0; i < text_.size(); ++i) {
        if (lineStarts) {
            lineStarts = false;
            lines_.push_back(static_cast<uint32_t>(i));
        }
        // A CR becomes a NUL, so "2.3\r\n" still compares equal to the heading "2.3".
        if (text_[i] == '\r') text_[i] = 0;
        if (text_[i] != '\n') continue;
        text_[i] = 0;
        // A new line starts only when more bytes follow, so the final LF does not add an empty
        // line.
        lineStarts = i + 1 < text_.size();
        // The line just ended may be the next heading of the table; line 0
        // never is one.
        const size_t line = lines_.size() - 1;
        // The whole line must equal the heading exactly; only the next heading in the table is
        // tried.
        if (line > 0 && nextTopic < kHelpTopicCount &&
            std::strcmp(text_.data() + lines_[line], helpTopics[nextTopic].heading) == 0)
            helpTopics[nextTopic++].line = static_cast<int>(line);
    }
}

void Help::AdjustSize(int& width, int& height) {
    // Snaps the height to whole text lines: the frame height plus a whole number of line heights,
    // and never fewer than kMinimumLines lines.
    height = kFrameHeight + kHelpLineHeight * std::max((height - kFrameHeight) / kHelpLineHeight, kMinimumLines);
}

void Help::Layout(Rect newRect) {
    const int w = newRect.x2 - newRect.x1;
    const int h = newRect.y2 - newRect.y1;
    // The lift and its two buttons form a column along the right edge; the lift ends just above
    // the up button.
    lift->rect = Rect(w - 29, kTextTop, w - 12, h - 66);
    upButton->rect = Rect(w - 29, h - 65, w - 12, h - 48);
    downButton->rect = Rect(w - 29, h - 47, w - 12, h - 30);
    visibleLines = std::max(0, (h - 47) / kHelpLineHeight);
    const int highestFirst = std::max(0, LineCount() - visibleLines);
    // firstLine is clamped so that, after a resize, the last page still fills the window.
    if (firstLine > highestFirst) firstLine = highestFirst;
    if (firstLine < 0) firstLine = 0;
    Relink();
}

void Help::Relink() {
    lift->minimum = 0;
    // The highest first line puts the text's last line at the bottom. A page is a screenful, and
    // at least 1.
    lift->maximum = std::max(0, LineCount() - visibleLines);
    lift->page = std::max(1, visibleLines);
    lift->step = 1;
}

void Help::Moved(Rect newRect) { Layout(newRect); }

// Three lines a notch, through the lift, which redraws the text.
bool Help::OnWheel(Point, int notches, uint8_t) {
    gui::StepValue(*lift, 3 * notches);
    return true;
}

void Help::Paint(Point at, Rect localRect) {
    // A saved height may have been set without Moved.
    Layout(rect);
    gui::RealWindow::Paint(at, localRect);
    DrawText();
}

bool Help::Key(uint32_t key) {
    struct Scroll {
        uint32_t key;
        int lines;  // kPage: a page; kWhole: to the start or the end
    };
    constexpr int kPage = 1 << 20, kWhole = 1 << 30;
    static const Scroll kScrolls[] = {
        {gui::ExtendedKey(72), -1},     {gui::ExtendedKey(80), 1},      // Up, Down
        {gui::ExtendedKey(73), -kPage}, {gui::ExtendedKey(81), kPage},  // Page up, Page down
        {gui::ExtendedKey(71), -kWhole}, {gui::ExtendedKey(79), kWhole},    // Home, End
        {gui::ExtendedKey(0x77), -kWhole}, {gui::ExtendedKey(0x75), kWhole},  // Ctrl+Home, Ctrl+End
    };
    for (const Scroll& scroll : kScrolls) {
        if (scroll.key != key) continue;
        int lines = scroll.lines;
        if (lines == kPage || lines == -kPage) lines = (lines > 0 ? 1 : -1) * std::max(1, visibleLines);
        int target = lines == kWhole ? lift->maximum : lines == -kWhole ? 0 : firstLine + lines;
        ShowLine(target);
        return true;
    }
    // Keys not in the table go to the window's own handling.
    return gui::SavedRealWindow::Key(key);
}

void Help::ShowLine(int line) {
    const Point saved = gui::drawingOrigin;
    gui::drawingOrigin = ClientOrigin();
    // Clamped to the lift's range. drawingOrigin is set so the lift repaints in its own place.
    lift->SetValue(std::clamp(line, 0, lift->maximum));
    gui::drawingOrigin = saved;
    // Drawn even when the value did not change.
    DrawText();
}

void Help::DrawText() {
    // Nothing is drawn before the text is loaded, while no line fits, or when there is no screen
    // context.
    if (text_.empty() || visibleLines <= 0 || !gui::ScreenDC) return;
    std::unique_ptr<gui::Bitmap256> image(gui::Bitmap256::Create(kHelpTextWidth, visibleLines * kHelpLineHeight));
    if (!image) return;
    // The bitmap is cleared to colour 0, so rows past the end of the text come out blank.
    std::fill(image->Pixels(), image->Pixels() + image->bytesPerLine * image->Height(), 0);
    const int last = std::min(firstLine + visibleLines, LineCount());
    for (int line = std::max(0, firstLine); line < last; ++line) {
        const char* text = Line(line);
        const int y = (line - firstLine) * kHelpLineHeight;
        // Long lines end at the text area, before the lift.
        for (int column = 0; column < kHelpColumns && text[column]; ++column)
            image->DrawGlyphTransparent(column * 8, y, gui::Font8x14, static_cast<uint8_t>(text[column]), kTextColour);
    }
    const Point at = ClientOrigin() + Point{0, kTextTop};
    // The pointer is kept off the text's rectangle while the image is put on the screen.
    gui::PointerSuspension pointer(Rect(at.x, at.y, at.x + kHelpTextWidth - 1, at.y + image->Height() - 1));
    gui::ScreenDC->PutImage(at, *image);
}

void Help::SetLanguage(uint16_t language) {
    const uint16_t old = config.helpLanguage;
    // The new language is tried first and the old one is restored when its file cannot be read, so
    // the buttons and the text stay as they were.
    config.helpLanguage = language;
    if (!HelpFileExists()) {
        HelpFileNotFound();
        config.helpLanguage = old;
        return;
    }
    const Point saved = gui::drawingOrigin;
    gui::drawingOrigin = ClientOrigin();
    frenchButton->SetOn(language == kHelpFrench);
    englishButton->SetOn(language == kHelpEnglish);
    LoadHelpText();
    // firstLine is reset before Relink so the lift's new maximum can be computed; the topic line
    // is then clamped to that maximum.
    firstLine = 0;
    Relink();
    firstLine = std::clamp(TopicLine(currentTopic) - 1, 0, lift->maximum);
    lift->RepaintAll();
    gui::drawingOrigin = saved;
    DrawText();
}
