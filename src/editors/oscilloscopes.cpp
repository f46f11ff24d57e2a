/*
 * Draws one oscilloscope per track in a window that resizes only in width. Layout asks
 * LayoutScopes for slots fitted to the window width and the track count; Paint draws the frames
 * and numbered labels; Update lays out again when the track count changes, takes a snapshot of the
 * voices and redraws each slot. Each redraw erases the trace kept in previousTrace, column by
 * column, and draws the new one as dots, lines or surfaces, instead of clearing the whole slot. A
 * right click opens the style menu.
 */
#include "editors/oscilloscopes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edit/song_door.h"
#include "editors/list_settings.h"
#include "gui/display_context.h"
#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/mouse.h"
#include "gui/pointer.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"
#include "player/voice_snapshot.h"
#include "song/song.h"

using gui::Point;
using gui::Rect;

namespace {

constexpr uint8_t kTraceColour = 7;
constexpr uint8_t kBackColour = 0;
constexpr int kLabelY = 25;

// A style menu item that ticks itself, before the menu shows, when its style is the current one.
class StyleItem : public gui::MenuItem {
public:
    StyleItem(const char* text, Oscilloscopes* owner, int value) : gui::MenuItem(text), owner(owner), value(value) {}
    void Prepare() override {
        if (ScopesStyle() == value) flags |= gui::MenuItemTicked;
        else flags &= ~gui::MenuItemTicked;
    }
    void Execute() override { owner->ChooseStyle(value); }
    Oscilloscopes* owner;
    int value;
};

// The step from y a in column c - 1 to y b in column c, in screen
// coordinates, split at the middle so both columns carry half.
void ConnectColumns(gui::DC256& screen, int c, int a, int b, int y0, uint8_t colour) {
    // Example: a 10 and b 20 give m 15, so column c - 1 covers 10..15 and column c covers 16..20;
    // equal a and b put one pixel in each column.
    const int m = (a + b) / 2;
    if (a < b) {
        screen.VLine(c - 1, y0 + a, y0 + m, colour);
        screen.VLine(c, y0 + m + 1, y0 + b, colour);
    } else if (a > b) {
        screen.VLine(c - 1, y0 + m + 1, y0 + a, colour);
        screen.VLine(c, y0 + b, y0 + m, colour);
    } else {
        screen.PutPixel({static_cast<int16_t>(c - 1), static_cast<int16_t>(y0 + a)}, colour);
        screen.PutPixel({static_cast<int16_t>(c), static_cast<int16_t>(y0 + a)}, colour);
    }
}

}  // namespace

Oscilloscopes::Oscilloscopes(Rect rect, Rect* savedRect, int entryNumber)
    : gui::SavedRealWindow(rect, "Scopes", savedRect, gui::StyleCloseButton | gui::StyleResizeHorizontal),
      menuControl_(entryNumber) {
    layoutNumber = 2;
    minWidth = 100;
    // Every column starts at the centre, so the first redraw has a previous trace to erase before
    // any real trace was drawn.
    std::memset(previousTrace, kScopeCentre, sizeof previousTrace);
    styleMenu.Add(new StyleItem("Dots", this, ScopeDots));
    styleMenu.Add(new StyleItem("Lines", this, ScopeLines));
    styleMenu.Add(new StyleItem("Surfaces", this, ScopeSurfaces));
}

void Oscilloscopes::Layout(Rect windowRect) {
    // scopeHeight stays 0 until the first Layout; Paint and Update test it to lay out when needed.
    scopeHeight = kScopeHeight;
    const Song* song = door::SongForReading();
    layoutTrackCount = song ? song->trackCount : 0;
    scopeCount = LayoutScopes(windowRect.x2 - windowRect.x1 + 1, layoutTrackCount, slots);
}

void Oscilloscopes::Moved(Rect newRect) { Layout(newRect); }

void Oscilloscopes::Paint(Point at, Rect localRect) {
    gui::RealWindow::Paint(at, localRect);
    gui::DrawContext dc = gui::ContextAt(at, 12, 7);
    gui::DrawFrame3D(dc, Rect(6, 24, Width() - 7, Height() - 7), false);
    if (scopeHeight == 0) Layout(rect);
    for (int k = 0; k < scopeCount; ++k) {
        ScopeSlot& slot = slots[k];
        char label[16];
        std::snprintf(label, sizeof label, "%d", k + 1);
        const int textWidth = gui::TextWidth(gui::Font8x14, gui::TextProportional, label);
        dc.fill = 12;
        dc.pen = 7;
        // The label is centred over the slot: a slot at x 10, width 60, with text 8 wide starts at
        // 10 - 1 + 30 - 4 = 35.
        gui::DrawText(dc, slot.x - 1 + slot.width / 2 - textWidth / 2, kLabelY, gui::Font8x14, label);
        gui::DrawFrame3D(dc, Rect(slot.x - 1, kScopeTop - 1, slot.x + slot.width, kScopeTop + kScopeHeight), true);
        dc.fill = kBackColour;
        gui::FillRect(dc, Rect(slot.x, kScopeTop, slot.x + slot.width - 1, kScopeTop + kScopeHeight - 1));
        // Setting wasActive makes the next DrawScopes draw the slot once even when its voice is
        // silent.
        slot.wasActive = 1;
    }
}

