// The "Disk writer" dialog's layout as a golden image (VEXO_UPDATE_GOLDENS=1
// rewrites it).
#include <gtest/gtest.h>

#include "../gui/window_fixture.h"
#include "gui/palette.h"
#include "settings/disk_writer_dialog.h"
#include "song/song.h"

namespace {

class DiskWriterLayout : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        gui::SetColourScheme(gui::kDefaultColourScheme);
    }
    // Holds the screen as it was while the dialog was open. Once AskRenderSettings returns, the
    // dialog is gone from the screen.
    static inline std::vector<uint8_t> captured;
};

TEST_F(DiskWriterLayout, EveryWidgetInItsPlace) {
    Song song;
    song.orders = new OrderEntry[14];
    song.orderCount = 14;
    Song* previous = currentSong;
    currentSong = &song;
    MoveTo(320, 240);
    // Scripted steps run inside the dialog's loop. The first copies the 640x480 screen, and the
    // next presses Escape, which makes AskRenderSettings return 0.
    Then([this] { captured.assign(screen->Pixels(), screen->Pixels() + 640 * 480); });
    Then([] { TypeScan(1); });  // Escape
    RenderSettings settings = DefaultRenderSettings();
    EXPECT_EQ(AskRenderSettings(settings), 0);
    currentSong = previous;
    ASSERT_EQ(captured.size(), 640u * 480u);
    // The copied pixels are put back, so that the golden compares the dialog as it was shown.
    std::copy(captured.begin(), captured.end(), screen->Pixels());
    ExpectGolden("disk_writer_dialog");
}

}  // namespace
