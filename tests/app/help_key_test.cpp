// F1 in the running tracker: the viewer opens at the section of the window
// on top and closes when it is on top itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/main_manager.h"
#include "app/tracker.h"
#include "gui/config_record.h"
#include "settings/help.h"
#include "tracker_fixture.h"

namespace {

constexpr uint16_t kF1 = 0x3B;
constexpr uint16_t kF2 = 0x3C;

TEST_F(TrackerTest, F1OpensTheManualAtThePatternEditorAndClosesIt) {
    // The manuals as the build copies them beside the program.
    const char* build = std::getenv("VEXO_BUILD_DIR");
    if (!build) GTEST_SKIP() << "VEXO_BUILD_DIR is not set";
    SetHelpDirectory(std::string(build) + "/data");
    ASSERT_EQ(Start(), kTrackerRunning);
    config.helpLanguage = kHelpEnglish;
    PressKey(kF2);
    Turn();
    ASSERT_NE(mainManager->top, nullptr);
    ASSERT_EQ(mainManager->top->layoutNumber, 8u);
    PressKey(kF1);
    Turn();
    ASSERT_NE(helpWindow, nullptr);
    EXPECT_EQ(mainManager->top, helpWindow);
    ASSERT_LT(helpWindow->firstLine, helpWindow->LineCount());
    EXPECT_STREQ(helpWindow->Line(helpWindow->firstLine), "2.4");
    PressKey(kF1);
    Turn();
    EXPECT_EQ(helpWindow, nullptr);
    EXPECT_EQ(mainManager->top->layoutNumber, 8u);
    SetHelpDirectory("");
}

}  // namespace
