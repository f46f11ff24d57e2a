#include <gtest/gtest.h>

#include "app/main_manager.h"

namespace {

using gui::Rect;

constexpr int kMaxX = 639;
constexpr int kMaxY = 479;

TEST(SavedWindowRect, OnlyRealRectanglesOnTheScreenAreUsed) {
    struct Case {
        const char* name;
        Rect saved;
        bool usable;
    };
    const Case cases[] = {
        {"never saved", {-1, -1, -1, -1}, false},
        {"inside", {10, 20, 300, 200}, true},
        {"whole screen", {0, 0, kMaxX, kMaxY}, true},
        {"negative x1", {-5, 20, 300, 200}, false},
        {"negative y1", {10, -1, 300, 200}, false},
        {"right of the screen", {10, 20, kMaxX + 1, 200}, false},
        {"below the screen", {10, 20, 300, kMaxY + 1}, false},
        {"inverted horizontally", {300, 20, 10, 200}, false},
        {"inverted vertically", {10, 200, 300, 20}, false},
        {"one pixel", {5, 5, 5, 5}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsUsableSavedRect(c.saved, kMaxX, kMaxY), c.usable) << c.name;
}

TEST(SavedWindowRect, PlacementTakesSavedSizeOnlyAlongResizableEdges) {
    const Rect defaults = {100, 100, 299, 199};  // 200 x 100
    const Rect saved = {10, 20, 409, 319};       // 400 x 300
    struct Case {
        const char* name;
        Rect saved;
        bool horizontal;
        bool vertical;
        Rect expected;
    };
    const Case cases[] = {
        {"fixed size keeps the default size", saved, false, false, {10, 20, 209, 119}},
        {"resizable both ways", saved, true, true, {10, 20, 409, 319}},
        {"resizable horizontally", saved, true, false, {10, 20, 409, 119}},
        {"resizable vertically", saved, false, true, {10, 20, 209, 319}},
        {"no saved place", {-1, -1, -1, -1}, true, true, defaults},
        {"corrupt saved place falls back", {400, 20, 10, 300}, true, true, defaults},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceWindowRect(defaults, c.saved, c.horizontal, c.vertical, kMaxX, kMaxY), c.expected) << c.name;
    }
}

TEST(SavedWindowRect, DefaultsReachingPastTheScreenAreMovedInside) {
    // The instrument editor's default ends at row 690: on a 480-row screen
    // it moves up; a window taller than the screen keeps its top on it.
    EXPECT_EQ(PlaceWindowRect({0, 213, 631, 690}, {-1, -1, -1, -1}, false, false, kMaxX, kMaxY),
              (Rect{0, 2, 631, 479}));
    EXPECT_EQ(PlaceWindowRect({60, 16, 379, 479}, {-1, -1, -1, -1}, false, false, kMaxX, 399),
              (Rect{60, 0, 379, 463}));
}

// A place kept on a larger desktop (1920 x 1200) is used on a smaller one,
// kept on it: its corner stays where that is on the screen and the window
// gives up what lies beyond, where it can be resized.
TEST(SavedWindowRect, APlaceFromALargerDesktopIsKeptOnTheScreen) {
    const Rect defaults = {100, 100, 299, 199};
    struct Case {
        const char* name;
        Rect saved;
        bool resizable;
        Rect expected;
    };
    const Case cases[] = {
        {"from the corner to the far edges", {100, 100, 1899, 1149}, true, {100, 100, kMaxX, kMaxY}},
        {"wholly beyond the screen", {1200, 600, 1800, 1100}, true, {39, 0, kMaxX, kMaxY}},
        {"a small one far right", {1700, 900, 1899, 1099}, true, {440, 280, kMaxX, kMaxY}},
        {"fixed size, far right", {1700, 900, 1899, 1099}, false, {440, 380, kMaxX, kMaxY}},
        {"maximized on the large desktop", {0, 75, 1919, 1199}, true, {0, 75, kMaxX, kMaxY}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceWindowRect(defaults, c.saved, c.resizable, c.resizable, kMaxX, kMaxY), c.expected) << c.name;
    }
}

}  // namespace
