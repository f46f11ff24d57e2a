/*
 * Tests shading, palette ramps, 3D frames and boxes, lines, clipping, text widths and glyphs
 * against the pixels that a MemoryScreen-based fixture reads back. Colours are palette indices
 * grouped in ramps of eight: Darker and Lighter step within a ramp, and ComputeRamp fills eight
 * RGB shades from a base colour. The clipping test runs every primitive at far-off and edge
 * positions inside a buffer with guarded margins, and the last test draws a composed scene and
 * checks it against a golden image.
 */
#include <cstring>
#include <vector>

#include "screen_fixture.h"

using namespace gui;

namespace {

class Drawing : public MemoryScreen {};

TEST(Shading, DarkerAndLighterStayInTheirRamp) {
    struct Case {
        uint8_t colour, darker, lighter;
    } cases[] = {{8, 8, 10}, {9, 8, 11}, {13, 11, 15}, {15, 13, 15}, {12, 10, 14}, {14, 12, 15}, {16, 16, 18}};
    for (const Case& c : cases) {
        EXPECT_EQ(Darker(c.colour), c.darker) << int(c.colour);
        EXPECT_EQ(Lighter(c.colour), c.lighter) << int(c.colour);
    }
}

TEST(Palette, RampOfPureBlueTurnsWhiterAboveShadeThree) {
    const uint8_t blue[3] = {0, 0, 255};
    uint8_t ramp[24];
    ComputeRamp(blue, ramp);
    // The expected values follow shade k = colour x k / 3, with any excess over 255 shared by the
    // other components: shade 4 of blue is 340, 85 over, so red and green get 42 each.
    const uint8_t expected[24] = {0, 0, 0,    0, 0, 85,    0, 0, 170,   0, 0, 255,
                                  42, 42, 255, 85, 85, 255, 127, 127, 255, 170, 170, 255};
    EXPECT_EQ(0, std::memcmp(ramp, expected, 24));
}

TEST(Palette, RampOfGreyKeepsItsHueAndSaturatesToWhite) {
    const uint8_t grey[3] = {127, 127, 127};
    uint8_t ramp[24];
    ComputeRamp(grey, ramp);
    // Shade 3 is the base colour itself.
    EXPECT_EQ(ramp[3 * 3], 127);
    EXPECT_EQ(ramp[6 * 3], 254);
    EXPECT_EQ(ramp[7 * 3], 255);  // 296 clamps; no component is left to take the excess
}

TEST_F(Drawing, ColourSchemeProgramsBaseColoursRampsAndLastEntry) {
    SetColourScheme(kDefaultColourScheme);
    PresetPointerColours();
    // Index 8k + 3 is shade 3 of ramp k, so indices 11, 19 and 27 hold the base colours of three
    // ramps.
    const uint8_t* p = screen->palette;
    EXPECT_EQ(0, std::memcmp(p + 1 * 3, "\x00\x00\xff", 3));  // blue
    EXPECT_EQ(0, std::memcmp(p + 11 * 3, "\x7f\x7f\x7f", 3)); // shade 3 of the grey ramp
    EXPECT_EQ(0, std::memcmp(p + 19 * 3, "\x00\x7f\x7f", 3));
    EXPECT_EQ(0, std::memcmp(p + 27 * 3, "\x00\x00\x7f", 3));
    EXPECT_EQ(0, std::memcmp(p + 32 * 3, "\x00\x00\x7f", 3));
    EXPECT_EQ(p[64 * 3], 0);
    EXPECT_EQ(p[127 * 3 + 2], 0);
    EXPECT_EQ(p[128 * 3], 255);
    EXPECT_EQ(p[191 * 3 + 2], 255);
}

TEST_F(Drawing, RaisedAndSunkenFrameSwapTheirShades) {
    for (bool sunken : {false, true}) {
        Clear(0);
        DrawContext dc;
        dc.fill = 12;
        DrawFrame3D(dc, {2, 3, 10, 9}, sunken);
        // Lighter(12) is 14 and Darker(12) is 10; a sunken frame swaps which edges take them.
        uint8_t light = sunken ? 10 : 14, dark = sunken ? 14 : 10;
        EXPECT_EQ(At(2, 3), light);   // top-left corner belongs to the light edges
        EXPECT_EQ(At(9, 3), light);   // top edge ends at x2 - 1
        EXPECT_EQ(At(2, 8), light);   // left edge ends at y2 - 1
        EXPECT_EQ(At(10, 9), dark);   // bottom-right corner
        EXPECT_EQ(At(3, 9), dark);    // bottom edge starts at x1 + 1
        EXPECT_EQ(At(10, 4), dark);   // right edge starts at y1 + 1
        EXPECT_EQ(At(2, 9), 12);      // the two other corners are the base colour
        EXPECT_EQ(At(10, 3), 12);
        EXPECT_EQ(At(5, 5), 0);       // a frame does not fill
    }
}

TEST_F(Drawing, BoxHasTwoRingsAndAFilledInterior) {
    DrawContext dc;
    dc.fill = 20;
    DrawBox3D(dc, {0, 0, 9, 7}, false);
    // The outer ring takes Lighter and Darker of the fill, 22 and 18.
    EXPECT_EQ(At(0, 0), 22);
    EXPECT_EQ(At(9, 7), 18);
    EXPECT_EQ(At(1, 1), 21);  // inner ring: fill + 1 top and left
    EXPECT_EQ(At(8, 6), 19);  // fill - 1 bottom and right
    EXPECT_EQ(At(2, 6), 19);
    EXPECT_EQ(At(1, 6), 20);  // inner ring corners take the base colour
    EXPECT_EQ(At(2, 2), 20);
    EXPECT_EQ(At(7, 5), 20);
    Clear(0);
    DrawBox3D(dc, {0, 0, 9, 7}, true);
    // Sunken swaps the inner ring's fill + 1 and fill - 1.
    EXPECT_EQ(At(1, 1), 19);
    EXPECT_EQ(At(8, 6), 21);
}

TEST_F(Drawing, BoxInteriorIsLimitedByTheClipRectangle) {
    DrawContext dc;
    dc.fill = 20;
    // The origin moves the box to 10..21 on screen, so its interior 12..19 is cut to columns
    // 14..16, which shows the clip is in screen coordinates.
    dc.origin = {10, 10};
    SetBoxClip({14, 0, 16, 100});
    DrawBox3D(dc, {0, 0, 11, 11}, false);
    ClearBoxClip();
    EXPECT_EQ(At(13, 15), 0);
    EXPECT_EQ(At(14, 15), 20);
    EXPECT_EQ(At(16, 15), 20);
    EXPECT_EQ(At(17, 15), 0);
    EXPECT_EQ(At(10, 10), 22);  // the rings are drawn whole
    Clear(0);
    SetBoxClip({40, 40, 50, 50});
    DrawBox3D(dc, {0, 0, 11, 11}, false);
    ClearBoxClip();
    EXPECT_EQ(CountColour(20), 4);  // only the four corner pixels of the two rings
}

TEST_F(Drawing, LinesStepAlongTheLongerAxis) {
    DrawContext dc;
    dc.pen = 5;
    DrawLine(dc, 4, 2, 0, 0);  // endpoints reordered; y advances by half a pixel per column
    const int shallow[5][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    for (const auto& p : shallow) EXPECT_EQ(At(p[0], p[1]), 5) << p[0] << "," << p[1];
    EXPECT_EQ(CountColour(5), 5);
    Clear(0);
    DrawLine(dc, 10, 10, 11, 14);
    // The height 4 exceeds the width 1, so one pixel per row, five in all.
    EXPECT_EQ(CountColour(5), 5);
    EXPECT_EQ(At(10, 10), 5);
    EXPECT_EQ(At(11, 14), 5);
}

TEST_F(Drawing, LineWithEqualEndpointsIsOnePixel) {
    DrawContext dc;
    dc.pen = 9;
    DrawLine(dc, 7, 8, 7, 8);
    EXPECT_EQ(At(7, 8), 9);
    EXPECT_EQ(CountColour(9), 1);
}

TEST_F(Drawing, HorizontalLineBackwardsDrawsNothing) {
    // Unlike FillRect, a line whose end comes before its start is not reordered.
    screen->HLine(10, 9, 3, 7);
    DrawContext dc;
    dc.pen = 7;
    DrawHLine(dc, 20, 5, 4);
    EXPECT_EQ(CountColour(7), 0);
}

TEST_F(Drawing, FillRectAcceptsCornersInAnyOrder) {
    DrawContext dc;
    dc.fill = 3;
    FillRect(dc, {5, 6, 2, 4});
    // Corners reordered to x 2..5 and y 4..6 give 4 x 3 pixels.
    EXPECT_EQ(CountColour(3), 4 * 3);
    EXPECT_EQ(At(2, 4), 3);
    EXPECT_EQ(At(5, 6), 3);
}

// Every primitive, wherever it is asked to draw, stays inside the pixels of
// its context: the context here lies inside a larger buffer whose margins
// must stay untouched.
TEST(Clipping, NoPrimitiveWritesOutsideItsContext) {
    constexpr int kWidth = 24, kHeight = 20, kMargin = 4096;
    std::vector<uint8_t> memory(kWidth * kHeight + 2 * kMargin, 0xEE);
    StaticBitmap256 bitmap(kWidth, kHeight, memory.data() + kMargin);
    UseScreenContext(&bitmap);
    std::unique_ptr<Bitmap256> image(Bitmap256::Create(40, 40));
    std::memset(image->Pixels(), 1, 40 * 40);
    DrawContext dc;
    dc.fill = 1;
    dc.pen = 2;
    dc.textFlags = TextOpaque;
    // Positions straddle each edge, sit on the last pixel (23, 19), or lie far beyond either side.
    const int positions[][2] = {{-30, -30}, {-5, 3}, {20, 17}, {23, 19}, {30, 5}, {5, 300}, {-32000, 32000}, {32000, -5}};
    for (const auto& p : positions) {
        int x = p[0], y = p[1];
        FillRect(dc, {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 50),
                      static_cast<int16_t>(y + 50)});
        DrawRect(dc, {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 30),
                      static_cast<int16_t>(y + 3)});
        DrawBox3D(dc, {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 30),
                       static_cast<int16_t>(y + 30)}, true);
        DrawLine(dc, x, y, x + 100, y - 70);
        DrawPixel(dc, x, y, 4);
        DrawHLine(dc, x - 100, x + 100, y);
        DrawVLine(dc, x, y - 100, y + 100);
        // The full-block characters ink every column, so any stray write would show.
        DrawText(dc, x, y, Font8x16, "Clipped \xDB\xDB text");
        bitmap.PutImage({static_cast<int16_t>(x), static_cast<int16_t>(y)}, *image);
        // The part rectangle exceeds the 40 x 40 image, so clipping is needed on the source side
        // as well.
        bitmap.PutImagePart({static_cast<int16_t>(x), static_cast<int16_t>(y)}, *image, {-10, -10, 100, 100});
        bitmap.DrawGlyphNarrow(x, y, Font8x14, 219, 1, 2);
        bitmap.GetImage({static_cast<int16_t>(x), static_cast<int16_t>(y)}, *image);
    }
    dc.textFlags = TextProportional;
    // Character 255 is blank, which tests the proportional path with an empty glyph first.
    DrawText(dc, 10, 10, Font8x8, "\xFF\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB");
    UseScreenContext(nullptr);
    // Any byte that is no longer 0xEE was written outside the context.
    for (int i = 0; i < kMargin; ++i) {
        ASSERT_EQ(memory[i], 0xEE) << "before, at " << i;
        ASSERT_EQ(memory[kMargin + kWidth * kHeight + i], 0xEE) << "after, at " << i;
    }
}

