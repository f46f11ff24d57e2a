// The help viewer on a 640x480 memory screen under the tracker's own window
// manager, with help files written to a temporary directory.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_manager.h"
#include "app/window_registry.h"
#include "gui/config_record.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/lift.h"
#include "gui/real_window.h"
#include "gui/switch_button.h"
#include "gui/window_fixture.h"
#include "gui/window_layout.h"
#include "player/effect_names.h"
#include "settings/help.h"

namespace {

// Scan code 0x3B with the extended marker is the key the viewer treats as F1.
constexpr uint32_t kF1 = gui::ExtendedKey(0x3B);

// A window that stands for one of the tracker's windows by its layout
// number.
class StandIn : public gui::RealWindow {
public:
    StandIn(int number) : gui::RealWindow({20, 40, 300, 200}, "Stand-in") { layoutNumber = static_cast<uint32_t>(number); }
};

// Every heading of the viewer, in order, ten lines apart from line 10.
std::vector<std::pair<int, std::string>> AllHeadings() {
    std::vector<std::pair<int, std::string>> headings;
    for (int i = 0; i < kHelpTopicCount; ++i) headings.push_back({10 + 10 * i, helpTopics[i].heading});
    return headings;
}

// A manual of `count` numbered lines with headings at the given lines.
std::string Manual(int count, const std::vector<std::pair<int, std::string>>& headings) {
    std::string text;
    // Each line reads "line N" unless a heading sits at that index, in which case the heading
    // replaces it. Every line, the last included, ends with a line feed.
    for (int line = 0; line < count; ++line) {
        std::string content = "line " + std::to_string(line);
        for (const auto& [at, heading] : headings)
            if (at == line) content = heading;
        text += content + "\n";
    }
    return text;
}

class HelpViewer : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        gui::SetColourScheme(gui::kDefaultColourScheme);
        config = DefaultConfigRecord();
        // kNoSavedPlace in every corner means no saved place, so the viewer opens wherever it
        // places itself by default.
        config.helpRect = {kNoSavedPlace, kNoSavedPlace, kNoSavedPlace, kNoSavedPlace};
        ResetKeyMap();
        char pattern[] = "/tmp/vexo-help-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
        SetHelpDirectory(directory_);
        // The windows are registered before MainManager is built. The window manager present
        // before then is kept so that TearDown can restore it.
        RegisterTrackerWindows();
        desktop_ = gui::windowManager;
        main_ = new MainManager;
        gui::SetPointerPosition({320, 240});
    }
    void TearDown() override {
        delete main_;
        gui::windowManager = desktop_;
        SetHelpDirectory("");
        // Each name is both unlinked and removed as a directory, because a test may have left
        // either a file or a directory under it.
        for (const char* name : {"QZ_ENG.TXT", "QZ_FR.TXT"}) {
            const std::string path = directory_ + "/" + name;
            ::unlink(path.c_str());
            ::rmdir(path.c_str());
        }
        ::rmdir(directory_.c_str());
        config = DefaultConfigRecord();
        WindowScreen::TearDown();
    }

    void Write(const char* name, const std::string& bytes) {
        // Binary mode writes the bytes unchanged, so CR and NUL cases reach the viewer as given.
        FILE* file = std::fopen((directory_ + "/" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // The next message box has its title recorded, then is abandoned.
    void RecordNextBox() {
        // The scripted step only records the top window's title ("?" if it is not a RealWindow)
        // and does not answer it.
        Then([this] {
            auto* box = dynamic_cast<gui::RealWindow*>(gui::windowManager->top);
            boxes_.push_back(box ? box->title : "?");
        });
    }
    // What the main loop does once, for the tracker's manager.
    void PumpMain() {
        gui::MouseEvent event;
        // Drains the mouse queue before the keys and sends both to the tracker's manager, so that
        // clicks made with Click reach the viewer.
        while (gui::MouseEventAvailable()) {
            gui::GetMouseEvent(event);
            main_->Mouse(event.Position(), event.ButtonsAndEvents());
        }
        while (gui::KeyAvailable()) main_->Key(gui::GetKey());
    }
    StandIn* OpenStandIn(int number) {
        auto* window = new StandIn(number);
        main_->Open(window);
        return window;
    }
    std::string FirstShownLine() const {
        // An empty text leaves firstLine at or past LineCount; that case, like having no viewer,
        // gives "".
        if (!helpWindow || helpWindow->firstLine >= helpWindow->LineCount()) return "";
        return helpWindow->Line(helpWindow->firstLine);
    }
    // Client pixel of the viewer on the screen.
    uint8_t ClientPixel(int x, int y) const {
        // The coordinates are relative to the viewer's client area.
        const gui::Point at = helpWindow->ClientOrigin();
        return At(at.x + x, at.y + y);
    }

    std::string directory_;
    gui::WindowManager* desktop_ = nullptr;
    MainManager* main_ = nullptr;
    std::vector<std::string> boxes_;
};

TEST_F(HelpViewer, F1OpensAtTheSectionOfTheTopWindowAndClosesTheViewerOnTop) {
    Write("QZ_ENG.TXT", Manual(200, AllHeadings()));
    struct Case {
        int window;
        std::string expectedFirst;
    };
    const Case cases[] = {
        {8, "2.4"},      // pattern editor
        {1, "2.3"},      // control bar
        {4, "2.6"},      // instrument list
        {12, "2.7"},     // instrument editor
        {14, "2.8"},     // sample editor
        {10, "2.9"},     // instrument library
        {9, "2.10"},     // order list
        {7, "2.11"},     // module variables
        {5, "2.12"},     // channels
        {2, "2.13"},     // scopes
        {3, "line 0"},   // a window without a section
    };
    for (const Case& c : cases) {
        StandIn* window = OpenStandIn(c.window);
        main_->Key(kF1);
        ASSERT_NE(helpWindow, nullptr) << c.window;
        EXPECT_EQ(main_->top, helpWindow) << c.window;
        EXPECT_EQ(FirstShownLine(), c.expectedFirst) << c.window;
        EXPECT_TRUE(windowEntries[kHelpLayoutNumber]->flags & gui::MenuItemTicked);
        // F1 on the viewer closes it.
        main_->Key(kF1);
        EXPECT_EQ(helpWindow, nullptr) << c.window;
        EXPECT_FALSE(windowEntries[kHelpLayoutNumber]->flags & gui::MenuItemTicked);
        EXPECT_EQ(main_->top, window);
        main_->CloseTop();
    }
    // No error box appeared in any case.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(HelpViewer, HelpMenuEntryActsLikeF1) {
    Write("QZ_ENG.TXT", Manual(200, AllHeadings()));
    ASSERT_NE(windowEntries[kHelpLayoutNumber], nullptr);
    // The help entry is enabled, because a readable help file exists.
    EXPECT_FALSE(windowEntries[kHelpLayoutNumber]->flags & gui::MenuItemDisabled);
    OpenStandIn(5);  // channels
    // Executing the entry opens the viewer like F1, and a second Execute closes it.
    windowEntries[kHelpLayoutNumber]->Execute();
    ASSERT_NE(helpWindow, nullptr);
    EXPECT_EQ(FirstShownLine(), "2.12");
    windowEntries[kHelpLayoutNumber]->Execute();
    EXPECT_EQ(helpWindow, nullptr);
}

TEST_F(HelpViewer, F1OnACoveredViewerRaisesItAtTheNewSection) {
    Write("QZ_ENG.TXT", Manual(200, AllHeadings()));
    OpenStandIn(8);
    main_->Key(kF1);
    ASSERT_NE(helpWindow, nullptr);
    Help* viewer = helpWindow;
    OpenStandIn(2);  // scopes, over the viewer
    main_->Key(kF1);
    EXPECT_EQ(helpWindow, viewer);
    EXPECT_EQ(main_->top, viewer);
    EXPECT_EQ(FirstShownLine(), "2.13");
    EXPECT_EQ(viewer->lift->GetValue(), 100);
}

// The arrows scroll a line, Page up and Page down a page, Home and End
// (also with Ctrl) go to the ends; every scroll stops at the ends.
TEST_F(HelpViewer, KeysScrollTheText) {
    Write("QZ_ENG.TXT", Manual(200, {}));
    OpenStandIn(3);  // a window without a section: the first line
    main_->Key(kF1);
    ASSERT_NE(helpWindow, nullptr);
    const int page = helpWindow->visibleLines;
    ASSERT_GT(page, 1);
    // The highest first line that still fills the page. For example, with 18 visible lines it is
    // 182.
    const int last = 200 - page;
    using gui::ExtendedKey;
    struct Case {
        const char* name;
        uint32_t key;
        int expectedFirst;
    };
    const Case cases[] = {
        {"Up at the top stays", ExtendedKey(72), 0},
        {"Down", ExtendedKey(80), 1},
        {"Down again", ExtendedKey(80), 2},
        {"Page down", ExtendedKey(81), 2 + page},
        {"Up", ExtendedKey(72), 1 + page},
        {"Page up", ExtendedKey(73), 1},
        {"Page up stops at the top", ExtendedKey(73), 0},
        {"End", ExtendedKey(79), last},
        {"Down at the end stays", ExtendedKey(80), last},
        {"Page down at the end stays", ExtendedKey(81), last},
        {"Home", ExtendedKey(71), 0},
        {"Ctrl+End", ExtendedKey(0x75), last},
        {"Ctrl+Home", ExtendedKey(0x77), 0},
    };
    for (const Case& c : cases) {
        // Key reports the key as taken even when the text is already at an end and does not move.
        EXPECT_TRUE(main_->Key(c.key)) << c.name;
        EXPECT_EQ(helpWindow->firstLine, c.expectedFirst) << c.name;
        EXPECT_EQ(FirstShownLine(), "line " + std::to_string(c.expectedFirst)) << c.name;
        EXPECT_EQ(helpWindow->lift->GetValue(), c.expectedFirst) << c.name;
    }
}

TEST_F(HelpViewer, WithoutAHelpFileNothingOpens) {
    // Unreadable as a help text: missing, a directory, larger than the limit.
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}},
        {"a directory", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }},
        {"too large",
         [](const std::string& path) {
             FILE* file = std::fopen(path.c_str(), "wb");
             std::string chunk(1 << 16, 'x');
             // Chunks of 65536 bytes are written while the total is at most kLargestHelpFile, so
             // the file always ends up strictly larger than the limit.
             for (int64_t written = 0; written <= kLargestHelpFile; written += static_cast<int64_t>(chunk.size()))
                 std::fwrite(chunk.data(), 1, chunk.size(), file);
             std::fclose(file);
         }},
    };
    for (const Case& c : cases) {
        const std::string path = directory_ + "/QZ_ENG.TXT";
        c.make(path);
        // A file that cannot be used counts as absent, so F1 shows an "Error" box and opens no
        // viewer.
        EXPECT_FALSE(HelpFileExists()) << c.name;
        EXPECT_FALSE(HelpAvailable()) << c.name;
        boxes_.clear();
        RecordNextBox();
        OpenStandIn(8);
        main_->Key(kF1);
        EXPECT_EQ(helpWindow, nullptr) << c.name;
        EXPECT_EQ(boxes_, std::vector<std::string>{"Error"}) << c.name;
        main_->CloseTop();
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
    }
    // A help file that fits is read.
    Write("QZ_ENG.TXT", std::string(static_cast<size_t>(kLargestHelpFile), '\n'));
    EXPECT_TRUE(HelpFileExists());
}

