// Display contexts: where pixels go. The screen (through a linear frame
// buffer or through bank windows) and off-screen 8-bit bitmaps share one
// interface; the visibility mask lets the window manager clip drawing to the
// visible parts of overlapping windows.
//
// Every primitive clips to the context's extent, so no coordinate, window or
// text position can write outside the pixel memory.
#pragma once

#include <cstdint>

#include "gui/font.h"
#include "gui/geometry.h"

namespace gui {

class Bitmap256;

class DC256 {
public:
    DC256(uint32_t bytesPerLine, int width, int height);

    virtual const char* GetName() const { return "Default"; }
    virtual void PutPixel(Point p, uint8_t colour);
    virtual void HLine(int x1, int x2, int y, uint8_t colour);
    virtual void PutImage(Point p, const Bitmap256& image);
    virtual uint8_t* WriteAddress(uint32_t offset) = 0;
    virtual uint8_t* ReadAddress(uint32_t offset) = 0;
    // Stores WriteAddress(offset) and returns how many bytes may be written
    // contiguously from there.
    virtual uint32_t WriteSpan(uint8_t** address, uint32_t offset);
    virtual ~DC256();
    // Entries first..last from 8-bit red, green, blue triples.
    virtual void SetPalette(int first, int last, const uint8_t* rgb) = 0;
    virtual void SetBorderColour(uint8_t colour) {}
    virtual uint32_t ReadSpan(uint8_t** address, uint32_t offset);
    virtual void VLine(int x, int y1, int y2, uint8_t colour);
    virtual int GetHeight() const { return height_; }
    virtual void DrawGlyphOpaque(int x, int y, const BitmapFont& font, uint8_t character,
                                 uint8_t foreground, uint8_t background);
    // A 5-pixel cell: columns 0..4 take bits 7, 5, 3, 1, 0 of each row.
    virtual void DrawGlyphNarrow(int x, int y, const BitmapFont& font, uint8_t character,
                                 uint8_t foreground, uint8_t background);
    virtual void DrawGlyphTransparent(int x, int y, const BitmapFont& font, uint8_t character,
                                      uint8_t colour);

    DC256(const DC256&) = delete;
    DC256& operator=(const DC256&) = delete;

    // Copies the sub-rectangle `source` of the image with its top-left
    // corner at p (mask-aware).
    void PutImagePart(Point p, const Bitmap256& image, Rect source);
    // Copies the pixels at p, of the image's size, into the image.
    void GetImage(Point p, Bitmap256& image);
    uint8_t GetPixel(Point p);  // 0 outside the extent

    // Visibility mask: one bit per pixel offset, most significant bit first.
    bool AllocMask(uint32_t rows);
    void FillMask(bool visible);
    void SetMaskRect(Rect rect, bool visible);
    bool MaskBit(uint32_t offset) const;

    // The extent drawing is clipped to.
    int ExtentWidth() const { return width_; }
    int ExtentHeight() const { return height_; }

    uint32_t bytesPerLine;
    uint8_t maskEnabled = 0;
    uint32_t* maskBits = nullptr;
    uint32_t maskStride = 0;
    uint32_t maskRows = 0;

protected:
    // True when unmasked glyph rows may be written straight to WriteAddress.
    virtual bool DirectGlyphRows() const { return false; }
    bool Masking() const { return maskEnabled != 0 && maskBits != nullptr; }
    bool WritableAt(uint32_t offset) const { return !Masking() || MaskBit(offset); }
    void FillRun(uint32_t offset, uint32_t count, uint8_t colour);
    void CopyRun(uint32_t offset, const uint8_t* source, uint32_t count);
    // Calls run(offset, count) for each visible stretch of [offset, end).
    template <typename RunFunction>
    void ForVisibleRuns(uint32_t offset, uint32_t end, RunFunction run);
    uint32_t NextMaskBit(uint32_t offset, uint32_t end, bool value) const;
    bool GlyphCellInside(int x, int y, int width, const BitmapFont& font) const;

