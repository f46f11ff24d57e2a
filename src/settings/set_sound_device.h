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

class SetSoundDevice : public gui::DialogBox {
public:
    SetSoundDevice();
    // The registry entry chosen by the radio buttons (-1: none).
    int chosen;
    gui::RadioButtonFrame* devices = nullptr;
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
