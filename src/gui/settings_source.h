// Where the configuration and the key map come from. Normally their files;
// with --default-settings the program starts from the defaults without
// reading the files (a damaged configuration can make the screen
// unusable), and writes them only once the user saves the settings.
#pragma once

void StartFromDefaultSettings();
// Whether the settings files are left alone: true from
// StartFromDefaultSettings until SettingsSavedByUser.
bool SettingsFilesIgnored();
// The user saved the settings: the files are written from now on.
void SettingsSavedByUser();
