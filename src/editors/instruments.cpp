/*
 * Shows the song's instruments as a scrolling list, with a text field laid over the current
 * instrument's line for renaming. On each Update a changed instrumentListShown forces a full
 * redraw, the lift's range follows the instrument count, DrawLines repaints only the lines whose
 * cached signature in shownLines_ changed, and PlaceNameField moves or hides the field.
 * InstrumentLines passes presses to ChooseLine and paints through DrawLines. InstrumentButton
 * calls Add, Sub, Clear or Edit through a member pointer. Name and list edits go through the song
 * door and the list's undo scope.
 */
#include "editors/instruments.h"

#include <algorithm>
#include <cstring>

#include "edit/instrument_list_edits.h"
#include "edit/property_undo.h"
#include "edit/song_door.h"
#include "editors/list_settings.h"
#include "editors/undo_keys.h"
#include "gui/button.h"
#include "gui/draw.h"
#include "gui/lift_button.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "song/song.h"

using gui::Point;
using gui::Rect;

namespace {

constexpr int kLiftWidth = 16;
constexpr int kNameX = 32;
constexpr int kNameRun = 200;  // the name's run of undoable changes
constexpr uint8_t kCurrentBar = 28;
constexpr uint8_t kUsedPen = 7;
constexpr uint8_t kEmptyPen = 10;
// Index of the instrument editor's slot in windowEntries and savedWindowRects.
constexpr int kInstrumentEditorEntry = 12;

class InstrumentButton : public gui::TextButton {
public:
    using Operation = void (Instruments::*)();
    InstrumentButton(Rect rect, const char* label, Instruments* owner, Operation operation)
        : gui::TextButton(rect, label), owner(owner), operation(operation) {}
    // Calls the bound Instruments method on its owner, so all four buttons share this one class.
    void Action() override { (owner->*operation)(); }
    Instruments* owner;
    Operation operation;
};

// Maps the 1-based currentInstrument to its record, so 3 gives instruments[2]. Gives null when
// there is no song or when the number is 0 or beyond the count.
const Instrument* CurrentInstrumentRecord() {
    const Song* song = door::SongForReading();
    if (!song || currentInstrument < 1 || currentInstrument > song->instrumentCount) return nullptr;
    return &song->instruments[currentInstrument - 1];
}

}  // namespace

// The lines; a left press on one makes its instrument current.
class InstrumentLines : public gui::EventZone {
public:
    InstrumentLines(Rect rect, Instruments* owner) : gui::EventZone(rect), owner(owner) {
        eventMask = gui::EventLeftPressed;
    }
    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override {
        if (inside && (gui::EventsOf(buttonsAndEvents) & gui::EventLeftPressed))
            owner->ChooseLine(local.y / kInstrumentLineHeight);
        return true;
    }
    void Paint(Point origin, Rect localRect) override { owner->DrawLines(true, origin); }
    Instruments* owner;
};

// The current instrument's name, over its line.
class InstrNameField : public gui::QuietTextField {
public:
    InstrNameField(Rect rect, Instruments* owner)
        : gui::QuietTextField(rect, "", kNameSize - 1, 0, gui::Font8x14, gui::TextProportional), owner(owner) {}
    // Every key that changes the text changes the name at once.
    bool OnKey(uint32_t key) override {
        // A taken key may only move the cursor; NameEdited ignores text that equals the stored
        // name.
        const bool taken = gui::QuietTextField::OnKey(key);
        if (taken) owner->NameEdited(text);
        return taken;
    }
    Instruments* owner;
};

