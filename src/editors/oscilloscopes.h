// The scopes window: for each track, the waveform its voice is playing,
// about 1/128 second of it from a falling zero crossing, drawn as dots,
// lines or surfaces. Only what changed is drawn: each column erases the y
// it drew last, and scopes whose voice is and was silent are skipped.
#pragma once

#include <cstdint>

#include "editors/scope_trace.h"
#include "gui/menu.h"
#include "gui/menu_control.h"
#include "gui/real_window.h"

struct VoiceSnapshot;

enum ScopeStyle : int { ScopeDots = 0, ScopeLines = 1, ScopeSurfaces = 2 };

class Oscilloscopes : public gui::SavedRealWindow {
public:
    // entryNumber: the main-menu entry to tell when the window goes (-1: none).
    Oscilloscopes(gui::Rect rect, gui::Rect* savedRect = nullptr, int entryNumber = -1);

    bool IsDirty() override { return true; }
    void Update() override;
    bool Mouse(gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    void Moved(gui::Rect newRect) override;

    // Lays the scopes out for a window rectangle.
    void Layout(gui::Rect windowRect);
    // Draws every scope from voice snapshots (what Update does after taking
    // them); exposed for measuring.
    void DrawScopes(const VoiceSnapshot* voices);
    // A style from the menu: stored, ticked, every scope cleared.
    void ChooseStyle(int style);

    ScopeSlot slots[32];
    int32_t scopeHeight = 0;
    int32_t scopeCount = 0;
    int32_t layoutTrackCount = 0;
    uint8_t previousTrace[kScopeColumns];
    gui::Menu styleMenu;

private:
    void DrawScope(const ScopeSlot& slot, const uint8_t* ys);
    void ClearScopes();
    MenuControl menuControl_;
};
