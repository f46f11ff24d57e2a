// The arithmetic of the scopes window, apart from the window: how scopes
// share the width, the volume curve, and the trace of one voice.
#pragma once

#include <cstdint>

#include "gui/desktop.h"

struct VoiceSnapshot;

constexpr int kScopeCentre = 103;
constexpr int kScopeTop = 40;
constexpr int kScopeHeight = 128;
constexpr int kMinimumScopeWidth = 15;
// The widest desktop: the previous trace keeps one y per column of it.
constexpr int kScopeColumns = gui::kLargestDesktopWidth;
// Frames the trigger may skip to reach a falling zero crossing.
constexpr int kTriggerFrames = 100;
// A position this close to the data's end restarts at frame 1.
constexpr uint32_t kScopeEndMargin = 200;

struct ScopeSlot {
    int32_t x = 0;      // window column of the scope's left edge
    int32_t width = 0;
    uint8_t wasActive = 0;
};

// Shares a window `windowWidth` wide among `trackCount` scopes with 4-pixel
// gaps and 6-pixel margins, dropping scopes from the right while one would
// be narrower than 15 pixels. Fills slots[0..n-1] and returns n.
int LayoutScopes(int windowWidth, int trackCount, ScopeSlot* slots);

// 103 - trunc(trunc(s * v / 64) / 2) for volume v 0..64 and sample byte s
// (the index is the byte's bits; its value is read signed).
uint8_t ScopeVolumeCurve(int volume, uint8_t sampleByte);

// The y of each of `width` columns for a voice: the flat centre line when
// the voice is silent or has no sample data. Reads only inside the
// sample's data: past its end a looped sample continues in its loop and
// any other reads as silence. Returns true when a waveform was traced.
bool TraceScope(const VoiceSnapshot& voice, int width, uint8_t* ys);
