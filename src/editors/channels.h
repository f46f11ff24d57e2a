// The channels window: one row per track with the instrument sounding on
// it, its note, its volume, the two commands of the current row while the
// song plays, and a slider that shows and sets the track's panning. Every
// field is compared with what the row shows and only changes are drawn.
#pragma once

#include <cstdint>
#include <string>

#include "gui/menu.h"
#include "gui/menu_control.h"
#include "gui/real_window.h"

struct Instrument;
class PanningSlider;

struct ChannelRow {
    const Instrument* shownInstrument = nullptr;
    bool instrumentStale = true;  // redraw the name whatever the instrument
    std::string nameText = std::string(20, ' ');
    uint8_t hasName = 0;
    uint8_t shownNote = 254;
    uint8_t shownVolume = 255;
    std::string rightText;
    uint8_t rightColour = 0;
    std::string leftText;
    uint8_t leftColour = 0;
    int panning = 0;
    PanningSlider* slider = nullptr;
};

constexpr int kChannelRowHeight = 14;
constexpr int kChannelsFrameHeight = 30;

// The outer height AdjustSize keeps for a wanted height: whole rows, at
// most 32.
int SnappedChannelsHeight(int height);

class Channels : public gui::SavedRealWindow {
public:
    // entryNumber: the main-menu entry to tell when the window goes (-1: none).
    Channels(gui::Rect rect, gui::Rect* savedRect = nullptr, int entryNumber = -1);
    ~Channels() override;

    bool IsDirty() override { return true; }
    void Update() override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    void AdjustSize(int& width, int& height) override;

    int VisibleRows() const { return rowsShown < 0 ? 0 : rowsShown; }
    // The panning menu for a track, at a screen point.
    void OpenPanningMenu(int track, gui::Point point);
    // What the menu items do (device calls; the slider follows on Update).
    void ApplyPanningChoice(int track, int choice);

    int8_t rowsShown = -1;
    uint8_t shownTrackCount = 0;
    ChannelRow rows[32];
    gui::Menu panningMenu;
    int menuTrack = 0;

private:
    void UpdateRow(int k, const struct VoiceSnapshot& voice);
    void UpdateEffects(int k);
    void UpdatePanning(int k, int32_t panning);
    MenuControl menuControl_;
};

enum PanningChoice : int { PanSurround = 0, PanLeft = 1, PanCenter = 2, PanRight = 3 };
