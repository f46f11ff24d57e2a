// Connects the settings' dialogs to the application around them
// (settings/application_hooks.h), and the instrument and sample editors'
// file buttons to the settings' sound file dialog
// (editors/sound_file_buttons.h): neither folder includes the other.
#pragma once

// Fills both tables; called once at start-up, before any window opens.
void ConnectSettingsHooks();
