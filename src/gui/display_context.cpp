/*
 * Draws on 256-colour surfaces, each addressed by a linear byte offset of y * bytesPerLine + x:
 * DC256 does the clipping, optional visibility masking and run splitting, and each subclass
 * supplies the pointer for an offset and how many bytes are contiguous from there. Drawing calls
 * clip to width and height first, then ForVisibleRuns splits a row into runs the mask shows, and
 * FillRun or CopyRun cut each run into spans the subclass allows. The linear screen context hands
 * out frame buffer addresses, the banked one slides a VESA window over video memory and remembers
 * its position, and the bitmaps hand out addresses in a packed buffer in memory. Screen palettes
 * go to the DAC scaled to 6 bits, while Bitmap256pal keeps its own 8-bit copy.
 */
#include "gui/display_context.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/interrupt_lock.h"
#include "platform/sdl_video.h"

namespace gui {

// ---------------------------------------------------------------------------
// DC256

DC256::DC256(uint32_t bytesPerLine, int width, int height)
    : bytesPerLine(bytesPerLine), width_(std::max(width, 0)), height_(std::max(height, 0)) {}

DC256::~DC256() { delete[] maskBits; }

uint32_t DC256::WriteSpan(uint8_t** address, uint32_t offset) {
    *address = WriteAddress(offset);
    // A contiguous buffer reports a long span, so FillRun and CopyRun, which take the smaller of
    // span and count, handle a run in pieces of at most 65535 bytes.
    return 65535;
}

uint32_t DC256::ReadSpan(uint8_t** address, uint32_t offset) {
    *address = ReadAddress(offset);
    return 65535;
}

// Bits are stored most significant first: offset 33 is word 1, shifted right by 31 - 1 = 30.
// Offsets past the mask count as hidden.
bool DC256::MaskBit(uint32_t offset) const {
    uint32_t word = offset / 32;
    if (word >= maskWords_) return false;
    return (maskBits[word] >> (31 - offset % 32)) & 1;
}

bool DC256::AllocMask(uint32_t rows) {
    delete[] maskBits;
    maskBits = nullptr;
    maskWords_ = 0;
    // Bytes of whole words per row, e.g. a bytesPerLine of 640 gives 20 words, 80 bytes.
    maskStride = (bytesPerLine / 32) * 4;
    maskRows = rows;
    // The mask is addressed by linear pixel offset, so it covers every
    // offset of the rows even when a row is not a whole number of words.
    uint64_t words = (static_cast<uint64_t>(bytesPerLine) * rows + 31) / 32;
    // Zero rows or a zero pitch counts as success with no mask, while more than 2^26 words (256
    // MiB) fails.
    if (words == 0 || words > (1u << 26)) return words == 0;
    // Value-initialised, so every pixel starts hidden until FillMask or SetMaskRect shows some.
    maskBits = new (std::nothrow) uint32_t[words]();
    if (!maskBits) {
        maskRows = 0;
        return false;
    }
    maskWords_ = static_cast<uint32_t>(words);
    return true;
}

void DC256::FillMask(bool visible) {
    if (maskBits) std::fill(maskBits, maskBits + maskWords_, visible ? 0xFFFFFFFFu : 0u);
}

void DC256::SetMaskRect(Rect rect, bool visible) {
    if (!maskBits) return;
    int x1 = std::max<int>(rect.x1, 0);
    // Columns are clipped to the pitch and rows to maskRows rather than to the drawable width and
    // height.
    int x2 = std::min<int>(rect.x2, static_cast<int>(bytesPerLine) - 1);
    int y1 = std::max<int>(rect.y1, 0);
    int y2 = std::min<int>(rect.y2, static_cast<int>(maskRows) - 1);
    for (int y = y1; y <= y2; ++y) {
        uint32_t offset = static_cast<uint32_t>(y) * bytesPerLine + x1;
        uint32_t end = static_cast<uint32_t>(y) * bytesPerLine + x2 + 1;
        while (offset < end) {
            uint32_t word = offset / 32;
            uint32_t first = offset % 32;
            uint32_t count = std::min<uint32_t>(32 - first, end - offset);
            // 1u << 32 is undefined, hence the full-word case. For offset 40 to end 50: word 1,
            // first 8, count 10, giving ((1 << 10) - 1) << 14, which sets the bits for offsets 40
            // to 49.
            uint32_t bits = (count == 32 ? 0xFFFFFFFFu : ((1u << count) - 1) << (32 - first - count));
            if (word < maskWords_) {
                if (visible) maskBits[word] |= bits;
                else maskBits[word] &= ~bits;
            }
            offset += count;
        }
    }
}

// The first offset in [offset, end) whose mask bit equals value, or end.
uint32_t DC256::NextMaskBit(uint32_t offset, uint32_t end, bool value) const {
    while (offset < end) {
        uint32_t word = offset / 32;
        // A word beyond the mask reads as all hidden: a search for a visible bit ends at end, and
        // a search for a hidden one stops right here.
        if (word >= maskWords_) return value ? end : offset;
        uint32_t bits = value ? maskBits[word] : ~maskBits[word];
        // Clears the bits before offset inside this word, so countl_zero finds the first match at
        // or after it. The min with end below is needed because that match can lie past end in the
        // same word.
        bits &= 0xFFFFFFFFu >> (offset % 32);
        if (bits != 0) {
            uint32_t found = word * 32 + static_cast<uint32_t>(std::countl_zero(bits));
            return std::min(found, end);
        }
        offset = (word + 1) * 32;
    }
    return end;
}

template <typename RunFunction>
void DC256::ForVisibleRuns(uint32_t offset, uint32_t end, RunFunction run) {
    // Without masking the whole range is one run. Otherwise the loop alternates between the next
    // visible bit and the next hidden one, e.g. a row of [0, 32) with 10 to 19 shown calls run(10,
    // 10) once.
    if (!Masking()) {
        if (offset < end) run(offset, end - offset);
        return;
    }
    while (offset < end) {
        uint32_t start = NextMaskBit(offset, end, true);
        if (start >= end) break;
        uint32_t stop = NextMaskBit(start, end, false);
        run(start, stop - start);
        offset = stop;
    }
}

// The loop is there because a span can end before count does, at a banked window's edge. A zero
// span or null address stops it, leaving the rest of the run unpainted.
void DC256::FillRun(uint32_t offset, uint32_t count, uint8_t colour) {
    while (count > 0) {
        uint8_t* address = nullptr;
        uint32_t span = std::min(WriteSpan(&address, offset), count);
        if (span == 0 || !address) return;
        std::memset(address, colour, span);
        offset += span;
        count -= span;
    }
}

void DC256::CopyRun(uint32_t offset, const uint8_t* source, uint32_t count) {
    while (count > 0) {
        uint8_t* address = nullptr;
        uint32_t span = std::min(WriteSpan(&address, offset), count);
        if (span == 0 || !address) return;
        std::memcpy(address, source, span);
        offset += span;
        source += span;
        count -= span;
    }
}

// Out-of-bounds points are dropped, and so are pixels WritableAt refuses.
void DC256::PutPixel(Point p, uint8_t colour) {
    if (p.x < 0 || p.y < 0 || p.x >= width_ || p.y >= height_) return;
    uint32_t offset = static_cast<uint32_t>(p.y) * bytesPerLine + p.x;
    if (!WritableAt(offset)) return;
    if (uint8_t* address = WriteAddress(offset)) *address = colour;
}

uint8_t DC256::GetPixel(Point p) {
    if (p.x < 0 || p.y < 0 || p.x >= width_ || p.y >= height_) return 0;
    uint8_t* address = ReadAddress(static_cast<uint32_t>(p.y) * bytesPerLine + p.x);
    return address ? *address : 0;
}

void DC256::HLine(int x1, int x2, int y, uint8_t colour) {
    // Rejects reversed lines and rows off the context before x is clamped. The check after
    // clamping catches lines wholly left or right of it.
    if (x2 < x1 || y < 0 || y >= height_) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width_ - 1);
    if (x2 < x1) return;
    uint32_t offset = static_cast<uint32_t>(y) * bytesPerLine + x1;
    ForVisibleRuns(offset, offset + (x2 - x1 + 1),
                   [&](uint32_t start, uint32_t count) { FillRun(start, count, colour); });
}