bool Oscilloscopes::Mouse(Point local, uint32_t buttonsAndEvents, Point at) {
    if (gui::RealWindow::Mouse(local, buttonsAndEvents, at)) return true;
    if (gui::EventsOf(buttonsAndEvents) & gui::EventRightPressed) {
        // The menu opens at the window's point plus the local position.
        gui::PopupMenu(styleMenu, at + local);
        return true;
    }
    return false;
}

void Oscilloscopes::ChooseStyle(int style) {
    SetScopesStyle(style);
    // While the window is open the clearing runs between the manager's window-drawing calls, with
    // drawingOrigin saved and restored around them.
    if (manager && manager->IsOpen(this)) {
        Point saved = gui::drawingOrigin;
        manager->BeginWindowDraw(this);
        ClearScopes();
        manager->EndWindowDraw();
        gui::drawingOrigin = saved;
    } else {
        ClearScopes();
    }
}

void Oscilloscopes::ClearScopes() {
    gui::DrawContext dc = gui::ContextAt(origin, kBackColour, 0);
    for (int k = 0; k < scopeCount; ++k) {
        // Each slot's inside is filled with the background and marked, so the next DrawScopes
        // draws it again.
        gui::FillRect(dc, Rect(slots[k].x, kScopeTop, slots[k].x + slots[k].width - 1, kScopeTop + scopeHeight - 1));
        slots[k].wasActive = 1;
    }
}

void Oscilloscopes::Update() {
    const Song* song = door::SongForReading();
    if (!song) return;
    // A new track count, or no layout yet, lays the slots out again and repaints the whole window.
    if (song->trackCount != layoutTrackCount || scopeHeight == 0) {
        Layout(rect);
        PaintAll();
    }
    VoiceSnapshot voices[32];
    TakeVoiceSnapshots(voices, scopeCount);
    DrawScopes(voices);
}

void Oscilloscopes::DrawScopes(const VoiceSnapshot* voices) {
    uint8_t ys[kScopeColumns];
    for (int k = 0; k < scopeCount; ++k) {
        ScopeSlot& slot = slots[k];
        const VoiceSnapshot& voice = voices[k];
        // A slot is drawn once more after its voice stops, then skipped until the voice plays
        // again.
        if (!voice.active && !slot.wasActive) continue;
        slot.wasActive = voice.active;
        // Only columns below kScopeColumns are traced, since previousTrace is indexed from slot.x
        // and ys holds kScopeColumns entries.
        const int width = std::min<int>(slot.width, kScopeColumns - slot.x);
        if (width <= 0) continue;
        TraceScope(voice, width, ys);
        DrawScope(slot, ys);
    }
}

void Oscilloscopes::DrawScope(const ScopeSlot& slot, const uint8_t* ys) {
    gui::DC256* screen = gui::ScreenDC;
    if (!screen) return;
    const int width = std::min<int>(slot.width, kScopeColumns - slot.x);
    const int x0 = origin.x, y0 = origin.y;
    // The pointer suspension covers the slot's screen rectangle while this call draws.
    gui::PointerSuspension pointer(
        Rect(x0 + slot.x, y0 + kScopeTop, x0 + slot.x + width - 1, y0 + kScopeTop + kScopeHeight - 1));
    uint8_t* previous = previousTrace + slot.x;
    switch (ScopesStyle()) {
        case ScopeLines:
            // Every old step first, then every new one: a step erased after
            // its neighbour was drawn would cut holes into the new trace.
            for (int c = 1; c < width; ++c)
                ConnectColumns(*screen, x0 + slot.x + c, previous[c - 1], previous[c], y0, kBackColour);
            for (int c = 1; c < width; ++c) ConnectColumns(*screen, x0 + slot.x + c, ys[c - 1], ys[c], y0, kTraceColour);
            // With one column there is no step to connect, so the single point is erased and drawn
            // as a pixel.
            if (width == 1) {
                screen->PutPixel({static_cast<int16_t>(x0 + slot.x), static_cast<int16_t>(y0 + previous[0])}, kBackColour);
                screen->PutPixel({static_cast<int16_t>(x0 + slot.x), static_cast<int16_t>(y0 + ys[0])}, kTraceColour);
            }
            break;
        case ScopeSurfaces:
            // Each column is a bar from the centre to the sample; the old bar is erased just
            // before the new one in the same column, so no neighbour is cut.
            for (int c = 0; c < width; ++c) {
                const int x = x0 + slot.x + c;
                screen->VLine(x, y0 + std::min<int>(kScopeCentre, previous[c]), y0 + std::max<int>(kScopeCentre, previous[c]),
                              kBackColour);
                screen->VLine(x, y0 + std::min<int>(kScopeCentre, ys[c]), y0 + std::max<int>(kScopeCentre, ys[c]),
                              kTraceColour);
            }
            break;
        default:
            for (int c = 0; c < width; ++c) {
                const int16_t x = static_cast<int16_t>(x0 + slot.x + c);
                screen->PutPixel({x, static_cast<int16_t>(y0 + previous[c])}, kBackColour);
                screen->PutPixel({x, static_cast<int16_t>(y0 + ys[c])}, kTraceColour);
            }
            break;
    }
    // The new trace is kept so the next redraw can erase it.
    std::copy_n(ys, width, previous);
}