TEST_F(HelpViewer, HeadingsAreFoundOnlyInTableOrderAndAloneOnTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int, int>> topicLines;  // topic, TopicLine
    };
    const Case cases[] = {
        {"in order", "intro\n2.3\nbar\n2.4\neditor\n", {{1, 2}, {8, 4}, {4, 1}}},
        {"out of order: 2.4 before 2.3 is never found, nor what follows",
         "intro\n2.4\n2.3\n2.6\n2.7\n",
         {{1, 3}, {8, 1}, {4, 1}, {12, 1}}},
        {"2.3 missing stops the search", "intro\n2.4\n2.6\n", {{1, 1}, {8, 1}, {4, 1}}},
        {"never on line 0", "2.3\n2.4\n", {{1, 1}, {8, 1}}},
        {"the first of two", "x\n2.3\n2.3\n2.4\n2.4\n", {{1, 2}, {8, 4}}},
        {"CR ignored", "x\r\n2.3\r\n2.4\r\n", {{1, 2}, {8, 3}}},
        {"not alone on the line", "x\n2.3 Control bar\n 2.3\n2.3\n", {{1, 4}}},
        {"2.1 is not 2.10", "x\n2.3\n2.4\n2.6\n2.7\n2.8\n2.9\n2.1\n2.10\n2.11\n2.12\n2.13",
         {{1, 2}, {8, 3}, {4, 4}, {12, 5}, {14, 6}, {10, 7}, {9, 9}, {7, 10}, {5, 11}, {2, 12}}},
        {"empty", "", {{1, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        Write("QZ_ENG.TXT", c.text);
        // The topic lines are checked after a viewer has read the new text.
        Help viewer({0, 0, 629, 299});
        for (const auto& [topic, line] : c.topicLines) EXPECT_EQ(TopicLine(topic), line) << c.name << " topic " << topic;
    }
    EXPECT_EQ(TopicLine(99), 1);
}

TEST_F(HelpViewer, EveryLineEndsWithTheTextEvenWithoutAFinalLineFeed) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"final LF", "a\nb\n", {"a", "b"}},
        {"no final LF", "a\nb", {"a", "b"}},
        {"one line without LF", "2.3", {"2.3"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"empty lines", "\n\n", {"", ""}},
        {"empty file", "", {}},
        {"a NUL inside a line ends what is shown", std::string("ab\0c\nd", 6), {"ab", "d"}},
    };
    // A final line feed adds no empty line. Text after the last line feed still forms a line. CR
    // before LF is dropped, and a NUL ends what is shown of its line.
    for (const Case& c : cases) {
        Write("QZ_ENG.TXT", c.text);
        Help viewer({0, 0, 629, 299});
        ASSERT_EQ(viewer.LineCount(), static_cast<int>(c.lines.size())) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(viewer.Line(static_cast<int>(i)), c.lines[i]) << c.name;
    }
    // The heading on a last line without LF is found.
    Write("QZ_ENG.TXT", "intro\n2.3");
    Help viewer({0, 0, 629, 299});
    EXPECT_EQ(TopicLine(1), 2);
}

