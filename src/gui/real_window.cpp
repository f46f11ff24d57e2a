/*
 * Implements the framed window: painting its face, grip marks and title, and routing mouse, wheel
 * and key input either to window actions or to the widgets in client coordinates. Presses on the
 * title or a resizable edge run modal loops while the left button is held. Each pass of a loop
 * refreshes the screen, reads a mouse snapshot and stops on release or when ModalIdle returns
 * false. Moves and new sizes go through the WindowManager. An Outline previews the rectangle when
 * opaque moving or live resizing is off.
 */
#include "gui/real_window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "gui/button.h"
#include "gui/display_context.h"
#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/pointer.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"

namespace gui {
namespace {

// Closes the window, but only while it is the manager's top window.
constexpr uint32_t kAltF3 = ExtendedKey(106);
// The keys users of other programs try for a window that fills the screen:
// Ctrl+F10 and Ctrl+F5 of multiple-document programs, Alt+F10 of the
// desktops.
constexpr uint32_t kCtrlF10 = ExtendedKey(103);
constexpr uint32_t kAltF10 = ExtendedKey(113);
constexpr uint32_t kCtrlF5 = ExtendedKey(98);
// Width of each title-row box; the title is inset by it on each side that has a box.
constexpr int kTitleBoxWidth = 18;
// A press in the border within this distance of an end of an edge also takes the crossing edge.
// For example, local (10, 2) with horizontal and vertical resizing gives left and top, the
// top-left corner. Grip marks are drawn at the same distance.
constexpr int kGripDistance = 24;
enum Edges { EdgeLeft = 1, EdgeRight = 2, EdgeTop = 4, EdgeBottom = 8 };

// An outline drawn with plain pixel writes over the screen; the pixels
// under it are kept so that it can be taken away again.
class Outline {
public:
    // Hiding first puts back any earlier outline, so the saved pixels never hold outline colour.
    // The mask is switched off so the writes reach the whole screen. Off-screen points are neither
    // saved nor drawn.
    void Show(Rect r) {
        Hide();
        if (!ScreenDC) return;
        ScreenDC->maskEnabled = 0;
        auto visit = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= ScreenDC->ExtentWidth() || y >= ScreenDC->ExtentHeight()) return;
            Point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            saved_.push_back({p, ScreenDC->GetPixel(p)});
        };
        // Rows take the full width and columns only the rows between, so corners are visited once.
        // A one-pixel-high or one-pixel-wide rectangle is not visited twice.
        for (int x = r.x1; x <= r.x2; ++x) {
            visit(x, r.y1);
            if (r.y2 != r.y1) visit(x, r.y2);
        }
        for (int y = r.y1 + 1; y < r.y2; ++y) {
            visit(r.x1, y);
            if (r.x2 != r.x1) visit(r.x2, y);
        }
        for (const SavedPixel& s : saved_) ScreenDC->PutPixel(s.at, 7);
    }
    void Hide() {
        if (ScreenDC) {
            // Restoring in reverse means that a point saved twice ends with its colour from before
            // any outline.
            for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) ScreenDC->PutPixel(it->at, it->colour);
        }
        saved_.clear();
    }
    // The destructor takes the outline away, so a loop left by break still restores the screen.
    ~Outline() { Hide(); }

private:
    struct SavedPixel {
        Point at;
        uint8_t colour;
    };
    std::vector<SavedPixel> saved_;
};

// Zero or any other combination of edges gives the plain arrow.
int PointerShapeForEdges(int edges) {
    switch (edges) {
        case EdgeLeft: return PointerResizeLeft;
        case EdgeRight: return PointerResizeRight;
        case EdgeTop: return PointerResizeTop;
        case EdgeBottom: return PointerResizeBottom;
        case EdgeLeft | EdgeTop: return PointerResizeTopLeft;
        case EdgeRight | EdgeTop: return PointerResizeTopRight;
        case EdgeLeft | EdgeBottom: return PointerResizeBottomLeft;
        case EdgeRight | EdgeBottom: return PointerResizeBottomRight;
        default: return PointerArrow;
    }
}

// An unknown id leaves the current shape in place.
void SetShape(int id) {
    const PointerShape* shape = GetPointerShape(id);
    if (shape) SetPointerShape(shape);
}

}  // namespace

// The insets keep the title text clear of the boxes that AddTitleButtons adds next.
RealWindow::RealWindow(Rect rect, std::string title, uint8_t style) : Window(rect), title(std::move(title)), style(style) {
    if (style & StyleCloseButton) titleLeftInset += kTitleBoxWidth;
    if (style & StyleMaximize) titleRightInset += kTitleBoxWidth;
    AddTitleButtons();
}

