// The "Set sound device" dialog: switches to another device of the
// registry while the program runs.
#pragma once

#include "gui/button.h"
#include "gui/dialog_box.h"
#include "gui/tick_box.h"

// Switches to registry entry `entry`: stops the output, closes the device
// and starts the chosen one. When that fails, the "Sound System" box shows
// why, and the previous device is started again (or, failing that, the
// silent device), so that output and the player's tick go on. The
// output runs again in any case. True when the chosen device runs.
bool SwitchSoundDevice(int entry);

class SetSoundDevice;

// The devices' radio buttons; choosing one shows what it takes.
class DeviceChoiceFrame : public gui::RadioButtonFrame {
public:
    DeviceChoiceFrame(gui::Rect rect, SetSoundDevice* dialog, int* chosen);
    bool CanSelect(int value) override;
    SetSoundDevice* dialog;  // not owned
};

class SetSoundDevice : public gui::DialogBox {
public:
    SetSoundDevice();
    // Shows the port, IRQ and DMA channel registry entry `entry` takes
    // ("-" where it takes none).
    void ShowResources(int entry);
    // The registry entry chosen by the radio buttons (-1: none).
    int chosen;
    gui::RadioButtonFrame* devices = nullptr;
    gui::Text* port = nullptr;
    gui::Text* irq = nullptr;
    gui::Text* dma = nullptr;
};

// "OK": switches to the chosen device; the dialog closes only when that
// worked.
class ValidButton : public gui::TextButton {
public:
    ValidButton(gui::Rect rect, SetSoundDevice* dialog) : gui::TextButton(rect, "OK"), dialog(dialog) {}
    void Action() override;
    SetSoundDevice* dialog;  // not owned
};

// Runs the dialog; true when it switched the device.
bool SetSoundDeviceDialog();