TEST_F(Drawing, ProportionalWidths) {
    struct Case {
        const char* text;
        uint32_t flags;
        int width;
    } cases[] = {
        {"", TextProportional, -1},
        {"", TextOpaque, 0},
        {"   ", TextProportional, 17},
        {"\xFF\xFF", TextProportional, 11},
        {"abc", TextOpaque, 24},
        {"abc", 0, 24},
        {"abc", TextOpaque | TextProportional, TextWidth(Font8x16, TextProportional, "abc")},
    };
    // Blank characters advance 6 each under the rule below, hence 17 for three spaces and 11 for
    // two 255s; empty proportional text gives -1. Without TextProportional each character takes
    // the full 8 columns, with or without TextOpaque.
    for (const Case& c : cases) EXPECT_EQ(TextWidth(Font8x16, c.flags, c.text), c.width) << '"' << c.text << '"';
    // A glyph advances by its used columns plus one.
    int high = 0, low = 0;
    ASSERT_TRUE(GlyphColumns(Font8x16, 'I', high, low));
    EXPECT_EQ(TextWidth(Font8x16, TextProportional, "I"), high - low + 1);
    // Each glyph advances by its used columns plus one, and the trailing one is not counted.
    EXPECT_EQ(TextWidth(Font8x16, TextProportional, "II"), 2 * (high - low + 2) - 1);
}