TEST_F(HelpViewer, HeightHoldsWholeLinesAndAtLeastFour) {
    Write("QZ_ENG.TXT", "text\n");
    Help viewer({0, 0, 629, 299});
    // Heights come out as 48 plus 14 per whole line, with at least four lines. For example, 130
    // holds 5 lines, giving 48 + 70 = 118. 131 also gives 118, 132 gives 6 lines, and 0 gives 104.
    const std::pair<int, int> heights[] = {{100, 104}, {130, 118}, {0, 104}, {104, 104}, {131, 118}, {132, 132},
                                           {300, 300}, {313, 300}, {314, 314}};
    for (const auto& [asked, expected] : heights) {
        int width = 630, height = asked;
        viewer.AdjustSize(width, height);
        EXPECT_EQ(height, expected) << asked;
        // Only the height is adjusted; the width stays as asked.
        EXPECT_EQ(width, 630);
    }
}

TEST_F(HelpViewer, LiftRangeFollowsTheTextAndTheHeight) {
    struct Case {
        const char* name;
        int lines;
        int outerHeight;
        int visible;
        int maximum;
    };
    // The maximum is the text's line count minus the visible lines, but never below 0, and page
    // equals the visible lines. For example, 100 lines with 18 visible give 82.
    const Case cases[] = {
        {"long text", 100, 300, 18, 82},
        {"four lines high", 100, 104, 4, 96},
        {"text shorter than the window", 3, 300, 18, 0},
        {"no text", 0, 300, 18, 0},
        {"text as long as the window", 18, 300, 18, 0},
    };
    for (const Case& c : cases) {
        Write("QZ_ENG.TXT", Manual(c.lines, {}));
        Help viewer({0, 0, 629, static_cast<int16_t>(c.outerHeight - 1)});
        EXPECT_EQ(viewer.visibleLines, c.visible) << c.name;
        EXPECT_EQ(viewer.lift->maximum, c.maximum) << c.name;
        EXPECT_EQ(viewer.lift->page, c.visible) << c.name;
        EXPECT_EQ(viewer.lift->minimum, 0) << c.name;
    }
    // Shrinking the window near the end of the text pulls the first line back.
    Write("QZ_ENG.TXT", Manual(100, {{95, "2.3"}}));
    config.helpRect = {0, 100, 629, 399};
    OpenStandIn(1);
    main_->Key(kF1);
    ASSERT_NE(helpWindow, nullptr);
    EXPECT_EQ(helpWindow->firstLine, 82);  // as far as the text goes
    main_->SetWindowRect(helpWindow, {0, 100, 629, 100 + 103});
    EXPECT_EQ(helpWindow->visibleLines, 4);
    // With only 4 lines visible the maximum becomes 96, so 82 is still allowed and stays.
    EXPECT_EQ(helpWindow->firstLine, 82);
    main_->SetWindowRect(helpWindow, {0, 100, 629, 100 + 103 + 14 * 20});
    EXPECT_EQ(helpWindow->visibleLines, 24);
    // With 24 lines visible the maximum drops to 76, and the first line is pulled back to it.
    EXPECT_EQ(helpWindow->firstLine, 76);
}

