// The configuration dialog ("Configuration" in the main menu): five tabs
// for the sound panel, the display, directories and mouse, the key map and
// MIDI. Settings act while the dialog is open (the screen changes at the
// start of the next turn); closing it saves the key map and the
// configuration and restarts MIDI when its settings changed.
#pragma once

#include <array>
#include <string>

#include "gui/button.h"
#include "gui/container.h"
#include "gui/dialog_box.h"
#include "gui/frame.h"
#include "gui/lift.h"
#include "gui/switch_button.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"

class KeyMapList;

// The pointer's speed ratio for a sensitivity value (-40..-1).
inline int MouseRatioOf(int sensitivity) { return -sensitivity; }
// A scheme byte shown as a percentage, and a percentage stored as a byte.
inline int ColourPercentOf(int byte) { return (byte * 100 + 128) / 255; }
inline int ColourByteOf(int percent) { return (percent * 255 + 50) / 100; }

class EnvSetup : public gui::DialogBox {
public:
    EnvSetup();
    // While the key map list waits for a key, every key goes to it.
    bool Key(uint32_t key) override;
    bool IsDirty() override;
    // Builds the sound panel again after the device changed.
    void Update() override;

    gui::Container* pages = nullptr;
    gui::Thumb* soundTab = nullptr;
    gui::Thumb* keyMapTab = nullptr;
    KeyMapList* keyMapList = nullptr;
};

class Sensitivity : public gui::HorizontalLift {
public:
    explicit Sensitivity(gui::Rect rect);
    void Changed() override;
};

// A yes-or-no option of the record; `apply` (when there is one) puts the
// new value into effect at once, the others take effect when the dialog
// closes.
class RecordTickBox : public gui::TextTickBox {
public:
    RecordTickBox(int x, int y, std::string label, uint8_t* value, void (*apply)(bool on) = nullptr)
        : gui::TextTickBox(x, y, std::move(label), value), apply(apply) {}
    bool CanChange(bool newValue) override;
    void (*apply)(bool on);
};

// The rows of a new pattern (1..999), kept in the record's 16-bit field.
class NewPatternRowsCounter : public gui::QuietTextFieldCounter {
public:
    explicit NewPatternRowsCounter(gui::Rect rect);
    void Changed() override;
    int rows;
};

class NoteSetFrame : public gui::RadioButtonFrame {
public:
    explicit NoteSetFrame(gui::Rect rect);
    bool CanSelect(int value) override;
};

// The screen: the desktop that follows the window (kWindowDesktopChoice)
// or one of the fixed modes; a choice takes effect at once.
constexpr int kWindowDesktopChoice = 0;
class FormatFrame : public gui::RadioButtonFrame {
public:
    explicit FormatFrame(gui::Rect rect);
    bool CanSelect(int value) override;
    int choice;
};

// The scale of the desktop that follows the window: "Auto" (0, the largest
// that leaves 640x480) or x1 to x8; it takes effect at once.
class DesktopScaleCounter : public gui::QuietTextFieldCounter {
public:
    explicit DesktopScaleCounter(gui::Rect rect);
    std::string ShownText() const override;
    void Changed() override;
    int scale;
};

// A default directory; a path that did not fit the record shows why the
// field is empty.
class DirectoryField : public gui::QuietTextField {
public:
    DirectoryField(gui::Rect rect, char* field, bool* tooLong);
    void Validate() override;
    std::string ShownText() const override;
    char* field;    // 80 bytes of the record
    bool* tooLong;  // not owned

protected:
    void EndEdit() override;
};

class ColorButton;
class ColorSlider;

// The palette frame's selection: which scheme colour the sliders edit.
struct ColourChoice {
    int selected = 0;
    std::array<ColorButton*, 12> buttons{};
    std::array<ColorSlider*, 3> sliders{};
    void Select(int index);
};

class ColorButton : public gui::SwitchButton {
public:
    ColorButton(gui::Rect rect, int index, ColourChoice* choice);
    bool CanSwitch(bool newState) override;
    void PaintLabel(gui::Point origin) override;
    int index;
    ColourChoice* choice;  // owned by the palette frame
};

class ColorSlider : public gui::HorizontalLiftCounter {
public:
    ColorSlider(gui::Rect rect, int component, ColourChoice* choice);
    // Shows the selected colour's component.
    void Load();
    void Changed() override;
    int component;
    ColourChoice* choice;
};

// The "Palette" frame; owns the colour choice.
class PaletteFrame : public gui::Frame {
public:
    explicit PaletteFrame(gui::Rect rect) : gui::Frame(rect, "Palette") {}
    ColourChoice choice;
};

class MIDIRadioButtonFrame : public gui::RadioButtonFrame {
public:
    explicit MIDIRadioButtonFrame(gui::Rect rect);
    bool CanSelect(int value) override;
    gui::TextFieldCounter* address = nullptr;  // not owned
};

// The record channel: "All" for 0.
class MIDIChannel : public gui::QuietTextFieldCounter {
public:
    explicit MIDIChannel(gui::Rect rect);
    std::string ShownText() const override;
};

// The pages below the tabs.
void BuildDisplayPage(gui::EventZoneManager& page);
void BuildMiscPage(gui::EventZoneManager& page);
void BuildMidiPage(gui::EventZoneManager& page);

// Runs the dialog and what follows its closing.
void ConfigurationDialog();
