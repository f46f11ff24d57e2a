// The "Display", "Misc" and "MIDI" pages of the configuration dialog.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/config_record.h"
#include "gui/desktop.h"
#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/lift_button.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"
#include "midi/midi_output.h"
#include "platform/sdl_video.h"
#include "settings/application_hooks.h"
#include "settings/configuration_dialog.h"

namespace {

using gui::Rect;

// The editable length leaves one byte of kConfigPathField for the terminating zero; the
// DirectoryField constructor's strnlen reads up to the same bound.
constexpr int kDirectoryFieldLength = static_cast<int>(kConfigPathField) - 1;
constexpr int kMidiNone = 0;
constexpr int kMidiMpu401 = 1;
constexpr int kMidiGus = 2;
constexpr int kMpu401Port = 0x330;
constexpr int kGusMidiAutomaticPort = 0x320;
// Added to the card's port from the command line: a card at 0x240 gives a MIDI port at 0x340.
constexpr int kGusMidiPortOffset = 0x100;
// The command-line port value that GusMidiPortOfCommandLine takes as "none given"; the GUS MIDI
// port is then kGusMidiAutomaticPort.
constexpr uint16_t kAutomaticPort = 0xFFFF;
// Colour buttons 0 to 7 are the scheme's base colours, 8 to 10 the ramp shades (one per entry of
// kRampShadeColours) and 11 the desktop swatch; PaintLabel draws each kind differently.
constexpr int kColourCount = 12;
constexpr int kSchemeBaseColours = 8;
constexpr uint8_t kRampShadeColours[] = {12, 20, 28};  // shade 4 of each ramp
constexpr uint8_t kDesktopSwatch = 32;

// A value shown in a sunken box.
void AddInformation(gui::EventZoneManager& page, int labelY, const char* label, int valueX, Rect box,
                    const std::string& value) {
    // The label sits at x 8 and the value at valueX, both on labelY, with the value drawn over the
    // sunken box.
    page.Add(new gui::Text(8, labelY, label));
    page.Add(new gui::Rectangle3D(box));
    page.Add(new gui::Text(valueX, labelY, value));
}

}  // namespace

// Mouse ---------------------------------------------------------------------------

Sensitivity::Sensitivity(Rect rect) : gui::HorizontalLift(rect, &config.mouseSensitivity, -40, -1, 8) {}

// Applies the new speed to the mouse at once; the lift itself keeps the value in
// config.mouseSensitivity, within -40 to -1.
void Sensitivity::Changed() { gui::SetMouseSpeed(MouseRatioOf(GetValue())); }

// Options of the Misc page ----------------------------------------------------------

bool RecordTickBox::CanChange(bool newValue) {
    // Always accepts the change. The optional apply lets a change reach live objects at once, as
    // the two window options in BuildMiscPage do.
    if (apply) apply(newValue);
    return true;
}

// The counter starts from the stored row count brought into 1 to 999, so a stored 0 shows as 001.
NewPatternRowsCounter::NewPatternRowsCounter(Rect rect)
    : gui::QuietTextFieldCounter(rect, &rows, 1, 999, "%03i"), rows(std::clamp<int>(config.newPatternRows, 1, 999)) {}

// Clamped again before narrowing to uint16_t, so the stored count stays within 1 to 999.
void NewPatternRowsCounter::Changed() { config.newPatternRows = static_cast<uint16_t>(std::clamp(rows, 1, 999)); }

// Note names and screen mode ----------------------------------------------------------

NoteSetFrame::NoteSetFrame(Rect rect) : gui::RadioButtonFrame(rect, "Notes", &config.noteNames) {}

bool NoteSetFrame::CanSelect(int value) {
    // The editors draw note names from config.noteNames, so storing the
    // choice is enough; the radio button stores it.
    return true;
}

// One choice stands for both states: kWindowDesktopChoice when the desktop follows the window,
// otherwise the fixed video mode.
FormatFrame::FormatFrame(Rect rect)
    : gui::RadioButtonFrame(rect, "Screen", &choice),
      choice(config.desktopFollowsWindow == 1 ? kWindowDesktopChoice : config.videoMode) {}

// Selecting the shown choice again requests no desktop change. Choosing a fixed mode both clears
// the follow-the-window flag and stores the mode.
bool FormatFrame::CanSelect(int value) {
    if (value == choice) return true;
    if (value == kWindowDesktopChoice) {
        config.desktopFollowsWindow = 1;
    } else {
        config.desktopFollowsWindow = 0;
        config.videoMode = value;
    }
    gui::RequestDesktopChoice();
    return true;
}

