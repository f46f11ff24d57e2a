// Points and rectangles of the toolkit: signed 16-bit coordinates;
// rectangles are inclusive on all sides. Handlers exchange points packed in
// one 32-bit word, x in the low half and y in the high half.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gui {

struct Point {
    int16_t x = 0;
    int16_t y = 0;

    friend bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
    friend Point operator+(Point a, Point b) {
        return {static_cast<int16_t>(a.x + b.x), static_cast<int16_t>(a.y + b.y)};
    }
    friend Point operator-(Point a, Point b) {
        return {static_cast<int16_t>(a.x - b.x), static_cast<int16_t>(a.y - b.y)};
    }
};

inline uint32_t PackPoint(Point p) {
    return static_cast<uint16_t>(p.x) | (static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16);
}
inline Point UnpackPoint(uint32_t packed) {
    return {static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)};
}

struct Rect {
    int16_t x1 = 0;
    int16_t y1 = 0;
    int16_t x2 = 0;
    int16_t y2 = 0;

    constexpr Rect() = default;
    // The corners, inclusive; layout code computes them in int.
    constexpr Rect(int left, int top, int right, int bottom)
        : x1(static_cast<int16_t>(left)),
          y1(static_cast<int16_t>(top)),
          x2(static_cast<int16_t>(right)),
          y2(static_cast<int16_t>(bottom)) {}

    friend bool operator==(const Rect& a, const Rect& b) {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    }
    Point TopLeft() const { return {x1, y1}; }
    bool Contains(Point p) const { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }
    bool Empty() const { return x2 < x1 || y2 < y1; }
    bool Overlaps(const Rect& o) const {
        return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2;
    }
    Rect Offset(Point d) const {
        return {static_cast<int16_t>(x1 + d.x), static_cast<int16_t>(y1 + d.y),
                static_cast<int16_t>(x2 + d.x), static_cast<int16_t>(y2 + d.y)};
    }
    // May be empty (x2 < x1 or y2 < y1) when the two do not meet.
    Rect Intersect(const Rect& o) const {
        return {std::max(x1, o.x1), std::max(y1, o.y1), std::min(x2, o.x2), std::min(y2, o.y2)};
    }
};

}  // namespace gui
