// Golden images of the configuration dialog's pages and of the sound device
// dialog at 640x480. VEXO_UPDATE_GOLDENS=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/settings_hooks.h"
#include "gui/config_record.h"
#include "gui/key_map.h"
#include "gui/mouse.h"
#include "gui/palette.h"
#include "gui/window_fixture.h"
#include "settings/configuration_dialog.h"
#include "settings/key_map_config.h"
#include "settings/set_sound_device.h"
#include "sound/sound_device.h"

namespace {

// Every golden starts from the same state: hooks connected as at start-up, the default colour
// scheme, default settings and key map, device 0 initialised and the pointer at the centre of the
// screen.
class DialogGoldens : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        ConnectSettingsHooks();  // as start-up does
        gui::SetColourScheme(gui::kDefaultColourScheme);
        config = DefaultConfigRecord();
        ResetKeyMap();
        ASSERT_EQ(VXAInit(0), 0);
        gui::SetPointerPosition({320, 240});
    }
    void TearDown() override {
        // Closes whichever device the test left open and initialises device 0 again, the same
        // state that SetUp asserts.
        VXAClose();
        VXAInit(0);
        config = DefaultConfigRecord();
        ResetKeyMap();
        WindowScreen::TearDown();
    }
    // Walks the dialog's event zones for a Thumb whose label matches and shows that tab's page. A
    // label that matches no tab shows nothing new.
    void ShowTab(EnvSetup* dialog, const std::string& label) {
        for (gui::EventZone* zone = dialog->head; zone; zone = zone->next)
            if (auto* tab = dynamic_cast<gui::Thumb*>(zone); tab && tab->label == label)
                dialog->pages->ShowPage(tab, dialog->ClientOrigin());
    }
};

TEST_F(DialogGoldens, ConfigurationPages) {
    auto* dialog = new EnvSetup;
    dialog->Open(408, 229);
    ExpectGolden("settings_sound_silent");
    ShowTab(dialog, "Misc");
    ExpectGolden("settings_misc");
    ShowTab(dialog, "Key map");
    // Binds Play to a different code, so that the key map page shows a changed entry.
    BindKey(KeyPlay, 0x400);
    // Widgets repaint at the origin of the page that holds them.
    gui::drawingOrigin = dialog->ClientOrigin() + dialog->pages->rect.TopLeft() +
                         gui::Point{gui::Container::kPageInset, gui::Container::kPageInset};
    dialog->keyMapList->Select(13);  // "Play", shown waiting for a key
    dialog->keyMapList->Activate();
    ExpectGolden("settings_key_map");
    ShowTab(dialog, "MIDI");
    ExpectGolden("settings_midi");
}

// A software-mixing card that can do everything, mixing at 44100 Hz.
int32_t FixedRate() { return 44100; }
// Installs FixedRate as the mixing frequency hook, so the sound panel reports 44100 Hz.
int InitMixingCard() {
    VXA.GetMixingFrequency = FixedRate;
    return 0;
}
// Fills the device info with a name, the init function above and the stereo, 16-bit and
// software-mixing capabilities, then returns 1.
int DetectMixingCard(DeviceInfo& info) {
    info.name = "Mixing card";
    info.init = InitMixingCard;
    info.capabilities = CapStereo | Cap16Bit | CapSoftwareMixing;
    return 1;
}

TEST_F(DialogGoldens, SoundPanelOfAMixingCard) {
    // Slot 1 of the registry holds the mixing card only while VXAInit(1) runs. The device stays
    // initialised after the slot is restored, so the panel draws as for that card.
    const DeviceRegistryEntry saved = deviceRegistry[1];
    deviceRegistry[1] = {"Mixing card", DetectMixingCard};
    EXPECT_EQ(VXAInit(1), 0);
    deviceRegistry[1] = saved;
    // Volume ramping is switched on, so the panel shows that option set.
    config.volumeRamping = 1;
    auto* dialog = new EnvSetup;
    dialog->Open(408, 229);
    ExpectGolden("settings_sound_mixing");
}

TEST_F(DialogGoldens, SoundDeviceDialog) {
    auto* dialog = new SetSoundDevice;
    dialog->Open(248, 128);
    ExpectGolden("settings_sound_device");
}

}  // namespace