    int width_;
    int height_;
    uint32_t maskWords_ = 0;
};

// Screen through a linear frame buffer mapped from physical memory.
class VESADC256Linear : public DC256 {
public:
    VESADC256Linear(uint8_t* frameBuffer, uint32_t bytesPerLine, int width, int height);
    ~VESADC256Linear() override;
    const char* GetName() const override { return "Linear"; }
    // Write access marks the frame buffer for the next present.
    uint8_t* WriteAddress(uint32_t offset) override;
    uint8_t* ReadAddress(uint32_t offset) override { return frameBuffer_ + offset; }
    uint32_t WriteSpan(uint8_t** address, uint32_t offset) override;
    uint32_t ReadSpan(uint8_t** address, uint32_t offset) override;
    void SetPalette(int first, int last, const uint8_t* rgb) override;
    void SetBorderColour(uint8_t colour) override;
    int GetHeight() const override { return static_cast<int>(maskRows); }

protected:
    bool DirectGlyphRows() const override { return !Masking(); }

private:
    uint8_t* frameBuffer_;
};

// Screen through two bank windows of the display adapter.
class VESADC256Banked : public DC256 {
public:
    struct Windows {
        uint32_t sizeBytes = 65536;
        uint8_t granularityShift = 16;
        uint8_t writeWindow = 0;  // 0 = A, 1 = B
        uint8_t readWindow = 0;
    };
    VESADC256Banked(const Windows& windows, uint32_t bytesPerLine, int width, int height);
    const char* GetName() const override { return "Banked"; }
    // Write access marks the frame buffer for the next present.
    uint8_t* WriteAddress(uint32_t offset) override;
    uint8_t* ReadAddress(uint32_t offset) override;
    uint32_t WriteSpan(uint8_t** address, uint32_t offset) override;
    uint32_t ReadSpan(uint8_t** address, uint32_t offset) override;
    void SetPalette(int first, int last, const uint8_t* rgb) override;
    void SetBorderColour(uint8_t colour) override;
    int GetHeight() const override { return static_cast<int>(maskRows); }

    uint32_t windowPosition[2] = {0, 0};
    uint8_t writeWindow;
    uint8_t readWindow;
    uint32_t windowSize;
    uint8_t granularityShift;

private:
    uint8_t* Translate(int window, uint32_t offset);
};

// Off-screen image; its width is bytesPerLine.
class Bitmap256 : public DC256 {
public:
    // Null when the pixels cannot be allocated or the size is unusable.
    static Bitmap256* Create(int width, int height);
    ~Bitmap256() override;
    uint8_t* WriteAddress(uint32_t offset) override { return pixels_ + offset; }
    uint8_t* ReadAddress(uint32_t offset) override { return pixels_ + offset; }
    uint32_t WriteSpan(uint8_t** address, uint32_t offset) override;
    uint32_t ReadSpan(uint8_t** address, uint32_t offset) override;
    void SetPalette(int first, int last, const uint8_t* rgb) override {}
    virtual int GetWidth() const { return width_; }

    uint8_t* Pixels() { return pixels_; }
    const uint8_t* Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

protected:
    Bitmap256(int width, int height, uint8_t* pixels, bool owned);
    bool DirectGlyphRows() const override { return !Masking(); }
    static uint8_t* AllocatePixels(int width, int height);

    uint8_t* pixels_;
    bool owned_;
};

// A bitmap with its own 256-entry palette.
class Bitmap256pal : public Bitmap256 {
public:
    static Bitmap256pal* Create(int width, int height);
    void SetPalette(int first, int last, const uint8_t* rgb) override;
    uint8_t palette[768] = {};

private:
    using Bitmap256::Bitmap256;
};

// A bitmap over pixel memory it does not own (image data of the program).
class StaticBitmap256 : public Bitmap256 {
public:
    StaticBitmap256(int width, int height, const uint8_t* pixels);
};

}  // namespace gui
