// Start-up connects every hook the settings and the editors' file buttons
// call through: an empty one would leave its dialog or button silently
// doing nothing.
#include <gtest/gtest.h>

#include "app/settings_hooks.h"
#include "editors/sound_file_buttons.h"
#include "settings/application_hooks.h"

namespace {

TEST(SettingsHooks, StartUpFillsEveryEntryOfBothTables) {
    const ApplicationHooks savedHooks = applicationHooks;
    const SoundFileCommands savedCommands = soundFileCommands;
    applicationHooks = {};
    soundFileCommands = {};
    ConnectSettingsHooks();
    EXPECT_NE(applicationHooks.commandLineDeviceSettings, nullptr);
    EXPECT_NE(applicationHooks.applyDeviceSettingsToDrivers, nullptr);
    EXPECT_NE(applicationHooks.initMidi, nullptr);
    EXPECT_NE(applicationHooks.loadModuleByName, nullptr);
    EXPECT_NE(applicationHooks.saveCurrentSong, nullptr);
    EXPECT_NE(applicationHooks.instrumentEditorSample, nullptr);
    EXPECT_NE(applicationHooks.instrumentsReplaced, nullptr);
    EXPECT_NE(soundFileCommands.loadInstrument, nullptr);
    EXPECT_NE(soundFileCommands.saveInstrument, nullptr);
    EXPECT_NE(soundFileCommands.loadSample, nullptr);
    EXPECT_NE(soundFileCommands.saveSample, nullptr);
    applicationHooks = savedHooks;
    soundFileCommands = savedCommands;
}

}  // namespace
