// What the settings' dialogs ask of the application around them: the sound
// settings of the command line, the MIDI port's start, loading a module in
// place of the current song and saving it, and what the instrument editor
// shows. The application fills the table at start-up (ConnectSettingsHooks,
// app/settings_hooks.h); until then the dialogs get the automatic settings,
// loading or saving does nothing and no instrument editor is open.
#pragma once

#include <string>

#include "sound/drivers/hardware_settings.h"

struct ApplicationHooks {
    // The port, IRQ, DMA channel and ring size the command line gave.
    SoundHardwareSettings (*commandLineDeviceSettings)() = nullptr;
    // Gives the drivers those settings, before a device is initialised.
    void (*applyDeviceSettingsToDrivers)() = nullptr;
    // Starts the MIDI port the configuration names (after a change of it).
    int (*initMidi)() = nullptr;
    // Loads the module as the current song, as "Load" does; true when it did.
    bool (*loadModuleByName)(const std::string& path) = nullptr;
    // Saves the current song under its path and format; true when it did.
    bool (*saveCurrentSong)() = nullptr;
    // The sample selected in the open instrument editor (0 without one).
    int (*instrumentEditorSample)() = nullptr;
    // Instruments were replaced from files: an open instrument editor shows
    // its instrument anew.
    void (*instrumentsReplaced)() = nullptr;
};

extern ApplicationHooks applicationHooks;

// The calls through the table, each harmless while it is empty.
SoundHardwareSettings CommandLineHardwareSettings();
void ApplyCommandLineHardwareSettings();
void RestartMidi();
bool LoadModuleInPlace(const std::string& path);
bool SaveCurrentSongFile();
int InstrumentEditorSample();
void RefreshInstrumentEditor();
