// Environment variables (sound card settings, the command interpreter).
#pragma once

#include <string>

namespace platform {

// The variable's value, or nullptr when it is not set.
const char* DosGetEnvironment(const char* name);
// Copies the value into value; false (value emptied) when it is not set.
bool DosGetEnvironment(const char* name, std::string& value);
// The first variable whose name matches `name` without regard to case,
// written "NAME=value" or with spaces before the '=' ("NAME =value"), as
// the environment of old sound card setups could hold them. False (value
// emptied) when there is none.
bool DosFindEnvironmentIgnoringCase(const char* name, std::string& value);

}  // namespace platform
