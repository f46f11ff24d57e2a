#include "settings/set_sound_device.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "edit/song_door.h"
#include "gui/config_record.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/window_manager.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "settings/application_hooks.h"
#include "settings/configuration.h"
#include "song/song.h"
#include "sound/drivers/device_resources.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/drivers/ultrasound_detect.h"
#include "sound/sound_device.h"

namespace {

using gui::Rect;

constexpr int kSilentEntry = 0;
constexpr int kInterWaveEntry = 3;
constexpr int kClientWidth = 248;
constexpr int kClientHeight = 128;
constexpr int kSwitchedAnswer = 1;

// A newly started device knows nothing of the player yet.
void ConnectPlayer() {
    const Song* song = door::SongForReading();
    int voices = song ? std::min(static_cast<int>(song->trackCount), kPlayerVoices) : 0;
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
    ApplyCommandLineHardwareSettings();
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

DeviceChoiceFrame::DeviceChoiceFrame(Rect rect, SetSoundDevice* dialog, int* chosen)
    : gui::RadioButtonFrame(rect, "Sound device", chosen), dialog(dialog) {}

bool DeviceChoiceFrame::CanSelect(int value) {
    if (dialog) dialog->ShowResources(value);
    return true;
}

SetSoundDevice::SetSoundDevice() : gui::DialogBox("Set sound device") {
    int current = GetCurrentDeviceIndex();
    // The InterWave has its button when the machine names one.
    const int lastEntry = InterWaveConfigured() ? kInterWaveEntry : kInterWaveEntry - 1;
    // No button is on for an entry without one.
    chosen = (current >= 0 && current <= lastEntry) ? current : -1;
    devices = new DeviceChoiceFrame({8, 8, 176, 104}, this, &chosen);
    Add(devices);
    Add(new gui::TextRadioButton(16, 32, "No sound", devices, 0));
    Add(new gui::TextRadioButton(16, 48, "Sound Blaster", devices, 1));
    Add(new gui::TextRadioButton(16, 64, "Gravis Ultrasound", devices, 2));
    if (lastEntry == kInterWaveEntry) Add(new gui::TextRadioButton(16, 80, "AMD InterWave", devices, kInterWaveEntry));
    Add(new gui::Text(184, 8, "Port"));
    Add(new gui::Text(184, 32, "IRQ"));
    Add(new gui::Text(184, 56, "DMA"));
    Add(port = new gui::Text(Rect{222, 8, 247, 23}, ""));
    Add(irq = new gui::Text(Rect{222, 32, 247, 47}, ""));
    Add(dma = new gui::Text(Rect{222, 56, 247, 71}, ""));
    Add(new gui::CancelButton({184, 80, 239, 95}, this));
    Add(new ValidButton({184, 104, 239, 119}, this));
    ShowResources(chosen);
}

void SetSoundDevice::ShowResources(int entry) {
    const SoundHardwareSettings taken = DeviceResources(entry, CommandLineHardwareSettings());
    char text[8];
    auto show = [this, &text](gui::Text* field, bool set) {
        const std::string shown = set ? text : "-";
        // Before the dialog opens the text is only kept for its first paint.
        if (manager && manager->IsOpen(this)) {
            const gui::Point saved = gui::drawingOrigin;
            gui::drawingOrigin = ClientOrigin();
            field->SetText(shown);
            gui::drawingOrigin = saved;
        } else {
            field->text = shown;
        }
    };
    std::snprintf(text, sizeof text, "%X", taken.port);
    show(port, taken.port != kPortNotSet);
    std::snprintf(text, sizeof text, "%d", taken.irq);
    show(irq, taken.irq != kIrqNotSet);
    // A 16-bit channel follows the 8-bit one.
    if (taken.dma16 != kDmaNotSet)
        std::snprintf(text, sizeof text, "%d,%d", taken.dma8, taken.dma16);
    else
        std::snprintf(text, sizeof text, "%d", taken.dma8);
    show(dma, taken.dma8 != kDmaNotSet);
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