TEST_F(HelpViewer, TextStopsAtItsLastLineAndBeforeTheLift) {
    // The client columns of the lift, and the text rows below a short text.
    auto liftColumns = [this] {
        std::vector<uint8_t> pixels;
        // Text rows start 18 pixels into the client area and are 14 pixels high. The lift occupies
        // the 18 columns from kHelpTextWidth on.
        for (int y = 18; y < 18 + 14 * helpWindow->visibleLines; ++y)
            for (int x = kHelpTextWidth; x < kHelpTextWidth + 18; ++x) pixels.push_back(ClientPixel(x, y));
        return pixels;
    };
    Write("QZ_ENG.TXT", "short\n");
    OpenStandIn(1);
    main_->Key(kF1);
    ASSERT_NE(helpWindow, nullptr);
    const std::vector<uint8_t> beside = liftColumns();
    int lit = 0;
    for (int y = 18 + 14; y < 18 + 14 * helpWindow->visibleLines; ++y)
        for (int x = 0; x < kHelpTextWidth; ++x) lit += ClientPixel(x, y) != 0;
    EXPECT_EQ(lit, 0) << "nothing drawn below the only line";
    main_->CloseTop();

    // 100 columns of '#': the text ends at column 75.
    Write("QZ_ENG.TXT", std::string(100, '#') + "\n");
    main_->Key(kF1);
    ASSERT_NE(helpWindow, nullptr);
    // An overlong line leaves the lift's pixels just as they were beside the short text, so the
    // text is clipped before the lift.
    EXPECT_EQ(liftColumns(), beside);
    int inLastColumn = 0;
    for (int y = 18; y < 18 + 14; ++y)
        for (int x = kHelpTextWidth - 8; x < kHelpTextWidth; ++x) inLastColumn += ClientPixel(x, y) == 7;
    EXPECT_GT(inLastColumn, 0) << "column 75 is drawn";
}