TEST_F(Drawing, ProportionalGlyphStartsAtItsLeftmostUsedColumn) {
    DrawContext dc;
    dc.pen = 6;
    DrawText(dc, 10, 0, Font8x16, "|");
    // 64 means no pen pixel was found.
    int leftmost = 64;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            if (At(x, y) == 6) leftmost = std::min(leftmost, x);
    // The empty columns left of the bar are skipped, so its ink begins at x 10.
    EXPECT_EQ(leftmost, 10);
}

TEST_F(Drawing, HighCharacterCodesIndexTheFontUnsigned) {
    DrawContext dc;
    dc.pen = 7;
    dc.textFlags = 0;
    DrawText(dc, 0, 0, Font8x16, "\xDB");  // full block
    // Code 0xDB read as a signed char would be negative; the whole 8 x 16 cell is inked only if it
    // indexes the font unsigned.
    EXPECT_EQ(CountColour(7), 8 * 16);
}

TEST_F(Drawing, NarrowGlyphTakesBits7531And0) {
    // Two rows of one byte per glyph, so glyph c starts at byte 2c.
    static uint8_t glyphs[256 * 2] = {};
    glyphs['x' * 2] = 0b10101011;   // bits 7, 5, 3, 1, 0 all set
    glyphs['x' * 2 + 1] = 0b01010100;  // none of them set
    const BitmapFont font{glyphs, 8, 2};
    screen->DrawGlyphNarrow(0, 0, font, 'x', 1, 2);
    for (int k = 0; k < 5; ++k) {
        // Set bits take the first colour and clear ones the second; a narrow glyph is five columns
        // wide, so x 5 stays untouched.
        EXPECT_EQ(At(k, 0), 1);
        EXPECT_EQ(At(k, 1), 2);
    }
    EXPECT_EQ(At(5, 0), 0);
}

