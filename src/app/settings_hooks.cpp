/*
 * Connects the settings code to the application: ConnectSettingsHooks fills applicationHooks and
 * soundFileCommands with this program's functions. Until it runs, those tables hold whatever they
 * held before, so the settings dialogs and editor file buttons rely on it being called first.
 */
#include "app/settings_hooks.h"

#include <algorithm>

#include "app/driver_settings.h"
#include "app/song_replacement.h"
#include "app/tracker.h"
#include "editors/instrument_editor.h"
#include "editors/sound_file_buttons.h"
#include "settings/application_hooks.h"
#include "settings/sound_file_dialog.h"

namespace {

// Gives 0 when no instrument editor exists, and clamps a negative selection to 0.
int SelectedInstrumentEditorSample() { return instrumentEditor ? std::max(0, instrumentEditor->selectedSample) : 0; }

void ShowInstrumentAnew() {
    // Clears generationKnown so the editor no longer takes what it shows as up to date.
    if (instrumentEditor) instrumentEditor->generationKnown = false;
}

}  // namespace

void ConnectSettingsHooks() {
    applicationHooks.commandLineDeviceSettings = CommandLineDeviceSettings;
    applicationHooks.applyDeviceSettingsToDrivers = ApplyDeviceSettingsToDrivers;
    applicationHooks.initMidi = InitMidi;
    applicationHooks.loadModuleByName = LoadModuleByName;
    applicationHooks.saveCurrentSong = SaveCurrentSong;
    applicationHooks.instrumentEditorSample = SelectedInstrumentEditorSample;
    applicationHooks.instrumentsReplaced = ShowInstrumentAnew;
    // The instrument and sample editors' file buttons open the settings'
    // sound file dialog.
    soundFileCommands.loadInstrument = LoadInstrumentThroughDialog;
    soundFileCommands.saveInstrument = SaveInstrumentThroughDialog;
    soundFileCommands.loadSample = LoadSampleThroughDialog;
    soundFileCommands.saveSample = SaveSampleThroughDialog;
}