// Each row is a different offset, so pixels are checked and written one at a time. A reversed y
// range draws nothing.
void DC256::VLine(int x, int y1, int y2, uint8_t colour) {
    if (x < 0 || x >= width_) return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, height_ - 1);
    for (int y = y1; y <= y2; ++y) {
        uint32_t offset = static_cast<uint32_t>(y) * bytesPerLine + x;
        if (!WritableAt(offset)) continue;
        if (uint8_t* address = WriteAddress(offset)) *address = colour;
    }
}

void DC256::PutImage(Point p, const Bitmap256& image) {
    PutImagePart(p, image,
                 {0, 0, static_cast<int16_t>(image.Width() - 1), static_cast<int16_t>(image.Height() - 1)});
}

void DC256::PutImagePart(Point p, const Bitmap256& image, Rect source) {
    // Clip the source to the image, then the destination to this context.
    int sx1 = std::max<int>(source.x1, 0), sy1 = std::max<int>(source.y1, 0);
    int sx2 = std::min<int>(source.x2, image.Width() - 1), sy2 = std::min<int>(source.y2, image.Height() - 1);
    int dx = p.x + (sx1 - source.x1), dy = p.y + (sy1 - source.y1);
    // Moving the destination onto the context moves the source start by the same amount: p.x = -3
    // with source x1 = 0 gives sx1 = 3 and dx = 0.
    if (dx < 0) { sx1 -= dx; dx = 0; }
    if (dy < 0) { sy1 -= dy; dy = 0; }
    // Trims the source so the copy ends at the context's right and bottom edges.
    sx2 = std::min(sx2, sx1 + (width_ - 1 - dx));
    sy2 = std::min(sy2, sy1 + (height_ - 1 - dy));
    if (sx2 < sx1 || sy2 < sy1) return;
    uint32_t count = static_cast<uint32_t>(sx2 - sx1 + 1);
    for (int sy = sy1; sy <= sy2; ++sy) {
        const uint8_t* row = image.Pixels() + static_cast<size_t>(sy) * image.bytesPerLine + sx1;
        uint32_t offset = static_cast<uint32_t>(dy + sy - sy1) * bytesPerLine + dx;
        ForVisibleRuns(offset, offset + count, [&](uint32_t start, uint32_t n) {
            // start - offset is how far into the destination row the visible run begins, and the
            // same distance applies in the source row.
            CopyRun(start, row + (start - offset), n);
        });
    }
}

