// Where the program keeps its settings: $XDG_CONFIG_HOME/vexo, or
// ~/.config/vexo when that variable is unset, empty or not absolute.
#pragma once

#include <string>

namespace platform {

// The settings directory, without a trailing '/'; empty when neither
// XDG_CONFIG_HOME nor HOME gives an absolute path.
std::string SettingsDirectory();
// A file of the settings directory ("" when there is no directory).
std::string SettingsFilePath(const char* name);
// Creates the settings directory and its missing parents (mode 0700 for
// the ones made here); true when it exists afterwards.
bool MakeSettingsDirectory();

}  // namespace platform
