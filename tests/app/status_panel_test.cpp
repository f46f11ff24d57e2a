/*
 * Checks the status panel in two ways: the formatting function FormatStatusField, fed one
 * StatusValues per table case, and a StatusPanel drawn onto a 320 x 80 paletted bitmap that a
 * fixture installs as the screen context. The drawing tests rely on SetUp having run, so PaintAll
 * and Update have a screen to draw on. TearDown detaches the bitmap before the fixture's
 * unique_ptr frees it.
 */
#include "app/status_panel.h"

#include <gtest/gtest.h>

#include <memory>

#include "gui/display_context.h"
#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/pointer.h"

namespace {

// Elapsed time is held in clocks, and the time cases multiply whole seconds by this. For example,
// 65 seconds gives 77556765 clocks, which shows as 0:01:05.
constexpr uint64_t kClocksPerSecond = 1193181;

// One row of the formatting table; name is streamed into a failed expectation so the failing case
// can be found.
struct FormatCase {
    const char* name;
    StatusField field;
    StatusValues values;
    const char* expected;
};

// Starts from a default StatusValues and lets the lambda set only the fields a case needs, so
// every other field keeps its default; the auto parameter makes this a function template taking
// any callable.
StatusValues With(auto change) {
    StatusValues values;
    change(values);
    return values;
}

TEST(StatusPanelFormat, FieldsShowTheirFormats) {
    // The cases pin down the edges. The row shows only two digits of the row, so 123 becomes 23.
    // Speed is space-padded and tempo zero-padded to three digits. Memory is whole megabytes: 3 <<
    // 20 is 3 MB, and 8123456789 / 1048576 is 7747.04, shown as 7747. Instrument 999 is shown in
    // full.
    const FormatCase cases[] = {
        {"position", StatusPosition, With([](StatusValues& v) { v.position = 3, v.positionCount = 12; }), "003/012"},
        {"pattern", StatusPattern, With([](StatusValues& v) { v.pattern = 7, v.patternCount = 130; }), "007/130"},
        {"row", StatusRow, With([](StatusValues& v) { v.row = 5, v.rowCount = 64; }), "05/64 "},
        {"row past 99 wraps", StatusRow, With([](StatusValues& v) { v.row = 123, v.rowCount = 128; }), "23/128 "},
        {"tempo", StatusTempo, With([](StatusValues& v) { v.speed = 6, v.tempo = 125; }), "  6/125"},
        {"slow tempo", StatusTempo, With([](StatusValues& v) { v.speed = 31, v.tempo = 32; }), " 31/032"},
        {"memory", StatusFreeMemory, With([](StatusValues& v) { v.freeBytes = 3u << 20; }), "3 MB"},
        {"memory in whole MB", StatusFreeMemory, With([](StatusValues& v) { v.freeBytes = 8123456789ULL; }),
         "7747 MB"},
        {"time zero", StatusTime, StatusValues{}, "0:00:00"},
        {"time 1:05", StatusTime, With([](StatusValues& v) { v.elapsedClocks = 65 * kClocksPerSecond; }), "0:01:05"},
        // Minutes keep counting past the hour; the hours field stays 0.
        {"time 61 minutes", StatusTime,
         With([](StatusValues& v) { v.elapsedClocks = 61 * 60 * kClocksPerSecond + 7 * kClocksPerSecond; }),
         "0:61:07"},
        {"voices", StatusVoices, With([](StatusValues& v) { v.voices = 7; }), "  7"},
        {"many voices", StatusVoices, With([](StatusValues& v) { v.voices = 224; }), "224"},
        {"octave", StatusOctave, With([](StatusValues& v) { v.octave = 4; }), "4"},
        {"instrument", StatusInstrument, With([](StatusValues& v) { v.instrument = 7; }), "007"},
        {"instrument beyond 255", StatusInstrument, With([](StatusValues& v) { v.instrument = 999; }), "999"},
    };
    // EXPECT_EQ carries on after a miss, so every wrong format is reported in one run.
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatStatusField(c.field, c.values), c.expected) << c.name;
    }
}

class StatusPanelScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // Create returns a raw pointer that the unique_ptr takes over; the null check stops the
        // drawing tests before they draw on nothing.
        screen.reset(gui::Bitmap256pal::Create(320, 80));
        ASSERT_NE(screen, nullptr);
        // Drawing goes to the bitmap through the screen context, and the pointer is hidden so only
        // the panel's own drawing lands in the pixels the tests read.
        gui::UseScreenContext(screen.get());
        gui::HidePointer();
    }
    // The context is cleared before the member bitmap is destroyed, so no screen context is left
    // pointing at a freed bitmap.
    void TearDown() override { gui::UseScreenContext(nullptr); }
    std::unique_ptr<gui::Bitmap256pal> screen;
};

TEST_F(StatusPanelScreen, UpdateRedrawsOnlyChangedFields) {
    StatusPanel panel;
    StatusValues values;
    values.positionCount = 2;
    values.patternCount = 1;
    values.rowCount = 64;
    values.speed = 6;
    values.tempo = 125;
    values.freeBytes = 1000000;
    // PaintAll draws every field and records its text. With row 0 and 64 rows the row reads 00/64,
    // and an Update with the same values redraws nothing, returning mask 0.
    panel.PaintAll({0, 0}, values);
    EXPECT_EQ(panel.Shown(StatusRow), "00/64 ");
    EXPECT_EQ(panel.Update({0, 0}, values), 0u);

    values.row = 1;
    // Update returns a mask with bit n set for each field n it redrew, so changing only the row
    // gives exactly 1 << StatusRow.
    EXPECT_EQ(panel.Update({0, 0}, values), 1u << StatusRow);
    values.elapsedClocks = 2 * kClocksPerSecond;
    values.position = 1;
    // Two changed values give two bits, and two seconds' worth of clocks also changes the recorded
    // time text.
    EXPECT_EQ(panel.Update({0, 0}, values), (1u << StatusTime) | (1u << StatusPosition));
    EXPECT_EQ(panel.Shown(StatusTime), "0:00:02");

    panel.Invalidate();
    // After Invalidate every field counts as changed: (1 << kPanelFieldCount) - 1 sets bits 0 up
    // to kPanelFieldCount - 1.
    EXPECT_EQ(panel.Update({0, 0}, values), (1u << kPanelFieldCount) - 1);
}

TEST_F(StatusPanelScreen, ValuesAreDrawnOnBlackInsideTheFrame) {
    StatusPanel panel;
    StatusValues values;
    values.rowCount = 64;
    panel.PaintAll({0, 0}, values);
    // Reads the bitmap as one palette index per pixel, stored row after row.
    auto at = [&](int x, int y) { return screen->Pixels()[y * screen->Width() + x]; };
    int valuePixels = 0;
    // The position value is searched for in the box from (56,49) to (119,56). Counting pen-2
    // pixels rather than matching glyphs keeps the test independent of the font.
    for (int y = 49; y < 57; ++y)
        for (int x = 56; x < 120; ++x) valuePixels += at(x, y) == 2;
    EXPECT_GT(valuePixels, 0) << "position value in pen 2";
    // These two points inside the frame must stay pen 0, the black background the values are drawn
    // on.
    EXPECT_EQ(at(44, 22), 0);
    EXPECT_EQ(at(283, 70), 0);
}

}  // namespace
