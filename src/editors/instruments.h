// The instrument list window: one line per instrument, its number bright
// when it has samples or MIDI output; a click selects the current
// instrument, whose name can be edited in the field laid over its line;
// "Add", "Sub", "Clear" and "Edit".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/lift.h"
#include "gui/menu_control.h"
#include "gui/real_window.h"
#include "gui/text_field.h"

class InstrumentLines;
class InstrNameField;

constexpr int kInstrumentLineHeight = 14;
constexpr int kInstrumentListTop = 20;  // client y of the first line

class Instruments : public gui::SavedRealWindow {
public:
    Instruments(gui::Rect rect, gui::Rect* savedRect = nullptr, int entryNumber = -1);

    bool IsDirty() override { return true; }
    void Update() override;
    // The undo keys take back or make again the list's last edit.
    bool Key(uint32_t key) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    void Moved(gui::Rect newRect) override;

    int VisibleLines() const;
    void Add();
    void Sub();
    void Clear();
    void Edit();
    void ChooseLine(int line);
    // The name field's text was accepted.
    void NameEdited(const std::string& text);

    int firstVisible = 0;
    InstrumentLines* lines = nullptr;
    gui::TextField* nameField = nullptr;  // an InstrNameField
    gui::VerticalLift* lift = nullptr;

private:
    friend class InstrumentLines;
    // listOrigin: the screen position of the list's corner.
    void DrawLines(bool all, gui::Point listOrigin);
    void PlaceZones(int height);
    void PlaceNameField();
    // What each line shows (number, pen, name, bar), to draw only changes.
    std::vector<std::string> shownLines_;
    int shownFirst_ = -1;
    int fieldLine_ = -2;  // the line the name field is laid over; -1 hidden
    gui::EventZone* downButton_ = nullptr;
    MenuControl menuControl_;
};
