// Environment variables (sound card settings, the command interpreter).
#pragma once

#include <string>

namespace platform {

// The variable's value, or nullptr when it is not set.
const char* DosGetEnvironment(const char* name);
// Copies the value into value; false (value emptied) when it is not set.
bool DosGetEnvironment(const char* name, std::string& value);

}  // namespace platform
