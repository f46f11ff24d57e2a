// A memory screen for drawing tests: a palette bitmap installed as the
// screen context, with helpers to read pixels back and compare with golden
// images kept beside the tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/display_context.h"
#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/palette.h"
#include "gui/pointer.h"
#include "indexed_png.h"

// The goldens directory beside a test source file (pass __FILE__).
inline std::string GoldensBeside(const std::string& file) { return file.substr(0, file.rfind('/')) + "/goldens/"; }

class MemoryScreen : public ::testing::Test {
protected:
    void SetUpScreen(int width, int height) {
        screen.reset(gui::Bitmap256pal::Create(width, height));
        ASSERT_NE(screen, nullptr);
        gui::UseScreenContext(screen.get());
        gui::HidePointer();
        gui::drawingOrigin = {};
        gui::ClearBoxClip();
    }
    void SetUp() override { SetUpScreen(64, 48); }
    void TearDown() override {
        gui::HidePointer();
        gui::UseScreenContext(nullptr);
    }
    uint8_t At(int x, int y) const { return screen->Pixels()[y * screen->Width() + x]; }
    int CountColour(uint8_t colour) const {
        int count = 0;
        for (int i = 0; i < screen->Width() * screen->Height(); ++i) count += screen->Pixels()[i] == colour;
        return count;
    }
    void Clear(uint8_t colour) { std::fill(screen->Pixels(), screen->Pixels() + screen->Width() * screen->Height(), colour); }

    // Compares the screen with goldens/<name>.png; VEXO_UPDATE_GOLDENS=1
    // rewrites the golden instead.
    void ExpectGolden(const std::string& name) { ExpectGoldenIn(GoldensBeside(__FILE__), name); }
    // The same with the goldens of another test area, which keeps its own.
    void ExpectGoldenIn(const std::string& directory, const std::string& name) {
        std::string path = directory + name + ".png";
        IndexedImage actual;
        actual.width = screen->Width();
        actual.height = screen->Height();
        actual.pixels.assign(screen->Pixels(), screen->Pixels() + actual.width * actual.height);
        actual.palette.assign(screen->palette, screen->palette + 768);
        if (const char* update = std::getenv("VEXO_UPDATE_GOLDENS"); update && *update == '1') {
            ASSERT_TRUE(WriteIndexedPng(path, actual));
            return;
        }
        IndexedImage golden;
        ASSERT_TRUE(ReadIndexedPng(path, golden)) << "missing golden " << path;
        ASSERT_EQ(golden.width, actual.width);
        ASSERT_EQ(golden.height, actual.height);
        int differences = 0;
        for (size_t i = 0; i < actual.pixels.size(); ++i) {
            if (golden.pixels[i] != actual.pixels[i] && differences++ < 5) {
                ADD_FAILURE() << name << ": pixel (" << i % actual.width << ", " << i / actual.width << ") is "
                              << int(actual.pixels[i]) << ", golden " << int(golden.pixels[i]);
            }
        }
        EXPECT_EQ(differences, 0);
    }

    std::unique_ptr<gui::Bitmap256pal> screen;
};