DesktopScaleCounter::DesktopScaleCounter(Rect rect)
    : gui::QuietTextFieldCounter(rect, &scale, 0, gui::kHighestDesktopScale, "%d"), scale(config.desktopScale) {}

// While editing, the plain number is shown; otherwise 0 reads "Auto" and 2 reads "x2".
std::string DesktopScaleCounter::ShownText() const {
    if (Editing()) return gui::QuietTextFieldCounter::ShownText();
    return GetValue() == 0 ? "Auto" : "x" + std::to_string(GetValue());
}

void DesktopScaleCounter::Changed() {
    // Clamped to 0 to kHighestDesktopScale before narrowing to uint8_t, then the desktop is asked
    // to apply it.
    config.desktopScale = static_cast<uint8_t>(std::clamp(scale, 0, gui::kHighestDesktopScale));
    gui::RequestDesktopChoice();
}

// Directories -----------------------------------------------------------------------

DirectoryField::DirectoryField(Rect rect, char* field, bool* tooLong)
    : gui::QuietTextField(rect, std::string(field, strnlen(field, kConfigPathField - 1)), kDirectoryFieldLength),
      field(field),
      tooLong(tooLong) {}

// The flag is set again on each validation: true when StoreConfigPath refused the text, which
// ShownText then reports while the field is empty.
void DirectoryField::Validate() {
    bool stored = StoreConfigPath(field, text);
    if (tooLong) *tooLong = !stored;
}

std::string DirectoryField::ShownText() const {
    if (text.empty() && tooLong && *tooLong) return "(too long to keep: none)";
    return text;
}

// The base edit ends first so that Validate stores the text as edited.
void DirectoryField::EndEdit() {
    gui::QuietTextField::EndEdit();
    Validate();
}

// Colours ---------------------------------------------------------------------------

void ColourChoice::Select(int index) {
    // Only the old button is switched off here; the new one switches itself on, since its
    // CanSwitch accepts. Each slider then reloads its component from the newly selected colour.
    if (index == selected) return;
    if (buttons[selected]) buttons[selected]->SetOn(false);
    selected = index;
    for (ColorSlider* slider : sliders)
        if (slider) slider->Load();
}

// Only button 0 starts switched on.
ColorButton::ColorButton(Rect rect, int index, ColourChoice* choice)
    : gui::SwitchButton(rect, index == 0), index(index), choice(choice) {}

bool ColorButton::CanSwitch(bool newState) {
    // The selected colour cannot be switched off, only replaced.
    if (!newState || !choice) return false;
    choice->Select(index);
    return true;
}

// Base colours fill a square with their own palette index, ramp shades are drawn as a 3D box in
// the shade's colour, and the last button fills with the desktop swatch colour.
void ColorButton::PaintLabel(gui::Point origin) {
    gui::DrawContext dc = gui::ContextAt(origin, 0, 0);
    if (index < kSchemeBaseColours) {
        dc.fill = static_cast<uint8_t>(index);
        gui::FillRect(dc, {4, 4, 11, 11});
    } else if (index < kColourCount - 1) {
        dc.fill = kRampShadeColours[index - kSchemeBaseColours];
        gui::DrawBox3D(dc, {3, 3, 12, 12}, false);
    } else {
        dc.fill = kDesktopSwatch;
        gui::FillRect(dc, {4, 4, 11, 11});
    }
}

// The slider is in percent, 0 to 100, and starts from this component of colour 0.
ColorSlider::ColorSlider(Rect rect, int component, ColourChoice* choice)
    : gui::HorizontalLiftCounter(rect, nullptr, 0, 100, 33), component(component), choice(choice) {
    ownValue = ColourPercentOf(config.colours.bytes[component]);
}

void ColorSlider::Load() {
    if (!choice) return;
    // Each colour takes three bytes in component order: colour 2's green is bytes[7].
    SetValue(ColourPercentOf(config.colours.bytes[3 * choice->selected + component]));
}

void ColorSlider::Changed() {
    if (!choice) return;
    // The byte is stored and the whole scheme applied, so the screen shows the change while the
    // slider moves.
    config.colours.bytes[3 * choice->selected + component] = static_cast<uint8_t>(ColourByteOf(GetValue()));
    gui::SetColourScheme(config.colours);
}

// MIDI --------------------------------------------------------------------------------