// Image pixels whose place lies off the context are left as they were.
void DC256::GetImage(Point p, Bitmap256& image) {
    for (int y = 0; y < image.Height(); ++y) {
        int sy = p.y + y;
        if (sy < 0 || sy >= height_) continue;
        for (int x = 0; x < image.Width();) {
            int sx = p.x + x;
            // Skips x forward to the first column that lies on the context.
            if (sx < 0) { x -= sx; continue; }
            if (sx >= width_) break;
            uint8_t* address = nullptr;
            uint32_t available = ReadSpan(&address, static_cast<uint32_t>(sy) * bytesPerLine + sx);
            // Bounded by the read span (a banked window's end), the image's remaining width and
            // the context's remaining width.
            uint32_t count = std::min<uint32_t>({available, static_cast<uint32_t>(image.Width() - x),
                                                 static_cast<uint32_t>(width_ - sx)});
            if (count == 0 || !address) break;
            std::memcpy(image.Pixels() + static_cast<size_t>(y) * image.bytesPerLine + x, address, count);
            x += static_cast<int>(count);
        }
    }
}

// With the whole cell inside, the direct paths write glyph rows with no per-pixel clipping.
bool DC256::GlyphCellInside(int x, int y, int width, const BitmapFont& font) const {
    return x >= 0 && y >= 0 && x + width <= width_ && y + font.height <= height_;
}

void DC256::DrawGlyphOpaque(int x, int y, const BitmapFont& font, uint8_t character,
                            uint8_t foreground, uint8_t background) {
    // The direct path writes each 8-pixel row through one WriteAddress pointer, leftmost pixel
    // from the high bit. Otherwise PutPixel clips and checks WritableAt for each pixel.
    bool direct = DirectGlyphRows() && GlyphCellInside(x, y, 8, font);
    for (int r = 0; r < font.height; ++r) {
        uint8_t bits = font.Row(character, r);
        if (direct) {
            uint8_t* row = WriteAddress(static_cast<uint32_t>(y + r) * bytesPerLine + x);
            for (int k = 0; k < 8; ++k) row[k] = (bits >> (7 - k)) & 1 ? foreground : background;
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            PutPixel({static_cast<int16_t>(x + k), static_cast<int16_t>(y + r)},
                     (bits >> (7 - k)) & 1 ? foreground : background);
        }
    }
}