TEST_F(HelpViewer, LanguageButtonsSwitchOnlyToALanguageWithAFile) {
    Write("QZ_ENG.TXT", Manual(100, {{10, "2.3"}, {40, "2.4"}}));
    OpenStandIn(8);
    main_->Key(kF1);
    ASSERT_NE(helpWindow, nullptr);
    auto frenchButton = [] {
        const gui::Point at = helpWindow->ClientOrigin();
        // The language buttons are hit at client x 500 for French and 580 for English, both at y
        // 8.
        return gui::Point{static_cast<int16_t>(at.x + 500), static_cast<int16_t>(at.y + 8)};
    };
    auto englishButton = [] {
        const gui::Point at = helpWindow->ClientOrigin();
        return gui::Point{static_cast<int16_t>(at.x + 580), static_cast<int16_t>(at.y + 8)};
    };
    auto on = [](gui::SwitchButton* button) { return button->on != 0; };
    EXPECT_TRUE(on(helpWindow->englishButton));

    // French missing: an error, English stays.
    RecordNextBox();
    Click(frenchButton().x, frenchButton().y);
    PumpMain();
    EXPECT_EQ(boxes_, std::vector<std::string>{"Error"});
    EXPECT_EQ(config.helpLanguage, kHelpEnglish);
    EXPECT_TRUE(on(helpWindow->englishButton));
    EXPECT_FALSE(on(helpWindow->frenchButton));
    // The failed switch keeps the English text at the pattern editor's heading.
    EXPECT_EQ(FirstShownLine(), "2.4");

    // With the French file: switched, at the same section.
    Write("QZ_FR.TXT", Manual(100, {{20, "2.3"}, {50, "2.4"}}));
    Click(frenchButton().x, frenchButton().y);
    PumpMain();
    // No new box appeared when the switch worked.
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(config.helpLanguage, kHelpFrench);
    EXPECT_TRUE(on(helpWindow->frenchButton));
    EXPECT_FALSE(on(helpWindow->englishButton));
    EXPECT_EQ(FirstShownLine(), "2.4");
    EXPECT_EQ(helpWindow->firstLine, 50);

    // The button that is on does nothing.
    Click(frenchButton().x, frenchButton().y);
    PumpMain();
    EXPECT_EQ(config.helpLanguage, kHelpFrench);
    EXPECT_TRUE(on(helpWindow->frenchButton));
    Click(englishButton().x, englishButton().y);
    PumpMain();
    EXPECT_EQ(config.helpLanguage, kHelpEnglish);
    EXPECT_EQ(helpWindow->firstLine, 40);
}