namespace {

// The UltraSound's MIDI port follows the card's port the command line gave.
int GusMidiPortOfCommandLine() {
    const uint16_t devicePort = CommandLineHardwareSettings().port;
    // No port on the command line gives kGusMidiAutomaticPort; otherwise the card's port plus
    // kGusMidiPortOffset.
    return devicePort == kAutomaticPort ? kGusMidiAutomaticPort : devicePort + kGusMidiPortOffset;
}

}  // namespace

MIDIRadioButtonFrame::MIDIRadioButtonFrame(Rect rect)
    : gui::RadioButtonFrame(rect, "MIDI port", &config.midiInterface) {}

bool MIDIRadioButtonFrame::CanSelect(int value) {
    // Reselecting keeps the address. MPU401 takes its fixed port and GUS MIDI the one derived from
    // the command line, and the address field, once built, shows the new port.
    if (value == config.midiInterface) return true;
    if (value == kMidiMpu401) config.midiPort = kMpu401Port;
    else if (value == kMidiGus) config.midiPort = GusMidiPortOfCommandLine();
    else return true;  // "None" keeps the address
    if (address) address->SetValue(config.midiPort);
    return true;
}

MIDIChannel::MIDIChannel(Rect rect) : gui::QuietTextFieldCounter(rect, &config.recordMidiChannel, 0, 16, "%3d") {}

std::string MIDIChannel::ShownText() const {
    // Outside editing, channel 0 reads "All".
    if (!Editing() && GetValue() == 0) return "All";
    return gui::QuietTextFieldCounter::ShownText();
}

// Pages ---------------------------------------------------------------------------------

void BuildDisplayPage(gui::EventZoneManager& page) {
    // The three information rows are 24 pixels apart, each value box starting just after its
    // label.
    AddInformation(page, 8, "Video card :", 104, Rect(102, 7, 344, 24), platform::HostDisplayName());
    AddInformation(page, 32, "SDL version :", 120, Rect(118, 31, 240, 48), platform::HostLibraryVersion());
    AddInformation(page, 56, "Memory access :", 136, Rect(134, 55, 184, 72),
                   gui::ScreenDC ? gui::ScreenDC->GetName() : "");

    // The desktop that follows the window with its scale, then the fixed
    // modes in two columns.
    auto* format = new FormatFrame(Rect(8, 80, 194, 180));
    page.Add(format);
    page.Add(new gui::TextRadioButton(16, 96, "Window", format, kWindowDesktopChoice));
    auto* scale = new DesktopScaleCounter(Rect(136, 96, 175, 111));
    page.Add(new gui::Rectangle3D(Rect(103, 95, 176, 112)));
    page.Add(new gui::LiftMinusButton(Rect(104, 96, 119, 111), scale));
    page.Add(new gui::LiftPlusButton(Rect(120, 96, 135, 111), scale));
    page.Add(scale);
    const char* labels[] = {"640x400", "640x480", "800x600", "1024x768", "1280x1024"};
    // The first three modes go in the column at x 16 and the last two at x 100, on rows 120 + 18 ×
    // (i mod 3): 1024x768 (i 3) sits at y 120 beside 640x400.
    for (int i = 0; i < 5; ++i)
        page.Add(new gui::TextRadioButton(i < 3 ? 16 : 100, 120 + 18 * (i % 3), labels[i], format, kConfigVideoModes[i]));

    auto* palette = new PaletteFrame(Rect(198, 80, 400, 180));
    page.Add(palette);
    page.Add(new gui::Rectangle3D(Rect(199, 103, 392, 120)));
    for (int i = 0; i < kColourCount; ++i) {
        // Buttons are 16 pixels apart from x 200, so the twelfth ends at x 391, inside the box
        // that ends at 392.
        auto* button = new ColorButton(Rect(200 + 16 * i, 104, 215 + 16 * i, 119), i, &palette->choice);
        // The choice keeps its buttons and sliders so that Select can switch the old button off
        // and reload the sliders.
        palette->choice.buttons[i] = button;
        page.Add(button);
    }
    const char* components[] = {"Red", "Green", "Blue"};
    for (int c = 0; c < 3; ++c) {
        // The three component rows sit at y 131, 147 and 163.
        int y = 131 + 16 * c;
        auto* slider = new ColorSlider(Rect(280, y, 391, y + 13), c, &palette->choice);
        palette->choice.sliders[c] = slider;
        page.Add(new gui::Text(200, y - 1, components[c]));
        page.Add(new gui::Rectangle3D(Rect(247, y - 1, 392, y + 14)));
        page.Add(new gui::LiftMinusButton(Rect(248, y, 263, y + 13), slider));
        page.Add(new gui::LiftPlusButton(Rect(264, y, 279, y + 13), slider));
        page.Add(slider);
    }
}