Instruments::Instruments(Rect rect, Rect* savedRect, int entryNumber)
    : gui::SavedRealWindow(rect, "Instrument list", savedRect, gui::StyleCloseButton | gui::StyleResizeVertical),
      menuControl_(entryNumber) {
    layoutNumber = kInstrumentListScope;
    minHeight = 30 + kInstrumentListTop + kInstrumentLineHeight;
    minWidth = 200;
    const int width = ClientWidth();
    // Four buttons share the width less three 4-pixel gaps. With a width of 200, third is 47,
    // giving Add 0..46, Sub 51..97, Clear 102..148 and Edit 153..199; Edit takes any remainder.
    const int third = (width - 12) / 4;
    gui::EventZoneManager::Add(new InstrumentButton(Rect(0, 0, third - 1, 15), "Add", this, &Instruments::Add));
    gui::EventZoneManager::Add(new InstrumentButton(Rect(third + 4, 0, 2 * third + 3, 15), "Sub", this, &Instruments::Sub));
    gui::EventZoneManager::Add(
        new InstrumentButton(Rect(2 * third + 8, 0, 3 * third + 7, 15), "Clear", this, &Instruments::Clear));
    gui::EventZoneManager::Add(new InstrumentButton(Rect(3 * third + 12, 0, width - 1, 15), "Edit", this, &Instruments::Edit));
    // Only one line tall for now; PlaceZones sets its real height.
    lines = new InstrumentLines(Rect(0, kInstrumentListTop, width - kLiftWidth - 3, kInstrumentListTop + 13), this);
    gui::EventZoneManager::Add(lines);
    nameField = new InstrNameField(Rect(kNameX, kInstrumentListTop, width - kLiftWidth - 4, kInstrumentListTop + 13), this);
    // The field stays hidden and ignores the mouse until PlaceNameField lays it over the current
    // line.
    nameField->flags |= gui::ZoneNotDrawn | gui::ZoneIgnoresMouse;
    gui::EventZoneManager::Add(nameField);
    PlaceZones(Height());
    // Makes the first Update see a changed generation and draw everything.
    instrumentListShown = songGeneration - 1;
}

int Instruments::VisibleLines() const {
    // At least one line even in a shorter window; a client height of 160 gives (160-20)/14 = 10.
    return std::max(1, (ClientHeight() - kInstrumentListTop) / kInstrumentLineHeight);
}

void Instruments::PlaceZones(int height) {
    const int width = ClientWidth();
    // Takes the whole window height, the same value Moved passes from the new rectangle, so the
    // client height is worked out here.
    const int clientHeight = height - gui::kClientTop - gui::kBorder;
    const int count = std::max(1, (clientHeight - kInstrumentListTop) / kInstrumentLineHeight);
    // bottom is the last pixel of the last whole line: 10 lines end at 20+140-1 = 159.
    const int bottom = kInstrumentListTop + count * kInstrumentLineHeight - 1;
    const int liftX = width - kLiftWidth;
    lines->rect = Rect(0, kInstrumentListTop, liftX - 3, bottom);
    // The lift sits between the 16-pixel up and down buttons; max keeps its rectangle from turning
    // upside down when only one line fits.
    const Rect liftRect = Rect(liftX, kInstrumentListTop + 16, width - 1, std::max(kInstrumentListTop + 16, bottom - 16));
    const Rect downRect = Rect(liftX, bottom - 15, width - 1, bottom);
    // After the first call only the rectangles move; Update keeps the lift's range.
    if (lift) {
        lift->rect = liftRect;
        downButton_->rect = downRect;
        return;
    }
    // The lift writes the scroll position straight into firstVisible.
    lift = new gui::VerticalLift(liftRect, &firstVisible, 0, 0, count);
    gui::EventZoneManager::Add(lift);
    gui::EventZoneManager::Add(new gui::LiftUpButton(Rect(liftX, kInstrumentListTop, width - 1, kInstrumentListTop + 15), lift));
    downButton_ = new gui::LiftDownButton(downRect, lift);
    gui::EventZoneManager::Add(downButton_);
}

void Instruments::Moved(Rect newRect) {
    PlaceZones(newRect.y2 - newRect.y1 + 1);
    // -1 never equals firstVisible, and -2 never equals a computed field line (which is at least
    // -1), so the next DrawLines and PlaceNameField start afresh.
    shownFirst_ = -1;
    fieldLine_ = -2;
}

void Instruments::Paint(Point at, Rect localRect) {
    // The rectangle may have been set without Moved (a saved height).
    PlaceZones(Height());
    // With the cache emptied, the next DrawLines draws every line.
    shownLines_.clear();
    shownFirst_ = -1;
    fieldLine_ = -2;
    gui::RealWindow::Paint(at, localRect);
}