void DC256::DrawGlyphNarrow(int x, int y, const BitmapFont& font, uint8_t character,
                            uint8_t foreground, uint8_t background) {
    // The five drawn columns come from these bits of each 8-bit font row.
    static constexpr int kBits[5] = {7, 5, 3, 1, 0};
    bool direct = DirectGlyphRows() && GlyphCellInside(x, y, 5, font);
    for (int r = 0; r < font.height; ++r) {
        uint8_t bits = font.Row(character, r);
        uint8_t* row = direct ? WriteAddress(static_cast<uint32_t>(y + r) * bytesPerLine + x) : nullptr;
        for (int k = 0; k < 5; ++k) {
            uint8_t colour = (bits >> kBits[k]) & 1 ? foreground : background;
            if (row) row[k] = colour;
            else PutPixel({static_cast<int16_t>(x + k), static_cast<int16_t>(y + r)}, colour);
        }
    }
}

void DC256::DrawGlyphTransparent(int x, int y, const BitmapFont& font, uint8_t character,
                                 uint8_t colour) {
    bool direct = DirectGlyphRows() && GlyphCellInside(x, y, 8, font);
    for (int r = 0; r < font.height; ++r) {
        uint8_t bits = font.Row(character, r);
        // Only set bits are drawn, so rows with none are skipped without fetching an address.
        if (bits == 0) continue;
        uint8_t* row = direct ? WriteAddress(static_cast<uint32_t>(y + r) * bytesPerLine + x) : nullptr;
        for (int k = 0; k < 8; ++k) {
            if (!((bits >> (7 - k)) & 1)) continue;
            if (row) row[k] = colour;
            else PutPixel({static_cast<int16_t>(x + k), static_cast<int16_t>(y + r)}, colour);
        }
    }
}

// ---------------------------------------------------------------------------
// Screen contexts

namespace {
// The range is clamped to 0..255, and rgb must hold three bytes for each entry from first. Each
// 8-bit component is divided by 4 for the DAC's 6-bit range (255 becomes 63). 768 bytes holds all
// 256 entries.
void ProgramDac(int first, int last, const uint8_t* rgb) {
    first = std::max(first, 0);
    last = std::min(last, 255);
    if (last < first) return;
    uint8_t dac[768];
    int count = last - first + 1;
    for (int i = 0; i < count * 3; ++i) dac[i] = rgb[i] / 4;
    platform::SetDacPalette(first, count, dac);
}
}  // namespace

VESADC256Linear::VESADC256Linear(uint8_t* frameBuffer, uint32_t bytesPerLine, int width, int height)
    : DC256(bytesPerLine, width, height), frameBuffer_(frameBuffer) {}

// The context unmaps the frame buffer it was given when it is destroyed.
VESADC256Linear::~VESADC256Linear() { platform::UnmapPhysicalMemory(frameBuffer_); }

uint8_t* VESADC256Linear::WriteAddress(uint32_t offset) {
    // Every write address is reported to the platform as written before it is returned.
    platform::MarkFrameBufferWritten();
    return frameBuffer_ + offset;
}

uint32_t VESADC256Linear::WriteSpan(uint8_t** address, uint32_t offset) {
    *address = WriteAddress(offset);
    return 2048;
}

uint32_t VESADC256Linear::ReadSpan(uint8_t** address, uint32_t offset) {
    *address = ReadAddress(offset);
    return 2048;
}

void VESADC256Linear::SetPalette(int first, int last, const uint8_t* rgb) { ProgramDac(first, last, rgb); }
void VESADC256Linear::SetBorderColour(uint8_t colour) { platform::SetOverscanColour(colour); }

VESADC256Banked::VESADC256Banked(const Windows& windows, uint32_t bytesPerLine, int width, int height)
    : DC256(bytesPerLine, width, height),
      writeWindow(windows.writeWindow),
      readWindow(windows.readWindow),
      windowSize(windows.sizeBytes),
      granularityShift(windows.granularityShift) {}

