/*
 * Draws the channels window from voice snapshots taken on each Update, keeping in each ChannelRow
 * the text, colour and value last drawn so that only changed fields are redrawn. Paint draws the
 * frames and the cached command texts, then marks name, note and volume as unshown so the next
 * Update fills them in. Update runs UpdateRow for each visible track, which refreshes name, note,
 * volume, the two command texts of the played row and the panning slider. The panning menu acts on
 * menuTrack, which OpenPanningMenu stores before popping the menu up.
 */
#include "editors/channels.h"

#include <algorithm>
#include <cstdio>

#include "edit/song_door.h"
#include "editors/list_settings.h"
#include "editors/note_names.h"
#include "editors/panning_slider.h"
#include "gui/draw.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"
#include "player/effect_names.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "player/voice_snapshot.h"
#include "song/song.h"
#include "sound/sound_device.h"

using gui::Point;
using gui::Rect;

namespace {

// Left x of each column in client pixels; Paint's field and frame rectangles use the same edges,
// and kNameX plus 20 characters of 8 pixels ends at the note column's frame at 184.
constexpr int kNameX = 24;
constexpr int kNoteX = 188;
constexpr int kVolumeX = 216;
constexpr int kLeftEffectX = 236;
constexpr int kRightEffectX = 320;
constexpr int kSliderX1 = 404;
constexpr int kSliderX2 = 563;
constexpr int kNameLength = 20;

class PanningItem : public gui::MenuItem {
public:
    // Execute reads owner->menuTrack when chosen, so it acts on the track OpenPanningMenu last
    // stored, not on one fixed when the item was made.
    PanningItem(const char* text, Channels* owner, int choice) : gui::MenuItem(text), owner(owner), choice(choice) {}
    void Execute() override { owner->ApplyPanningChoice(owner->menuTrack, choice); }
    Channels* owner;
    int choice;
};

// Pens of the octaves 0..9.
uint8_t OctavePen(int octave) { return static_cast<uint8_t>(1 + octave % 5); }

// The texts of one column of the event of track k at the play position;
// empty when the song is stopped or there is no such event.
const PatternEvent* PlayedEvent(int track) {
    const Song* song = door::SongForReading();
    // A stopped song, or a track at or past the pattern width, has no played event, so the command
    // columns go blank.
    if (!song || !song->playing || track >= song->patternWidth) return nullptr;
    const uint16_t pattern = GetPattern(), row = GetRow();
    if (pattern >= song->patternCount) return nullptr;
    const Pattern& p = song->patterns[pattern];
    if (!p.events || row > p.lastRow) return nullptr;
    // Events lie row after row, patternWidth per row: with width 8, row 3 and track 2 the index is
    // 26.
    return &p.events[row * song->patternWidth + track];
}

}  // namespace

// Keeps the frame plus whole 14-pixel rows, 0 to 32: a wanted 120 gives (120 - 30) / 14 = 6 rows
// and 114, and anything below 44 gives the bare frame of 30.
int SnappedChannelsHeight(int height) {
    const int rows = std::clamp((height - kChannelsFrameHeight) / kChannelRowHeight, 0, 32);
    return kChannelsFrameHeight + kChannelRowHeight * rows;
}

// All 32 sliders are made at once, each bound to its row's panning field; Paint hides those below
// the window's height. shownTrackCount starts at the current count, so the first Update repaints
// only if the count changed since.
Channels::Channels(Rect rect, Rect* savedRect, int entryNumber)
    : gui::SavedRealWindow(rect, "Channels", savedRect, gui::StyleCloseButton | gui::StyleResizeVertical),
      menuControl_(entryNumber) {
    layoutNumber = 5;
    minHeight = kChannelsFrameHeight;
    for (int k = 0; k < 32; ++k) {
        rows[k].slider = new PanningSlider(Rect(kSliderX1, 14 * k, kSliderX2, 14 * k + 13), &rows[k].panning, k, this);
        Add(rows[k].slider);
    }
    panningMenu.Add(new PanningItem("Surround", this, PanSurround));
    panningMenu.Add(new PanningItem("Left", this, PanLeft));
    panningMenu.Add(new PanningItem("Center", this, PanCenter));
    panningMenu.Add(new PanningItem("Right", this, PanRight));
    const Song* song = door::SongForReading();
    shownTrackCount = song ? static_cast<uint8_t>(song->trackCount) : 0;
}