void RealWindow::AddTitleButtons() {
    // Client y -18 to -1 is window y 6 to 23, the title row above the client area.
    if (style & StyleCloseButton) Add(new CloseButton({0, -kTitleBoxWidth, kTitleBoxWidth - 1, -1}));
    // Added with an empty rectangle; PlaceMaximizeBox gives it its place.
    if (style & StyleMaximize) Add(new MaximizeButton({}, this));
    PlaceMaximizeBox();
}

// The maximize box keeps to the right end of the title row as the window
// changes width.
void RealWindow::PlaceMaximizeBox() {
    for (EventZone* zone = head; zone; zone = zone->next) {
        if (!dynamic_cast<MaximizeButton*>(zone)) continue;
        // With a client width of 188, the box spans x 170 to 187.
        zone->rect = {ClientWidth() - kTitleBoxWidth, -kTitleBoxWidth, ClientWidth() - 1, -1};
    }
}

bool RealWindow::CanResize(bool horizontally) const {
    return (style & (horizontally ? StyleResizeHorizontal : StyleResizeVertical)) != 0;
}

void RealWindow::Activate(bool active) {
    uint8_t newStyle = active ? (style | StyleActive) : (style & ~StyleActive);
    // An unchanged state returns early, so no redraw happens.
    if (newStyle == style) return;
    style = newStyle;
    if (manager && manager->IsOpen(this)) DrawTitle(active);
}

void RealWindow::SetTitle(std::string newTitle) {
    title = std::move(newTitle);
    if (manager && manager->IsOpen(this)) DrawTitle(style & StyleActive);
}

void RealWindow::DrawTitle(bool active) {
    // DrawTitle also updates StyleActive, so calling it changes the window's style.
    if (active) style |= StyleActive;
    else style &= ~StyleActive;
    // With an empty title the title row is left as the face drew it, without the sunken box.
    if (title.empty()) return;
    int width = Width();
    // Active titles use entries 20 and 7, inactive ones 12 and 0. These are shade 4 of the second
    // and first ramps, and white and black in the default scheme.
    DrawContext dc = ContextAt(origin, active ? 20 : 12, active ? 7 : 0);
    DrawBox3D(dc, {static_cast<int16_t>(6 + titleLeftInset), 6, static_cast<int16_t>(width - 1 - 6 - titleRightInset), 23},
              false);
    int textWidth = TextWidth(Font8x16, TextProportional, title.c_str());
    // For width 200, left inset 18 and text 80 wide: (199 + 18 - 80) / 2 = 68.
    DrawText(dc, (width - 1 + titleLeftInset - textWidth) / 2, 7, Font8x16, title.c_str());
}

void RealWindow::Paint(Point paintOrigin, Rect localRect) {
    int width = Width(), height = Height();
    DrawContext dc = ContextAt(paintOrigin, 12, 0);
    DrawBox3D(dc, LocalRect(width, height), false);
    DrawFrame3D(dc, {5, 5, static_cast<int16_t>(width - 6), static_cast<int16_t>(height - 6)}, true);
    // Grip marks across each resizable edge, 23 and 24 pixels from its ends.
    auto mark = [&](bool horizontalEdge, int along, int from, int to) {
        // A dark line with a light one beside it makes an etched groove. For 12 (shade 4), Darker
        // gives 10 and Lighter gives 14.
        dc.pen = Darker(12);
        if (horizontalEdge) DrawVLine(dc, along, from, to);
        else DrawHLine(dc, from, to, along);
        dc.pen = Lighter(12);
        if (horizontalEdge) DrawVLine(dc, along + 1, from, to);
        else DrawHLine(dc, from, to, along + 1);
    };
    if (style & StyleResizeHorizontal) {
        for (int x : {0, width - kBorder}) {
            // Horizontal lines across each side border at y 23 and height - 25, each doubled one
            // pixel lower.
            mark(false, kGripDistance - 1, x, x + kBorder - 1);
            mark(false, height - 1 - kGripDistance, x, x + kBorder - 1);
        }
    }
    if (style & StyleResizeVertical) {
        for (int y : {0, height - kBorder}) {
            mark(true, kGripDistance - 1, y, y + kBorder - 1);
            mark(true, width - 1 - kGripDistance, y, y + kBorder - 1);
        }
    }
    // The title and maximize box come after the face so they are drawn over it.
    DrawTitle(style & StyleActive);
    PlaceMaximizeBox();
    Point client = paintOrigin + Point{kClientLeft, kClientTop};
    // The widgets are redrawn from the client origin, with the area shifted into client
    // coordinates.
    EventZoneManager::Redraw(client, localRect.Offset({-kClientLeft, -kClientTop}));
}