TEST_F(Drawing, FormattedTextIsCutAt255Characters) {
    SetUpScreen(2200, 8);
    DrawContext dc;
    dc.pen = 1;
    dc.fill = 2;
    dc.textFlags = TextOpaque;
    std::string longText(400, 'A');
    // 800 characters are formatted but only 255 drawn; character 255 covers x 2032..2039.
    DrawTextF(dc, 0, 0, Font8x8, "%s%s", longText.c_str(), longText.c_str());
    EXPECT_EQ(At(254 * 8 + 3, 3), 1);  // inside character 255's cell ('A' is solid there)
    // Opaque text would paint the fill colour 2 in every cell it draws, so zeros past x 2040 show
    // no cell was drawn there.
    for (int x = 255 * 8; x < 2200; ++x) ASSERT_EQ(At(x, 3), 0) << x;
}

TEST(Fonts, BlankCharactersAndTableSizes) {
    for (const BitmapFont* font : {&Font8x8, &Font8x14, &Font8x16}) {
        EXPECT_EQ(font->width, 8);
        for (uint8_t blank : {0, 32, 255}) {
            // Codes 0, 32 and 255 have all-zero rows, while every other code from 1 to 254 has at
            // least one used column.
            for (int r = 0; r < font->height; ++r) EXPECT_EQ(font->Row(blank, r), 0) << int(blank);
        }
        int high, low;
        for (int c = 1; c < 255; ++c) {
            if (c == 32) continue;
            EXPECT_TRUE(GlyphColumns(*font, static_cast<uint8_t>(c), high, low)) << "character " << c << " is blank";
        }
    }
    EXPECT_EQ(Font8x8.height, 8);
    EXPECT_EQ(Font8x14.height, 14);
    EXPECT_EQ(Font8x16.height, 16);
}

TEST_F(Drawing, GoldenWidgetsAndText) {
    SetUpScreen(160, 96);
    SetColourScheme(kDefaultColourScheme);
    PresetPointerColours();
    DrawContext dc;
    dc.fill = 12;
    FillRect(dc, {0, 0, 159, 95});
    DrawBox3D(dc, {4, 4, 75, 27}, false);
    dc.fill = 20;
    DrawBox3D(dc, {82, 4, 155, 27}, true);
    dc.fill = 28;
    DrawFrame3D(dc, {4, 32, 155, 91}, false);
    dc.pen = 7;
    DrawText(dc, 10, 8, Font8x16, "Button");
    dc.pen = 4;
    DrawText(dc, 88, 10, Font8x14, "Sunken");
    dc.textFlags = TextOpaque;
    dc.pen = 15;
    dc.fill = 1;
    DrawText(dc, 8, 36, Font8x8, "C-4 01 A0F");
    dc.pen = 6;
    DrawLine(dc, 8, 50, 150, 88);
    DrawLine(dc, 150, 50, 140, 88);
    dc.pen = 0;
    DrawRect(dc, {60, 56, 100, 80});
    // A five-pixel pitch matches the narrow glyph's five columns; for i of 10 and 11 the
    // characters are ':' and ';'.
    for (int i = 0; i < 12; ++i) screen->DrawGlyphNarrow(8 + i * 5, 60, Font8x14, static_cast<uint8_t>('0' + i), 7, 0);
    ExpectGolden("widgets");
}

}  // namespace