TEST_F(HelpViewer, LiftButtonsScrollTheText) {
    Write("QZ_ENG.TXT", Manual(100, {{10, "2.3"}}));
    OpenStandIn(1);
    main_->Key(kF1);
    ASSERT_NE(helpWindow, nullptr);
    EXPECT_EQ(FirstShownLine(), "2.3");
    const gui::Point at = helpWindow->ClientOrigin() + helpWindow->downButton->rect.TopLeft();
    // One click on the lift's down button scrolls a single line, from 10 to 11.
    Click(at.x + 4, at.y + 4);
    PumpMain();
    EXPECT_EQ(helpWindow->firstLine, 11);
    EXPECT_EQ(FirstShownLine(), "line 11");
}

// The shipped manuals ------------------------------------------------------------

std::string ShippedHelpDirectory() {
    // VEXO_SOURCE_DIR, when set, takes priority. Otherwise the path of this source file is cut at
    // its last "/tests/".
    if (const char* source = std::getenv("VEXO_SOURCE_DIR")) return std::string(source) + "/data/help";
    const std::string file = __FILE__;
    const std::string tests = file.substr(0, file.rfind("/tests/"));
    return tests + "/data/help";
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitLines(const std::string& text) {
    // A final LF adds no empty line, two LFs in a row give an empty line, and an empty text gives
    // no lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(ShippedManuals, AreCodePage437TextWithEveryHeadingOnceAloneAndInOrder) {
    for (const char* name : {"QZ_ENG.TXT", "QZ_FR.TXT"}) {
        const std::string text = ReadWhole(ShippedHelpDirectory() + "/" + name);
        // Each manual must be larger than 10000 bytes, end with LF and contain no CR.
        ASSERT_GT(text.size(), 10000u) << name;
        EXPECT_EQ(text.back(), '\n') << name;
        EXPECT_EQ(text.find('\r'), std::string::npos) << name << ": LF only";
        // No UTF-8: a lead byte (C2..F4) followed by a continuation byte
        // (80..BF) would be two CP437 characters where one was meant.
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            const auto lead = static_cast<uint8_t>(text[i]), next = static_cast<uint8_t>(text[i + 1]);
            ASSERT_FALSE(lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF)
                << name << ": UTF-8 sequence at byte " << i;
        }
        const std::vector<std::string> lines = SplitLines(text);
        std::vector<int> headingLines;
        for (size_t line = 0; line < lines.size(); ++line) {
            // Each line must fit within kHelpColumns and hold no control characters except tab.
            EXPECT_LE(lines[line].size(), static_cast<size_t>(kHelpColumns)) << name << " line " << line + 1;
            for (char c : lines[line])
                EXPECT_TRUE(static_cast<uint8_t>(c) >= 32 || c == '\t') << name << " line " << line + 1;
            for (const HelpTopic& topic : helpTopics)
                if (lines[line] == topic.heading) headingLines.push_back(static_cast<int>(line));
        }
        ASSERT_EQ(headingLines.size(), static_cast<size_t>(kHelpTopicCount)) << name << ": each heading once";
        for (int i = 0; i < kHelpTopicCount; ++i)
            EXPECT_EQ(lines[static_cast<size_t>(headingLines[i])], helpTopics[i].heading) << name << ": in order";
        EXPECT_GT(headingLines[0], 0) << name;
    }
}

TEST(ShippedManuals, EnglishNamesEveryKeyOfTheDefaultKeyMap) {
    const std::string text = ReadWhole(ShippedHelpDirectory() + "/QZ_ENG.TXT");
    ASSERT_FALSE(text.empty());
    for (int function = 0; function < kKeyFunctionCount; ++function) {
        // The name the program shows for each default key code must appear somewhere in the
        // English manual.
        const std::string key = KeyName(defaultKeyMap.codes[function]);
        EXPECT_NE(text.find(key), std::string::npos) << "function " << function << ": " << key;
    }
}