void BuildMiscPage(gui::EventZoneManager& page) {
    page.Add(new gui::Frame(Rect(8, 4, 400, 64), "Default directories"));
    page.Add(new gui::Text(16, 22, "Modules"));
    page.Add(new gui::Rectangle3D(Rect(79, 21, 394, 39)));
    page.Add(new DirectoryField(Rect(80, 22, 393, 38), config.moduleDirectory, &moduleDirectoryTooLong));
    page.Add(new gui::Text(16, 42, "Instr."));
    page.Add(new gui::Rectangle3D(Rect(79, 41, 394, 59)));
    page.Add(new DirectoryField(Rect(80, 42, 393, 58), config.instrumentDirectory, &instrumentDirectoryTooLong));

    auto* notes = new NoteSetFrame(Rect(8, 68, 167, 123));
    page.Add(notes);
    page.Add(new gui::TextRadioButton(16, 84, "C, D, E, F, G, A, B", notes, 0));
    page.Add(new gui::TextRadioButton(16, 100, "Do, R\x82, Mi, Fa...", notes, 1));

    page.Add(new gui::Text(184, 68, "Mouse sensitivity"));
    auto* sensitivity = new Sensitivity(Rect(216, 86, 399, 101));
    page.Add(new gui::Rectangle3D(Rect(183, 85, 400, 102)));
    page.Add(new gui::LiftMinusButton(Rect(184, 86, 199, 101), sensitivity));
    page.Add(new gui::LiftPlusButton(Rect(200, 86, 215, 101), sensitivity));
    page.Add(sensitivity);

    page.Add(new gui::Text(184, 107, "New pattern rows"));
    auto* rows = new NewPatternRowsCounter(Rect(368, 107, 399, 122));
    page.Add(new gui::Rectangle3D(Rect(335, 106, 400, 123)));
    page.Add(new gui::LiftMinusButton(Rect(336, 107, 351, 122), rows));
    page.Add(new gui::LiftPlusButton(Rect(352, 107, 367, 122), rows));
    page.Add(rows);

    // The editing options in the left column, the windows' in the right.
    page.Add(new RecordTickBox(8, 130, "Skip locked tracks", &config.skipLockedTracks));
    page.Add(new RecordTickBox(8, 148, "Cursor follows the lift", &config.cursorFollowsScroll));
    page.Add(new RecordTickBox(8, 166, "Ask before replacing", &config.confirmReplace));
    page.Add(new RecordTickBox(208, 130, "Save window layout", &config.saveLayout));
    // The window manager takes the option at once when it exists; otherwise only the configuration
    // changes.
    page.Add(new RecordTickBox(208, 148, "Opaque window moving", &config.opaqueMove, [](bool on) {
        if (gui::windowManager) gui::windowManager->opaqueMove = on;
    }));
    page.Add(new RecordTickBox(208, 166, "Live window resizing", &config.liveResize, [](bool on) {
        if (gui::windowManager) gui::windowManager->liveResize = on;
    }));
}

void BuildMidiPage(gui::EventZoneManager& page) {
    auto* port = new MIDIRadioButtonFrame(Rect(8, 8, 247, 71));
    page.Add(port);
    page.Add(new gui::TextRadioButton(16, 24, "None", port, kMidiNone));
    page.Add(new gui::TextRadioButton(80, 24, "MPU401", port, kMidiMpu401));
    page.Add(new gui::TextRadioButton(160, 24, "GUS MIDI", port, kMidiGus));
    page.Add(new gui::Text(16, 48, "Address"));
    page.Add(new gui::Rectangle3D(Rect(79, 47, 106, 64)));
    // The address is edited in hexadecimal, 0 to 0xFFF. It is stored in the frame so that choosing
    // a port can show the new address there.
    port->address = new gui::QuietTextFieldCounter(Rect(80, 48, 105, 63), &config.midiPort, 0, 4095, "%3X");
    page.Add(port->address);
    page.Add(new gui::Text(8, 80, "Record MIDI channel"));
    page.Add(new MIDIChannel(Rect(184, 80, 215, 95)));
    // Messages the port's full output queue refused since MIDI started: a
    // synthesizer that stopped taking bytes shows here.
    AddInformation(page, 104, "Dropped messages :", 160, Rect(158, 103, 247, 120),
                   std::to_string(DroppedMidiMessages()));
}