void Instruments::DrawLines(bool all, Point listOrigin) {
    const Song* song = door::SongForReading();
    if (!song) return;
    const int count = VisibleLines();
    // The \x01 entry never equals a real signature, which is either empty or starts with u or e,
    // so those lines are drawn again. The resize covers a changed visible count.
    if (all || shownFirst_ != firstVisible) shownLines_.assign(count, std::string(1, '\x01'));
    shownLines_.resize(count, std::string(1, '\x01'));
    const Point origin = listOrigin;
    const int width = lines->rect.x2 - lines->rect.x1 + 1;
    for (int line = 0; line < count; ++line) {
        const int number = firstVisible + line + 1;
        std::string shown;
        bool used = false;
        if (number <= song->instrumentCount) {
            const Instrument& instrument = song->instruments[number - 1];
            used = InstrumentInUse(instrument);
            // The signature holds the pen (used or empty), whether the line has the current bar,
            // and the name, so a line is redrawn only when one of these changes.
            shown = std::string(used ? "u" : "e") + (number == currentInstrument ? "c" : "-") + instrument.name;
        }
        if (shownLines_[line] == shown) continue;
        shownLines_[line] = shown;
        const int y = line * kInstrumentLineHeight;
        // The fill clears the whole line, in the bar colour for the current instrument; a line
        // below the last instrument stays blank.
        gui::DrawContext dc = gui::ContextAt(origin, number == currentInstrument ? kCurrentBar : 0, 7);
        gui::FillRect(dc, Rect(0, y, width - 1, y + kInstrumentLineHeight - 1));
        if (shown.empty()) continue;
        dc.pen = used ? kUsedPen : kEmptyPen;
        gui::DrawTextF(dc, 2, y, gui::Font8x14, "%3i", number);
        // The name field draws the current instrument's name itself.
        if (number == currentInstrument && fieldLine_ == line) continue;
        dc.pen = 7;
        gui::DrawText(dc, kNameX, y, gui::Font8x14, song->instruments[number - 1].name);
    }
    // Remembered so that after a scroll every cached line is invalidated on the next call.
    shownFirst_ = firstVisible;
}

void Instruments::PlaceNameField() {
    const Instrument* instrument = CurrentInstrumentRecord();
    int line = -1;
    if (instrument) {
        line = currentInstrument - 1 - firstVisible;
        if (line < 0 || line >= VisibleLines()) line = -1;
    }
    // While the user types, the field stays where it is even if the list scrolls.
    if (nameField->Editing()) return;
    if (line == fieldLine_) {
        // Same line: only the text is brought back in step, for example after an undo changed the
        // name.
        if (instrument && nameField->text != instrument->name) nameField->SetText(instrument->name);
        return;
    }
    fieldLine_ = line;
    if (line < 0) {
        nameField->flags |= gui::ZoneNotDrawn | gui::ZoneIgnoresMouse;
        // Hiding the field uncovers a name, so every cached line is invalidated and the list draws
        // the names itself.
        if (!shownLines_.empty()) shownLines_.assign(shownLines_.size(), std::string(1, '\x01'));
        return;
    }
    nameField->flags &= ~(gui::ZoneNotDrawn | gui::ZoneIgnoresMouse);
    const int y = kInstrumentListTop + line * kInstrumentLineHeight;
    nameField->rect = Rect(kNameX, y, lines->rect.x2, y + kInstrumentLineHeight - 1);
    nameField->text = instrument->name;
    // The line is drawn again without the name, then the field over it.
    if (line < static_cast<int>(shownLines_.size())) shownLines_[line] = std::string(1, '\x01');
    DrawLines(false, ClientOrigin() + lines->rect.TopLeft());
    nameField->Redraw();
}