TEST(ShippedManuals, ListEveryEffectCommandWithItsParameterAndName) {
    // The lines of the last chapter (9), each command at the start of one:
    // "  Axy", the E and S commands by their first digit ("  E1y", "  SAy").
    constexpr uint8_t kNoEffect[] = {18, 19, 24, 26, 32, 34, 35};
    for (const char* name : {"QZ_ENG.TXT", "QZ_FR.TXT"}) {
        const std::string text = ReadWhole(ShippedHelpDirectory() + "/" + name);
        // The search starts at the last line beginning with "9" and three spaces. listed matches
        // only lines that start with two spaces, the form and a space.
        const size_t chapter = text.rfind("\n9   ");
        ASSERT_NE(chapter, std::string::npos) << name;
        const std::vector<std::string> lines = SplitLines(text.substr(chapter));
        auto listed = [&lines](const std::string& start) {
            for (const std::string& line : lines)
                if (line.compare(0, start.size() + 3, "  " + start + " ") == 0) return true;
            return false;
        };
        const std::string section = text.substr(chapter);
        for (uint8_t command = 0; command < kEffectCommandCount; ++command) {
            // These command numbers are skipped.
            if (std::find(std::begin(kNoEffect), std::end(kNoEffect), command) != std::end(kNoEffect)) continue;
            const char symbol = EffectCharacter(command);
            std::vector<std::string> forms;
            // Commands 14, 28 and 33 each need every one of their listed forms. Every other
            // command needs its symbol followed by either "xy" or "xx".
            if (command == 14) {
                forms = {"E60"};
                for (char x : std::string("123456789ABCDE")) forms.push_back(std::string("E") + x + "y");
            } else if (command == 28) {
                forms = {"SAy", "SC1"};
            } else if (command == 33) {
                forms = {"X1y", "X2y"};
            } else {
                forms = {std::string(1, symbol) + "xy", std::string(1, symbol) + "xx"};
                EXPECT_TRUE(listed(forms[0]) || listed(forms[1])) << name << ": command " << symbol;
                forms.clear();
            }
            for (const std::string& form : forms) EXPECT_TRUE(listed(form)) << name << ": command " << form;
            // Every name the program shows for the command is in the list.
            for (int parameter = 0; parameter < 256; ++parameter) {
                const std::string shown = EffectName(command, static_cast<uint8_t>(parameter)).text;
                if (shown.empty()) continue;
                EXPECT_NE(section.find(shown), std::string::npos) << name << ": \"" << shown << "\"";
            }
        }
    }
}

TEST_F(HelpViewer, ShippedManualsOpenAtThePatternEditorInEachLanguage) {
    SetHelpDirectory(ShippedHelpDirectory());
    const std::pair<uint16_t, const char*> languages[] = {{kHelpEnglish, "help_pattern_editor_english"},
                                                          {kHelpFrench, "help_pattern_editor_french"}};
    for (const auto& [language, golden] : languages) {
        config.helpLanguage = language;
        OpenStandIn(8);
        main_->Key(kF1);
        ASSERT_NE(helpWindow, nullptr);
        EXPECT_EQ(FirstShownLine(), "2.4");
        ExpectGolden(golden);
        main_->CloseTop();
        main_->CloseTop();
    }
}

TEST(HelpFiles, AreFoundBesideTheProgramsData) {
    // The build copies the manuals into its data directory, beside the
    // test programs.
    const char* build = std::getenv("VEXO_BUILD_DIR");
    // The test is skipped when no build directory is named or it holds no English manual.
    if (!build || ReadWhole(std::string(build) + "/data/QZ_ENG.TXT").empty()) GTEST_SKIP() << "no build directory";
    SetHelpDirectory("");
    config = DefaultConfigRecord();
    // With no help directory set, the file is found in the build's data directory.
    EXPECT_TRUE(HelpFileExists());
    EXPECT_NE(HelpFilePath().find("/data/QZ_ENG.TXT"), std::string::npos) << HelpFilePath();
    // A language with no file gives no path, and the file is reported as absent.
    config.helpLanguage = 7;  // no such language
    EXPECT_FALSE(HelpFileExists());
    EXPECT_EQ(HelpFilePath(), "");
    config = DefaultConfigRecord();
}

}  // namespace
