/*
 * Forwards each call to the hook the application put in applicationHooks, after checking that the
 * hook is set, so each of these may be called before the table is filled. An unset hook gives a
 * default-built SoundHardwareSettings, false, 0 or nothing.
 */
#include "settings/application_hooks.h"

ApplicationHooks applicationHooks;

SoundHardwareSettings CommandLineHardwareSettings() {
    return applicationHooks.commandLineDeviceSettings ? applicationHooks.commandLineDeviceSettings()
                                                      : SoundHardwareSettings{};
}

void ApplyCommandLineHardwareSettings() {
    if (applicationHooks.applyDeviceSettingsToDrivers) applicationHooks.applyDeviceSettingsToDrivers();
}

void RestartMidi() {
    if (applicationHooks.initMidi) applicationHooks.initMidi();
}

bool LoadModuleInPlace(const std::string& path) {
    // The && stops at an unset hook, so the path never reaches a null pointer.
    return applicationHooks.loadModuleByName && applicationHooks.loadModuleByName(path);
}

bool SaveCurrentSongFile() { return applicationHooks.saveCurrentSong && applicationHooks.saveCurrentSong(); }

int InstrumentEditorSample() {
    return applicationHooks.instrumentEditorSample ? applicationHooks.instrumentEditorSample() : 0;
}

void RefreshInstrumentEditor() {
    if (applicationHooks.instrumentsReplaced) applicationHooks.instrumentsReplaced();
}