void Instruments::Update() {
    const Song* song = door::SongForReading();
    if (!song) return;
    const Point saved = gui::drawingOrigin;
    // The drawing here uses client coordinates through drawingOrigin, which is put back before
    // returning.
    gui::drawingOrigin = ClientOrigin();
    bool all = false;
    // instrumentListShown differs after a new song or NoteInstrumentsChanged; all lines and the
    // field are then drawn again.
    if (instrumentListShown != songGeneration) {
        instrumentListShown = songGeneration;
        all = true;
        fieldLine_ = -2;
    }
    const int count = VisibleLines();
    // 30 instruments with 10 lines give a highest first line of 20; fewer instruments than lines
    // give 0.
    const int highestFirst = std::max(0, song->instrumentCount - count);
    if (lift->maximum != highestFirst || lift->page != count) lift->SetRange(0, highestFirst, count);
    // Pulls the view back when instruments were removed below the scroll position.
    if (firstVisible > highestFirst) lift->SetValue(highestFirst);
    if (all) {
        // The field is hidden while the lines are drawn afresh.
        nameField->flags |= gui::ZoneNotDrawn | gui::ZoneIgnoresMouse;
        fieldLine_ = -2;
    }
    DrawLines(all, ClientOrigin() + lines->rect.TopLeft());
    PlaceNameField();
    gui::drawingOrigin = saved;
}

void Instruments::ChooseLine(int line) {
    if (!door::SongForReading() || line < 0 || line >= VisibleLines()) return;
    // A line below the last instrument gives a number with no record. CurrentInstrumentRecord then
    // returns null, so the name field stays hidden and Clear does nothing.
    currentInstrument = firstVisible + line + 1;
}

void Instruments::NameEdited(const std::string& text) {
    const Instrument* instrument = CurrentInstrumentRecord();
    // Equal text means the key changed nothing, so no undo step and no write are made.
    if (!instrument || text == instrument->name) return;
    // The keys typed into one name are one step.
    PropertyUndo undo(*instrument, kNameRun, "instrument name", {kInstrumentListScope, InstrumentListKey()});
    door::WriteName(instrument->name, kNameSize, text);
}

bool Instruments::Key(uint32_t key) {
    // Undo keys reach the list's scope only while no name is being typed; otherwise the field gets
    // them. An undone Add can leave currentInstrument beyond the count, hence the clamp.
    if (!nameField->Editing() && HandleUndoKey(key, {kInstrumentListScope, InstrumentListKey()})) {
        const Song* song = door::SongForReading();
        if (song && currentInstrument > song->instrumentCount) currentInstrument = song->instrumentCount;
        NoteInstrumentsChanged();
        return true;
    }
    return gui::SavedRealWindow::Key(key);
}

// What was added becomes current, in view, ready to be named and loaded.
void Instruments::Add() {
    const Song& song = door::ReadSong();
    if (!AddInstrument(song)) return;
    // The new instrument is last, so its 1-based number is the new count.
    currentInstrument = song.instrumentCount;
    const int lines = VisibleLines();
    // Scrolls only when the new line is below the view. With 12 instruments, 10 lines and
    // firstVisible 0, the range becomes 0..2 before the value is set to 2; the range goes first so
    // that the value fits. Instruments 3..12 are then shown.
    if (currentInstrument > firstVisible + lines) {
        const gui::Point saved = gui::drawingOrigin;
        gui::drawingOrigin = ClientOrigin();
        lift->SetRange(0, std::max(0, song.instrumentCount - lines), lines);
        lift->SetValue(currentInstrument - lines);
        gui::drawingOrigin = saved;
    }
}

void Instruments::Sub() {
    // Removes the last instrument, whichever one is current.
    SubInstrument(door::ReadSong());
}

void Instruments::Clear() {
    // With no current instrument (0), ClearInstrument's range check makes this do nothing.
    ClearInstrument(door::ReadSong(), currentInstrument);
}

void Instruments::Edit() {
    // Brings an open instrument editor to the top, or opens it at its saved rectangle. Does
    // nothing when the slot or the window manager is missing.
    if (kInstrumentEditorEntry >= kWindowEntrySlots) return;
    WindowEntry* entry = windowEntries[kInstrumentEditorEntry];
    if (!entry || !entryWindowManager) return;
    if (entry->window && entryWindowManager->IsOpen(entry->window)) entryWindowManager->BringToTop(entry->window);
    else entry->OpenAt(savedWindowRects[kInstrumentEditorEntry]);
}