Channels::~Channels() = default;

void Channels::AdjustSize(int& width, int& height) { height = SnappedChannelsHeight(height); }

void Channels::Paint(Point at, Rect localRect) {
    // Taken from the current height on each paint, so Update and VisibleRows follow a resize once
    // it is painted.
    rowsShown = static_cast<int8_t>(std::clamp((Height() - kChannelsFrameHeight) / kChannelRowHeight, 0, 32));
    // The sliders of rows below the window's edge are hidden until it
    // grows: neither drawn nor under the mouse.
    for (int k = 0; k < 32; ++k) {
        const uint32_t hidden = gui::ZoneNotDrawn | gui::ZoneIgnoresMouse;
        rows[k].slider->flags = k < rowsShown ? rows[k].slider->flags & ~hidden : rows[k].slider->flags | hidden;
    }
    gui::RealWindow::Paint(at, localRect);
    if (rowsShown == 0) return;
    const Point client = at + Point{gui::kClientLeft, gui::kClientTop};
    // Bottom pixel of the last shown row: 3 rows give 41.
    const int e = kChannelRowHeight * rowsShown - 1;
    gui::DrawContext dc = gui::ContextAt(client, 0, 7);
    for (Rect field : {Rect(24, 0, 184, e), Rect(188, 0, 211, e), Rect(216, 0, 231, e), Rect(236, 0, 315, e), Rect(320, 0, 399, e)})
        gui::FillRect(dc, field);
    dc.fill = 12;
    for (Rect frame : {Rect(0, 0, 23, e), Rect(184, 0, 187, e), Rect(212, 0, 215, e), Rect(232, 0, 235, e), Rect(316, 0, 319, e),
                       Rect(400, 0, 403, e)})
        gui::DrawFrame3D(dc, frame, false);
    const Song* song = door::SongForReading();
    const int tracks = song ? song->trackCount : 0;
    // The command texts are redrawn from the cache here because UpdateEffects draws them only when
    // they change.
    for (int k = 0; k < std::min<int>(rowsShown, tracks); ++k) {
        const int y = kChannelRowHeight * k;
        gui::DrawContext number = gui::ContextAt(client, 12, 7);
        number.textFlags = 0;
        gui::DrawTextF(number, 4, y, gui::Font8x14, "%2i", k + 1);
        gui::DrawContext effect = gui::ContextAt(client, 0, rows[k].rightColour);
        gui::DrawText(effect, kRightEffectX, y, gui::Font8x14, rows[k].rightText.c_str());
        effect.pen = rows[k].leftColour;
        gui::DrawText(effect, kLeftEffectX, y, gui::Font8x14, rows[k].leftText.c_str());
        // Name, note and volume go back to their unshown values so the next UpdateRow draws all
        // three over the fresh background.
        rows[k].instrumentStale = true;
        rows[k].shownNote = 254;
        rows[k].shownVolume = 255;
    }
}

void Channels::Update() {
    const Song* song = door::SongForReading();
    if (!song) return;
    // A changed track count repaints the whole window, renumbering rows and refilling the fields
    // of removed tracks.
    if (song->trackCount != shownTrackCount) {
        shownTrackCount = static_cast<uint8_t>(song->trackCount);
        PaintAll();
    }
    // The sliders draw relative to the drawing origin.
    gui::drawingOrigin = ClientOrigin();
    if (rowsShown <= 0) return;
    VoiceSnapshot shots[32];
    // All 32 voices are read in one call; only the first min(rowsShown, trackCount) rows are
    // drawn.
    TakeVoiceSnapshots(shots, 32);
    const int count = std::min<int>(rowsShown, song->trackCount);
    for (int k = 0; k < count; ++k) UpdateRow(k, shots[k]);
}

