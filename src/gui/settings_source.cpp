/*
 * One file-wide flag, false at start, set by StartFromDefaultSettings and cleared by
 * SettingsSavedByUser.
 */
#include "gui/settings_source.h"

namespace {

bool filesIgnored = false;

}  // namespace

void StartFromDefaultSettings() { filesIgnored = true; }
bool SettingsFilesIgnored() { return filesIgnored; }
void SettingsSavedByUser() { filesIgnored = false; }
