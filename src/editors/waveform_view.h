// The sample editor's waveform display: the frames in view as one column
// of minimum to maximum per pixel when zoomed out (no peak disappears) or
// as a line through every frame when zoomed in, the selection behind them,
// the loop start marker on a strip above and the loop end marker on a strip
// below (those of a sustain loop beside them in their own colour, while it
// is on), and the play cursor. A press selects frames or drags a marker.
#pragma once

#include <cstdint>

#include "gui/draw.h"
#include "gui/event_zone.h"

class SampleEditor;
struct Sample;

// A frame as the sample really holds it: the bytes the loop tail has
// covered are read from where the tail saved them.
int32_t TrueFrame(const Sample& sample, uint32_t frame);

class WaveformView : public gui::EventZone {
public:
    static constexpr int kMarkerStrip = 8;
    static constexpr int kMarkerReach = 7;  // pixels either side of a marker

    WaveformView(gui::Rect rect, SampleEditor* editor);
    void Paint(gui::Point origin, gui::Rect localRect) override;
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;

    // Rows of the display inside the zone.
    int DisplayTop() const { return kMarkerStrip; }
    int DisplayBottom() const;
    // The y of a value in the display (16-bit scale).
    int ValueY(int32_t value16) const;

    SampleEditor* editor;

private:
    enum class Drag { Selection, LoopStart, LoopEnd, SustainStart, SustainEnd };
    Drag DragAt(gui::Point local) const;
    void Follow(Drag drag, int64_t anchor, int x);
    void PaintWave(const gui::DrawContext& dc, const Sample& sample);
    void PaintMarkers(const gui::DrawContext& dc, const Sample& sample);
};