int RealWindow::ResizeEdgesAt(Point local) const {
    int width = Width(), height = Height();
    int edges = 0;
    // Each axis gives at most one edge, and only for axes the style allows.
    if (style & StyleResizeHorizontal) {
        if (local.x < kGripDistance) edges |= EdgeLeft;
        else if (local.x > width - kGripDistance) edges |= EdgeRight;
    }
    if (style & StyleResizeVertical) {
        if (local.y < kGripDistance) edges |= EdgeTop;
        else if (local.y > height - kGripDistance) edges |= EdgeBottom;
    }
    return edges;
}

bool RealWindow::Mouse(Point local, uint32_t buttonsAndEvents, Point windowOrigin) {
    WindowManager::DispatchScope scope(manager);
    int width = Width(), height = Height();
    bool leftPress = EventsOf(buttonsAndEvents) & EventLeftPressed;
    // The border is the 6-pixel band on every side; the title row lies inside it.
    bool inBorder = local.x < kBorder || local.y < kBorder || local.x >= width - kBorder || local.y >= height - kBorder;
    if (!inBorder) {
        Point client = local - Point{kClientLeft, kClientTop};
        // A press on the title row between the close box and the maximize end moves the window. A
        // double click toggles maximizing only with StyleMaximize and a manager; otherwise it also
        // starts a move.
        if (leftPress && client.y < 0 && client.x >= titleLeftInset && client.x < width - 12 - titleRightInset) {
            bool doubleClick = EventsOf(buttonsAndEvents) & EventLeftDoubleClick;
            if (doubleClick && (style & StyleMaximize) && manager) manager->ToggleMaximized(this);
            else MoveLoop(local);
            return true;
        }
        // Refreshed before the widgets see the event, as the width may have changed.
        PlaceMaximizeBox();
        return EventZoneManager::Mouse(client, buttonsAndEvents, windowOrigin + Point{kClientLeft, kClientTop});
    }
    // Border events are always consumed. Only a left press near an allowed edge starts resizing.
    if (leftPress) {
        int edges = ResizeEdgesAt(local);
        if (edges) ResizeLoop(windowOrigin + local, edges);
    }
    return true;
}

bool RealWindow::Wheel(Point local, int notches, uint8_t modifiers, Point windowOrigin) {
    WindowManager::DispatchScope scope(manager);
    const Point client = local - Point{kClientLeft, kClientTop};
    if (EventZoneManager::Wheel(client, notches, modifiers, windowOrigin + Point{kClientLeft, kClientTop})) return true;
    // Records the window's screen origin before the fallback handler runs.
    drawingOrigin = windowOrigin;
    return OnWheel(client, notches, modifiers);
}

void RealWindow::Hover(Point local, uint32_t buttonsAndEvents) {
    int width = Width(), height = Height();
    bool inBorder = local.x < kBorder || local.y < kBorder || local.x >= width - kBorder || local.y >= height - kBorder;
    // Border spots with no resizable edge map to edges 0, and so to the arrow.
    SetShape(inBorder ? PointerShapeForEdges(ResizeEdgesAt(local)) : PointerArrow);
}

void RealWindow::Leave() { SetShape(PointerArrow); }

bool RealWindow::Key(uint32_t key) {
    WindowManager::DispatchScope scope(manager);
    if (key == kAltF3 && manager && manager->top == this) {
        manager->CloseTop();
        return true;
    }
    if ((style & StyleMaximize) && manager) {
        bool maximized = WindowManager::IsMaximized(this);
        // Ctrl+F10 and Alt+F10 toggle either way, but Ctrl+F5 only restores a maximized window.
        // Every other key goes on to the widgets.
        if (key == kCtrlF10 || key == kAltF10 || (key == kCtrlF5 && maximized)) {
            manager->ToggleMaximized(this);
            return true;
        }
    }
    return EventZoneManager::Key(key, ClientOrigin());
}