void Channels::UpdateRow(int k, const VoiceSnapshot& voice) {
    ChannelRow& row = rows[k];
    const int y = kChannelRowHeight * k;
    const Point client = origin + Point{gui::kClientLeft, gui::kClientTop};
    // The old name is erased by drawing it again in colour 0 without the opaque flag, then the new
    // one, cut and padded to 20 characters, is drawn in colour 7.
    if (voice.instrument != row.shownInstrument || row.instrumentStale) {
        gui::DrawContext dc = gui::ContextAt(client, 0, 0);
        dc.textFlags = 0;
        gui::DrawText(dc, kNameX, y, gui::Font8x14, row.nameText.c_str());
        row.shownInstrument = voice.instrument;
        row.instrumentStale = false;
        row.hasName = voice.instrument != nullptr;
        row.nameText.assign(kNameLength, ' ');
        if (voice.instrument) {
            const char* name = voice.instrument->name;
            for (int i = 0; i < kNameLength && name[i]; ++i) row.nameText[i] = name[i];
        }
        dc.pen = 7;
        gui::DrawText(dc, kNameX, y, gui::Font8x14, row.nameText.c_str());
    }
    const uint8_t note = voice.instrument ? GetChannelNote(k) : EventNone;
    if (note != row.shownNote) {
        row.shownNote = note;
        gui::DrawContext dc = gui::ContextAt(client, 0, 7);
        dc.textFlags = gui::TextOpaque;
        // Opaque text overwrites the old note with no erase pass; notes at or past kNoteCount
        // leave three blanks.
        if (note >= kNoteCount) {
            gui::DrawText(dc, kNoteX, y, gui::Font8x14, "   ");
        } else {
            // Note 49 is octave 4, name index 1, pen 1 + 4 = 5.
            dc.pen = OctavePen(note / 12);
            gui::DrawTextF(dc, kNoteX, y, gui::Font8x14, "%s%d", NoteName(note % 12, NoteNameStyle()), note / 12);
        }
    }
    if (voice.playerVolume != row.shownVolume) {
        row.shownVolume = voice.playerVolume;
        gui::DrawContext dc = gui::ContextAt(client, 0, 7);
        dc.textFlags = gui::TextOpaque;
        gui::DrawTextF(dc, kVolumeX, y, gui::Font8x14, "%2i", voice.playerVolume);
    }
    UpdateEffects(k);
    UpdatePanning(k, voice.panning);
}

void Channels::UpdateEffects(int k) {
    ChannelRow& row = rows[k];
    const int y = kChannelRowHeight * k;
    const Point client = origin + Point{gui::kClientLeft, gui::kClientTop};
    const PatternEvent* event = PlayedEvent(k);
    EffectNameInfo left{"", EffectGroupNone}, right{"", EffectGroupNone};
    if (event) {
        left = EffectName(event->leftCommand, event->leftParameter);
        right = EffectName(event->rightCommand, event->rightParameter);
    }
    // Erases by redrawing the old text in colour 0, then draws the new one with its effect group
    // as pen; that colour is kept for Paint's redraw.
    auto show = [&](std::string& text, uint8_t& colour, const EffectNameInfo& info, int x) {
        if (text == info.text) return;
        gui::DrawContext dc = gui::ContextAt(client, 0, 0);
        gui::DrawText(dc, x, y, gui::Font8x14, text.c_str());
        text = info.text;
        colour = static_cast<uint8_t>(info.group);
        dc.pen = colour;
        gui::DrawText(dc, x, y, gui::Font8x14, text.c_str());
    };
    show(row.leftText, row.leftColour, left, kLeftEffectX);
    show(row.rightText, row.rightColour, right, kRightEffectX);
}

void Channels::UpdatePanning(int k, int32_t panning) {
    PanningSlider* slider = rows[k].slider;
    // -128 marks surround: the slider keeps value 0 with its surround flag and is repainted only
    // on entering that state.
    if (panning == -128) {
        if (slider->surround) return;
        slider->surround = 1;
        slider->SetValue(0);
        slider->RepaintAll();
        return;
    }
    // Leaving surround needs a full repaint; a plain value change only calls SetValue.
    if (slider->GetValue() == panning && !slider->surround) return;
    const bool wasSurround = slider->surround;
    slider->surround = 0;
    slider->SetValue(panning);
    if (wasSurround) slider->RepaintAll();
}

void Channels::OpenPanningMenu(int track, Point point) {
    menuTrack = track;
    gui::PopupMenu(panningMenu, point);
}

// The player changes the voice holding the interrupt lock: the mixer never
// reads its ramps and side volumes half changed.
void Channels::ApplyPanningChoice(int track, int choice) {
    switch (choice) {
        case PanSurround: SetVoiceSurround(track); break;
        // Left, center and right are the pan values -64, 0 and 64; other choices do nothing.
        case PanLeft: SetVoicePan(track, -64); break;
        case PanCenter: SetVoicePan(track, 0); break;
        case PanRight: SetVoicePan(track, 64); break;
        default: break;
    }
}
