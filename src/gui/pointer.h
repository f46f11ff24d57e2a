// The mouse pointer, drawn by the program itself over the screen: each
// non-transparent shape byte is ORed into the pixel (outline 64 gives
// black, fill 128 white through the palette layout), and erasing ANDs the
// 32x32 square with 63. Interface colours therefore stay below 64.
#pragma once

#include <cstdint>

#include "gui/geometry.h"

namespace gui {

struct PointerShape {
    int16_t hotX;
    int16_t hotY;
    uint8_t pixels[32 * 32];  // 0 transparent, 64 outline, 128 fill
};

enum PointerShapeId : int {
    PointerArrow,
    PointerBusy,  // centred, shown while files are read
    PointerResizeLeft,
    PointerResizeRight,
    PointerResizeTop,
    PointerResizeBottom,
    PointerResizeTopLeft,
    PointerResizeTopRight,
    PointerResizeBottomLeft,
    PointerResizeBottomRight,
    PointerShapeCount,
};

const PointerShape* GetPointerShape(int id);

enum PointerStateValue : uint8_t { PointerHidden = 0, PointerShown = 1, PointerSuspended = 2 };

uint8_t PointerState();
void ShowPointer();
void HidePointer();
// Marks the pointer as suspended while something is drawn over `screenRect`.
void SuspendPointer(Rect screenRect);
const PointerShape* SetPointerShape(const PointerShape* shape);
// Erases the pointer where it was drawn if it moved, and draws it at
// `position` unless hidden.
void DrawPointer(Point position);

// Brackets a drawing operation over a screen rectangle: suspends a shown
// pointer and shows it again on the way out.
class PointerSuspension {
public:
    explicit PointerSuspension(Rect screenRect);
    ~PointerSuspension();
    PointerSuspension(const PointerSuspension&) = delete;
    PointerSuspension& operator=(const PointerSuspension&) = delete;

private:
    bool wasShown_;
};

}  // namespace gui
