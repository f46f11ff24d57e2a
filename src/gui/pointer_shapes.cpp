// The ten pointer shapes, drawn here: 0 transparent, 64 outline (black
// through the palette), 128 fill (white).
#include <cmath>
#include <cstring>

#include "gui/pointer.h"

namespace gui {
namespace {

constexpr uint8_t kOutline = 64;
constexpr uint8_t kFill = 128;

// The arrow, with its tip on the hot spot (0, 0).
const char* const kArrow[] = {
    "o",
    "oo",
    "o#o",
    "o##o",
    "o###o",
    "o####o",
    "o#####o",
    "o######o",
    "o#######o",
    "o########o",
    "o#####oooo",
    "o##o##o",
    "o#oo##o",
    "oo  o##o",
    "o   o##o",
    "     o##o",
    "     o##o",
    "      oo",
};

// Each row ends at its terminating character, so art rows can be shorter than 32. Pixels past a
// row's end keep their earlier value, which the table's memset made transparent. Any character
// other than '#' or 'o' writes 0.
void FromArt(PointerShape& shape, const char* const* rows, int count) {
    for (int y = 0; y < count; ++y) {
        for (int x = 0; rows[y][x] && x < 32; ++x) {
            char c = rows[y][x];
            shape.pixels[y * 32 + x] = c == '#' ? kFill : c == 'o' ? kOutline : 0;
        }
    }
}

// Rings every filled pixel with outline, so the shape shows on any colour.
void Outline(PointerShape& shape) {
    // Only transparent pixels are changed, and they become outline, never fill. So pixels outlined
    // during the pass do not spread the ring further. One pixel of outline goes on each side,
    // including diagonally.
    uint8_t* p = shape.pixels;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (p[y * 32 + x] != 0) continue;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < 32 && ny < 32 && p[ny * 32 + nx] == kFill) {
                        p[y * 32 + x] = kOutline;
                    }
                }
            }
        }
    }
}

// An arrow pointing at the hot spot from the direction (dx, dy).
void ResizeArrow(PointerShape& shape, double dx, double dy) {
    // The direction is normalised, so along and across are distances in pixels; (dx, dy) must not
    // be (0, 0). For the left arrow, hot (2, 8) and direction (1, 0), pixel (8, 13) has along 6
    // and across 5, which is within 6 * 0.9 + 0.5, so it is part of the head.
    double length = std::sqrt(dx * dx + dy * dy);
    dx /= length;
    dy /= length;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            double vx = x - shape.hotX, vy = y - shape.hotY;
            double along = vx * dx + vy * dy;
            double across = std::fabs(vx * dy - vy * dx);
            // The head is a cone widening away from the hot spot for 6.5 pixels. The shaft is
            // about 2.4 pixels wide and 15 long.
            bool head = along >= 0 && along <= 6.5 && across <= along * 0.9 + 0.5;
            bool shaft = along >= 0 && along <= 15 && across <= 1.2;
            if (head || shaft) shape.pixels[y * 32 + x] = kFill;
        }
    }
    Outline(shape);
}

// An hourglass around the centre.
void Hourglass(PointerShape& shape) {
    for (int y = 5; y <= 25; ++y) {
        // Rows 5 and 25 are the 17-pixel caps. Between them the half width grows with the distance
        // from row 15: row 15 gives 1 (3 pixels), row 6 gives 1 + 54 / 10 = 6 (13 pixels).
        int half = (y == 5 || y == 25) ? 8 : 1 + (std::abs(y - 15) * 6) / 10;
        for (int x = 15 - half; x <= 15 + half; ++x) shape.pixels[y * 32 + x] = kFill;
    }
    Outline(shape);
}

struct ShapeTable {
    PointerShape shapes[PointerShapeCount];

    ShapeTable() {
        // Every pixel starts transparent, and only the drawn parts are overwritten.
        std::memset(shapes, 0, sizeof shapes);
        Set(PointerArrow, 0, 0);
        FromArt(shapes[PointerArrow], kArrow, sizeof kArrow / sizeof kArrow[0]);
        Set(PointerBusy, 15, 15);
        Hourglass(shapes[PointerBusy]);
        struct Resize {
            int id;
            int16_t hotX, hotY;
            double dx, dy;
        };
        // The arrow body lies on the side the direction points to from the hot spot. So each tip
        // sits at its hot spot, two pixels in from the edge or corner it names, and the body
        // extends into the square.
        const Resize resizes[] = {
            {PointerResizeLeft, 2, 8, 1, 0},         {PointerResizeRight, 29, 8, -1, 0},
            {PointerResizeTop, 8, 2, 0, 1},          {PointerResizeBottom, 8, 29, 0, -1},
            {PointerResizeTopLeft, 2, 2, 1, 1},      {PointerResizeTopRight, 29, 2, -1, 1},
            {PointerResizeBottomLeft, 2, 29, 1, -1}, {PointerResizeBottomRight, 29, 29, -1, -1},
        };
        for (const Resize& r : resizes) {
            // ResizeArrow measures from the hot spot, so the hot spot must be set first.
            Set(r.id, r.hotX, r.hotY);
            ResizeArrow(shapes[r.id], r.dx, r.dy);
        }
    }

    void Set(int id, int16_t hotX, int16_t hotY) {
        shapes[id].hotX = hotX;
        shapes[id].hotY = hotY;
    }
};

}  // namespace

const PointerShape* GetPointerShape(int id) {
    // Built once, on the first call; ids outside the table give null.
    static const ShapeTable table;
    if (id < 0 || id >= PointerShapeCount) return nullptr;
    return &table.shapes[id];
}

}  // namespace gui
