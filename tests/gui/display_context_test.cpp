/*
 * Checks the 256-colour drawing contexts: a bitmap's visibility mask gates what every primitive
 * writes, mask bits run most significant first, bitmaps refuse unusable sizes, and a banked VESA
 * context moves its window only when a run crosses a bank and draws the same image as a plain
 * bitmap. Render draws one fixed pass into a fresh 96 x 48 bitmap after a caller's preparation,
 * pointing the screen context at the bitmap and back at none, so the same drawing can be compared
 * with and without a mask. BankedScreen sets a 640 x 480 mode, on SDL's dummy driver when there is
 * no display, and returns to text mode afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "gui/display_context.h"
#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/pointer.h"
#include "platform/sdl_video.h"

using namespace gui;

namespace {

// A drawing pass touching every kind of primitive.
void DrawEverything() {
    DrawContext dc;
    dc.fill = 12;
    dc.pen = 3;
    FillRect(dc, {1, 1, 70, 30});
    DrawBox3D(dc, {5, 5, 60, 25}, false);
    DrawFrame3D(dc, {0, 32, 79, 47}, true);
    DrawLine(dc, 0, 0, 79, 47);
    DrawRect(dc, {33, 2, 45, 40});
    DrawPixel(dc, 78, 1, 9);
    DrawText(dc, 8, 8, Font8x14, "Masked");
    dc.textFlags = TextOpaque;
    DrawText(dc, 2, 34, Font8x8, "Opaque");
    // These two calls and the image calls below go straight to ScreenDC, so they reach the bitmap
    // only while Render has made it the screen context.
    ScreenDC->DrawGlyphNarrow(70, 34, Font8x8, 'N', 1, 2);
    std::unique_ptr<Bitmap256> image(Bitmap256::Create(10, 10));
    std::memset(image->Pixels(), 5, 100);
    ScreenDC->PutImage({50, 30}, *image);
    ScreenDC->PutImagePart({60, 20}, *image, {2, 2, 7, 7});
}

std::unique_ptr<Bitmap256> Render(const std::function<void(Bitmap256&)>& prepare) {
    std::unique_ptr<Bitmap256> bitmap(Bitmap256::Create(96, 48));  // three mask words per row
    prepare(*bitmap);
    // Resetting the context to none before returning means no later drawing reaches this bitmap
    // once the caller drops it.
    UseScreenContext(bitmap.get());
    DrawEverything();
    UseScreenContext(nullptr);
    return bitmap;
}

bool SamePixels(const Bitmap256& a, const Bitmap256& b) {
    // Compares exactly 96 x 48 bytes, so it fits only bitmaps made by Render.
    return std::memcmp(a.Pixels(), b.Pixels(), 96 * 48) == 0;
}

TEST(VisibilityMask, AllZeroBlocksEveryPixelAllOnesChangesNothing) {
    auto plain = Render([](Bitmap256&) {});
    auto hidden = Render([](Bitmap256& b) {
        // An ASSERT inside the lambda returns from the lambda alone; Render still draws. The mask
        // gets one row per bitmap row.
        ASSERT_TRUE(b.AllocMask(48));
        b.FillMask(false);
        b.maskEnabled = 1;
    });
    auto visible = Render([](Bitmap256& b) {
        ASSERT_TRUE(b.AllocMask(48));
        b.FillMask(true);
        b.maskEnabled = 1;
    });
    // With every mask bit clear, each pixel keeps the zero the fresh bitmap starts with.
    for (int i = 0; i < 96 * 48; ++i) ASSERT_EQ(hidden->Pixels()[i], 0) << i;
    EXPECT_TRUE(SamePixels(*plain, *visible));
    EXPECT_EQ(hidden->maskEnabled, 1);  // drawing leaves the flag as it found it
}

TEST(VisibilityMask, OnlyVisibleRectanglesAreWritten) {
    // Rectangles chosen to start and end inside mask words and to span word
    // boundaries.
    const Rect windows[] = {{30, 3, 40, 20}, {63, 0, 64, 47}, {0, 40, 95, 41}, {5, 10, 5, 10}};
    auto plain = Render([](Bitmap256&) {});
    auto masked = Render([&](Bitmap256& b) {
        ASSERT_TRUE(b.AllocMask(48));
        b.FillMask(false);
        for (const Rect& r : windows) b.SetMaskRect(r, true);
        // Clearing a 2 x 2 hole inside the first window checks that SetMaskRect also writes false
        // over bits set earlier.
        b.SetMaskRect({33, 5, 34, 6}, false);
        b.maskEnabled = 1;
    });
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 96; ++x) {
            bool visible = false;
            // Corners count as inside, as the single-pixel rectangle needs.
            for (const Rect& r : windows) visible |= r.Contains({static_cast<int16_t>(x), static_cast<int16_t>(y)});
            if (x >= 33 && x <= 34 && y >= 5 && y <= 6) visible = false;
            uint8_t expected = visible ? plain->Pixels()[y * 96 + x] : 0;
            ASSERT_EQ(masked->Pixels()[y * 96 + x], expected) << x << "," << y;
        }
    }
}

TEST(VisibilityMask, BitOrderIsMostSignificantFirst) {
    std::unique_ptr<Bitmap256> b(Bitmap256::Create(64, 2));
    ASSERT_TRUE(b->AllocMask(2));
    // Two 32-bit words per row for 64 pixels, so row 1 begins at word 2.
    EXPECT_EQ(b->maskStride, 8u);
    b->SetMaskRect({0, 0, 0, 0}, true);
    b->SetMaskRect({33, 1, 33, 1}, true);
    EXPECT_EQ(b->maskBits[0], 0x80000000u);
    EXPECT_EQ(b->maskBits[3], 0x40000000u);  // offset 97: word 3, bit 30
}

TEST(Bitmaps, UnusableSizesGiveNoBitmap) {
    EXPECT_EQ(Bitmap256::Create(0, 10), nullptr);
    EXPECT_EQ(Bitmap256::Create(10, -1), nullptr);
    EXPECT_EQ(Bitmap256pal::Create(1 << 20, 1 << 20), nullptr);
    std::unique_ptr<Bitmap256> b(Bitmap256::Create(3, 2));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetName(), "Default");
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetHeight(), 2);
    uint8_t* address = nullptr;
    // WriteSpan points the address at the given byte offset into the pixels; the counts it and
    // ReadSpan return are compared as given.
    EXPECT_EQ(b->WriteSpan(&address, 4), 65535u);
    EXPECT_EQ(address, b->Pixels() + 4);
    EXPECT_EQ(b->ReadSpan(&address, 0), 16777215u);
}

TEST(Bitmaps, GetImageCopiesTheScreenRectangle) {
    std::unique_ptr<Bitmap256> source(Bitmap256::Create(8, 8));
    for (int i = 0; i < 64; ++i) source->Pixels()[i] = static_cast<uint8_t>(i);
    std::unique_ptr<Bitmap256> image(Bitmap256::Create(3, 2));
    source->GetImage({4, 5}, *image);
    // Source pixel values equal their index, so row 5 from x 4 is 44..46 and row 6 is 52..54.
    const uint8_t expected[6] = {44, 45, 46, 52, 53, 54};
    EXPECT_EQ(0, std::memcmp(image->Pixels(), expected, 6));
}

class BankedScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(platform::VbeSetMode(Mode640x480));
    }
    void TearDown() override { platform::BiosSetVideoMode(platform::kTextVideoMode); }
};

TEST_F(BankedScreen, RunCrossingAWindowBoundaryMovesTheWindowOnceAndDrawsTwoPieces) {
    VESADC256Banked::Windows windows;  // 64 KiB window and granularity
    VESADC256Banked banked(windows, 640, 640, 480);
    // Row 102 starts at 65280: x 200..400 crosses 65536 at x 256.
    banked.HLine(10, 20, 102, 1);  // inside window 0: no move
    // Taken after the first run, so only the crossing run is counted.
    uint32_t moves = platform::VbeWindowMoves();
    banked.HLine(200, 400, 102, 7);
    EXPECT_EQ(platform::VbeWindowMoves(), moves + 1);
    // Having drawn the part from x 256 on, the window is left on the second bank.
    EXPECT_EQ(banked.windowPosition[0], 65536u);
    const uint8_t* fb = platform::CurrentFrameBuffer().pixels;
    for (int x = 199; x <= 401; ++x) EXPECT_EQ(fb[102 * 640 + x], (x >= 200 && x <= 400) ? 7 : 0) << x;
    EXPECT_EQ(fb[102 * 640 + 15], 1);
    // Reading both sides of the boundary needs the window moved back and forth.
    EXPECT_EQ(banked.GetPixel({256, 102}), 7);
    EXPECT_EQ(banked.GetPixel({255, 102}), 7);
    EXPECT_STREQ(banked.GetName(), "Banked");
}

TEST_F(BankedScreen, BankedAndLinearContextsDrawTheSameImage) {
    VESADC256Banked::Windows windows;
    auto draw = [](DC256* dc) {
        UseScreenContext(dc);
        DrawContext c;
        c.fill = 20;
        c.pen = 7;
        DrawBox3D(c, {0, 90, 639, 120}, false);
        DrawText(c, 250, 98, Font8x16, "Across the bank boundary");
        DrawLine(c, 0, 0, 639, 479);
        UseScreenContext(nullptr);
    };
    VESADC256Banked banked(windows, 640, 640, 480);
    draw(&banked);
    const uint8_t* fb = platform::CurrentFrameBuffer().pixels;
    // The box, the text and the diagonal all cross offset 65536; the reference draws the same pass
    // into a plain bitmap.
    std::vector<uint8_t> viaBanks(fb, fb + 640 * 480);
    std::unique_ptr<Bitmap256> reference(Bitmap256::Create(640, 480));
    draw(reference.get());
    EXPECT_EQ(0, std::memcmp(viaBanks.data(), reference->Pixels(), 640 * 480));
}

}  // namespace
