/*
 * Turns the player's, song's and editor's state into the panel's short texts and draws only the
 * fields whose text changed. ReadStatusValues takes one snapshot, FormatStatusField makes each
 * field's text, and Update compares it with the last text drawn before calling DrawField. shown_
 * and valid_ are the state those two share; PaintAll repaints the background and labels, then
 * invalidates so every field is drawn over it.
 */
#include "app/status_panel.h"

#include <cinttypes>
#include <cstdio>

#include "edit/song_door.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/keyboard.h"
#include "platform/interrupt_lock.h"
#include "platform/system_memory.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"

namespace {

constexpr uint64_t kClocksPerMinute = 71590860;  // 60 × 1,193,181
constexpr uint64_t kClocksPerSecond = 1193181;
constexpr int kValueY = 49;
constexpr uint8_t kValuePen = 2;
constexpr uint8_t kMemoryPen = 7;

struct FieldPlace {
    int x;
    int y;
    uint8_t pen;
};

// Positions inside the panel.
constexpr FieldPlace kPlaces[kPanelFieldCount] = {
    {56, kValueY, kValuePen},   // position
    {120, kValueY, kValuePen},  // pattern
    {180, kValueY, kValuePen},  // row: apart from the pattern's count
    {228, kValueY, kValuePen},  // tempo
    {120, 63, kMemoryPen},      // free memory
    {228, 29, kValuePen},       // elapsed time
    {260, 63, kMemoryPen},      // voices sounding
};

// snprintf cuts any text past 63 characters; every format below stays far shorter.
std::string Format(const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::string FormatStatusField(StatusField field, const StatusValues& v) {
    switch (field) {
        case StatusPosition: return Format("%03i/%03i", v.position, v.positionCount);
        case StatusPattern: return Format("%03i/%03i", v.pattern, v.patternCount);
        // Only the row's last two digits show: row 123 prints as "23", while the count is not cut.
        case StatusRow: return Format("%02i/%02i ", v.row % 100, v.rowCount);
        case StatusTempo: return Format("%3i/%03i", v.speed, v.tempo);
        // Whole MiB, rounded down: 1.9 MiB free shows "1 MB".
        case StatusFreeMemory: return Format("%" PRIu64 " MB", v.freeBytes >> 20);
        case StatusTime:
            // The hour is always printed as 0; minutes come from the per-minute divisor and
            // seconds wrap at 60. For 83,522,670 clocks, 83,522,670 / 71,590,860 = 1 and
            // 83,522,670 / 1,193,181 = 70, 70 % 60 = 10, giving "0:01:10".
            return Format("%1i:%02" PRIu64 ":%02" PRIu64, 0, v.elapsedClocks / kClocksPerMinute,
                          v.elapsedClocks / kClocksPerSecond % 60);
        case StatusVoices: return Format("%3i", v.voices);
        case StatusOctave: return Format("%i", v.octave);
        case StatusInstrument: return Format("%03i", v.instrument);
        case StatusFieldCount: break;
    }
    return {};
}

uint64_t FreeMemoryBytes() { return platform::AvailableMemoryBytes(); }

StatusValues ReadStatusValues() {
    StatusValues v;
    {
        // One snapshot of the player, taken between two ticks.
        platform::InterruptGuard guard;
        v.position = GetPosition();
        v.pattern = GetPattern();
        v.row = GetRow();
        // The pattern's own length: the player learns it only when it
        // reaches the pattern.
        v.rowCount = playState.lastRow + 1;
        v.speed = playState.speed;
        v.tempo = GetPlayTempo();
        v.elapsedClocks = GetElapsedTime64();
        v.voices = GetSoundingVoices();
    }
    // The song is read after the guard is released, so its counts come from outside the player's
    // snapshot.
    if (const Song* song = door::SongForReading()) {
        v.positionCount = song->orderCount;
        v.patternCount = song->patternCount;
        if (v.pattern < song->patternCount) v.rowCount = song->patterns[v.pattern].lastRow + 1;
    }
    v.freeBytes = FreeMemoryBytes();
    v.octave = gui::editingOctave;
    v.instrument = currentInstrument;
    return v;
}

void StatusPanel::DrawField(gui::Point origin, StatusField field, const std::string& text) {
    const FieldPlace& place = kPlaces[field];
    gui::DrawContext dc;
    dc.origin = origin;
    dc.pen = place.pen;
    dc.fill = 0;
    dc.textFlags = gui::TextOpaque;
    // A shorter text than before leaves no old characters behind.
    std::string padded = text;
    // For an old "123 MB" and a new "99 MB", one space is appended. shown_ keeps the unpadded
    // text, so the next comparison in Update matches the formatted text.
    if (valid_[field] && shown_[field].size() > padded.size()) padded.append(shown_[field].size() - padded.size(), ' ');
    gui::DrawText(dc, place.x, place.y, gui::Font8x8, padded.c_str());
    shown_[field] = text;
    valid_[field] = true;
}

void StatusPanel::PaintAll(gui::Point origin, const StatusValues& values) {
    gui::DrawContext dc;
    dc.origin = origin;
    dc.fill = 12;
    gui::DrawFrame3D(dc, {43, 21, 284, 71}, true);
    dc.fill = 0;
    gui::FillRect(dc, {44, 22, 283, 70});
    dc.textFlags = gui::TextProportional;
    dc.pen = 4;
    gui::DrawText(dc, 56, 41, gui::Font8x8, "Pos :");
    gui::DrawText(dc, 120, 41, gui::Font8x8, "Pat :");
    gui::DrawText(dc, 176, 41, gui::Font8x8, "Row :");
    gui::DrawText(dc, 228, 41, gui::Font8x8, "Tempo :");
    dc.pen = 7;
    gui::DrawText(dc, 44, 63, gui::Font8x8, "Free mem :");
    gui::DrawText(dc, 204, 63, gui::Font8x8, "Voices :");
    // The fill above erased every field; without forgetting them, Update would skip unchanged
    // texts and leave those fields blank.
    Invalidate();
    Update(origin, values);
}

uint32_t StatusPanel::Update(gui::Point origin, const StatusValues& values) {
    uint32_t drawn = 0;
    for (int f = 0; f < kPanelFieldCount; ++f) {
        StatusField field = static_cast<StatusField>(f);
        std::string text = FormatStatusField(field, values);
        if (valid_[f] && text == shown_[f]) continue;
        DrawField(origin, field, text);
        // If only the position and the row changed, bits 0 and 2 are set and the mask is 5.
        drawn |= 1u << f;
    }
    return drawn;
}

void StatusPanel::Invalidate() {
    for (bool& valid : valid_) valid = false;
}