// Each window keeps its own position, and the adapter is called only when offset falls outside
// [position, position + windowSize). With granularityShift 16, offset 0x12345 gives granule 1 and
// position 0x10000, so the address is base + 0x2345.
uint8_t* VESADC256Banked::Translate(int window, uint32_t offset) {
    uint32_t& position = windowPosition[window];
    if (offset < position || offset - position >= windowSize) {
        // Nothing may run between the adapter call and the bookkeeping.
        platform::InterruptGuard guard;
        uint32_t granules = offset >> granularityShift;
        platform::VbeSetWindowPosition(window, granules);
        position = granules << granularityShift;
    }
    uint8_t* base = platform::VbeWindowAddress(window);
    return base ? base + (offset - position) : nullptr;
}

uint8_t* VESADC256Banked::WriteAddress(uint32_t offset) {
    platform::MarkFrameBufferWritten();
    return Translate(writeWindow, offset);
}
uint8_t* VESADC256Banked::ReadAddress(uint32_t offset) { return Translate(readWindow, offset); }

uint32_t VESADC256Banked::WriteSpan(uint8_t** address, uint32_t offset) {
    *address = WriteAddress(offset);
    // Bytes left in the window after offset. It must be computed after WriteAddress, which may
    // have just moved the window: windowSize 0x10000 at position 0x10000 leaves 0xDCBB bytes from
    // 0x12345.
    return windowSize - (offset - windowPosition[writeWindow]);
}

uint32_t VESADC256Banked::ReadSpan(uint8_t** address, uint32_t offset) {
    *address = ReadAddress(offset);
    return windowSize - (offset - windowPosition[readWindow]);
}

void VESADC256Banked::SetPalette(int first, int last, const uint8_t* rgb) { ProgramDac(first, last, rgb); }
void VESADC256Banked::SetBorderColour(uint8_t colour) { platform::SetOverscanColour(colour); }

// ---------------------------------------------------------------------------
// Bitmaps

namespace {
// The cap on a bitmap's area.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 26;
}

// Non-positive sizes and areas above the cap give null. Pixels start zeroed.
uint8_t* Bitmap256::AllocatePixels(int width, int height) {
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxBitmapPixels) return nullptr;
    return new (std::nothrow) uint8_t[static_cast<size_t>(width) * height]();
}

// Rows are packed: the pitch equals the width.
Bitmap256::Bitmap256(int width, int height, uint8_t* pixels, bool owned)
    : DC256(static_cast<uint32_t>(std::max(width, 0)), width, height), pixels_(pixels), owned_(owned) {}

Bitmap256::~Bitmap256() {
    if (owned_) delete[] pixels_;
}

// On success the bitmap owns its pixels. If the object cannot be allocated, the pixels are freed
// here.
Bitmap256* Bitmap256::Create(int width, int height) {
    uint8_t* pixels = AllocatePixels(width, height);
    if (!pixels) return nullptr;
    Bitmap256* bitmap = new (std::nothrow) Bitmap256(width, height, pixels, true);
    if (!bitmap) delete[] pixels;
    return bitmap;
}

uint32_t Bitmap256::WriteSpan(uint8_t** address, uint32_t offset) {
    *address = WriteAddress(offset);
    return 65535;
}

uint32_t Bitmap256::ReadSpan(uint8_t** address, uint32_t offset) {
    *address = ReadAddress(offset);
    // GetImage caps the count by both widths, so this large span only stops a row from being
    // split.
    return 16777215;
}

Bitmap256pal* Bitmap256pal::Create(int width, int height) {
    uint8_t* pixels = AllocatePixels(width, height);
    if (!pixels) return nullptr;
    Bitmap256pal* bitmap = new (std::nothrow) Bitmap256pal(width, height, pixels, true);
    if (!bitmap) delete[] pixels;
    return bitmap;
}

// Stores the 8-bit triples unscaled, unlike ProgramDac, which divides by 4 for the DAC.
void Bitmap256pal::SetPalette(int first, int last, const uint8_t* rgb) {
    first = std::max(first, 0);
    last = std::min(last, 255);
    if (last < first) return;
    std::memcpy(palette + first * 3, rgb, static_cast<size_t>(last - first + 1) * 3);
}

// Wraps pixels it does not own, so the destructor does not free them.
StaticBitmap256::StaticBitmap256(int width, int height, const uint8_t* pixels)
    : Bitmap256(width, height, const_cast<uint8_t*>(pixels), false) {}

}  // namespace gui
