#include "settings/set_sound_device.h"

#include <algorithm>
#include <string>

#include "app/driver_settings.h"
#include "gui/frame.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "settings/config_record.h"
#include "settings/configuration.h"
#include "song/song.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/sound_device.h"

namespace {

using gui::Rect;

constexpr int kSilentEntry = 0;
constexpr int kClientWidth = 248;
constexpr int kClientHeight = 128;
constexpr int kSwitchedAnswer = 1;

// A newly started device knows nothing of the player yet.
void ConnectPlayer() {
    int voices = currentSong ? std::min(static_cast<int>(currentSong->trackCount), kPlayerVoices) : 0;
    VXA.SetVoiceCount(voices);
    VXA.SetTickCallback(PlayerTick);
    VXA.SetTempo(playState.tempo);
    ApplySoundSettings(config);
}

// A driver takes the port, IRQ and DMA channels the command line left open
// from its own card's variable. What the device before it took from
// another card's variable must not be carried over: each initialisation
// starts from the command line's settings.
int InitFromCommandLineSettings(int entry) {
    ApplyDeviceSettingsToDrivers();
    soundHardware.dma16 = kDmaNotSet;
    return VXAInit(entry);
}

void ShowInitialisationError() {
    gui::MessageBox("Sound System", std::string("Initialisation error :\n") + VXAGetErrorMessage(), "OK");
}

}  // namespace

bool SwitchSoundDevice(int entry) {
    int previous = GetCurrentDeviceIndex();
    VXA.Stop();
    VXAClose();
    bool switched = InitFromCommandLineSettings(entry) == VXANoError;
    if (!switched) {
        ShowInitialisationError();
        // The chosen device left the silent one in charge; the one that
        // worked before comes back when it still starts.
        if (previous > kSilentEntry) {
            VXAClose();
            if (InitFromCommandLineSettings(previous) != VXANoError) {
                VXAClose();
                InitFromCommandLineSettings(kSilentEntry);
            }
        }
    }
    ConnectPlayer();
    VXA.Start();
    return switched;
}

SetSoundDevice::SetSoundDevice() : gui::DialogBox("Set sound device") {
    int current = GetCurrentDeviceIndex();
    // The radio buttons name three entries; none is on for another one.
    chosen = (current >= 0 && current <= 2) ? current : -1;
    devices = new gui::RadioButtonFrame({8, 8, 176, 88}, "Sound device", &chosen);
    Add(devices);
    Add(new gui::TextRadioButton(16, 32, "No sound", devices, 0));
    Add(new gui::TextRadioButton(16, 48, "Sound Blaster", devices, 1));
    Add(new gui::TextRadioButton(16, 64, "Gravis Ultrasound", devices, 2));
    Add(new gui::Text(184, 8, "Port"));
    Add(new gui::Text(184, 32, "IRQ"));
    Add(new gui::Text(184, 56, "DMA"));
    Add(new gui::CancelButton({184, 80, 239, 95}, this));
    Add(new ValidButton({184, 104, 239, 119}, this));
}

void ValidButton::Action() {
    if (!dialog || dialog->chosen < 0) return;
    if (!SwitchSoundDevice(dialog->chosen)) return;  // the dialog stays open
    if (dialog->result) *dialog->result = kSwitchedAnswer;
    if (dialog->manager && dialog->manager->top == dialog) dialog->manager->CloseTop();
}

bool SetSoundDeviceDialog() {
    auto* dialog = new SetSoundDevice;
    return dialog->Run(kClientWidth, kClientHeight) == kSwitchedAnswer;
}