void RealWindow::MoveLoop(Point pressLocal) {
    WindowManager* m = manager;
    // Only the manager's top window is moved.
    if (!m || m->top != this) return;
    WindowManager::DispatchScope scope(m);
    uint16_t held = ButtonLeft;
    Point start = origin;
    Point corner = origin;
    int width = Width(), height = Height();
    bool opaque = m->opaqueMove;
    std::unique_ptr<Bitmap256> image;
    bool pointerWasShown = false;
    Outline outline;
    for (;;) {
        RefreshWindows();
        MouseSnapshot snapshot = ReadMouseSnapshot();
        bool released = (snapshot.buttons & held) == 0;
        // Stays on the screen; a window larger than the screen keeps its
        // left and top edges on it.
        int x = std::max(0, std::min(snapshot.x - pressLocal.x, ScreenMaxX - width + 1));
        int y = std::max(0, std::min(snapshot.y - pressLocal.y, ScreenMaxY - height + 1));
        // For x: screen max 639, width 200, pointer 700, press offset 50 gives min(650, 440) =
        // 440. A wider window gets a negative limit and is clamped to 0.
        Point wanted{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        if (!(wanted == corner)) {
            flags &= ~WindowMaximized;  // placed by hand now
            if (opaque) {
                // The image is grabbed once, on the first real movement. If it cannot be made, the
                // loop ends and the window stays put.
                if (!image) {
                    image.reset(Bitmap256::Create(width, height));
                    if (!image || !ScreenDC) break;  // the move does not start
                    // The pointer is hidden so it is not captured in the image; its state is kept
                    // to restore it afterwards.
                    pointerWasShown = PointerState() != PointerHidden;
                    HidePointer();
                    ScreenDC->maskEnabled = 0;
                    ScreenDC->GetImage(origin, *image);
                    flags |= WindowDragged;
                }
                ScreenDC->maskEnabled = 0;
                ScreenDC->PutImage(wanted, *image);
                // The move is the difference from the current origin, applied on every step.
                if (m->top == this) m->MoveTop(wanted - origin, false);
            } else {
                outline.Show({wanted.x, wanted.y, static_cast<int16_t>(wanted.x + width - 1),
                              static_cast<int16_t>(wanted.y + height - 1)});
            }
            corner = wanted;
        }
        // The new position is handled before the release check, so the release point counts.
        if (released || !ModalIdle()) break;
    }
    if (opaque) {
        if (image) {
            flags &= ~WindowDragged;
            if (pointerWasShown) ShowPointer();
        }
    } else {
        outline.Hide();
        // An outline move is applied once, at the end, and only if the window actually moved and
        // is still on top.
        if (!(corner == start) && m->top == this) m->MoveTop(corner - origin, true);
    }
}

void RealWindow::ResizeLoop(Point pressScreen, int edges) {
    WindowManager* m = manager;
    if (!m) return;
    WindowManager::DispatchScope scope(m);
    Rect start = rect;
    // The press keeps its offset from each edge. A press at x 103 on x1 = 100 gives dx1 = 3, so a
    // pointer at 150 puts x1 at 147.
    int dx1 = pressScreen.x - start.x1, dx2 = pressScreen.x - start.x2;
    int dy1 = pressScreen.y - start.y1, dy2 = pressScreen.y - start.y2;
    bool live = m->liveResize;
    Rect candidate = rect;
    Outline outline;
    for (;;) {
        m->RefreshDirty();
        MouseSnapshot snapshot = ReadMouseSnapshot();
        bool released = (snapshot.buttons & ButtonLeft) == 0;
        // Each pass starts from the starting rectangle, so only the chosen edges move.
        Rect wanted = start;
        if (edges & EdgeLeft) wanted.x1 = static_cast<int16_t>(std::max(0, snapshot.x - dx1));
        if (edges & EdgeRight) wanted.x2 = static_cast<int16_t>(std::min(ScreenMaxX, snapshot.x - dx2));
        if (edges & EdgeTop) wanted.y1 = static_cast<int16_t>(std::max(0, snapshot.y - dy1));
        if (edges & EdgeBottom) wanted.y2 = static_cast<int16_t>(std::min(ScreenMaxY, snapshot.y - dy2));
        // The unmoved edges stay anchored.
        Rect reference = rect;
        // During NormalizedRect the window's rectangle is the starting one, and it is then put
        // back.
        rect = start;
        Rect normal = m->NormalizedRect(this, wanted);
        rect = reference;
        // Only a changed normalized rectangle is applied or previewed.
        if (!(normal == candidate)) {
            candidate = normal;
            flags &= ~WindowMaximized;  // sized by hand now
            if (live) m->SetWindowRect(this, candidate);
            else outline.Show(candidate);
        }
        if (released || !ModalIdle()) break;
    }
    if (!live) {
        outline.Hide();
        // Without live resizing, the last candidate is applied once, even if unchanged.
        m->SetWindowRect(this, candidate);
    }
}

}  // namespace gui
