// Where the program itself lives: its configuration and help files are kept
// next to it.
#pragma once

#include <string>

namespace platform {

// Absolute path of the running program (from /proc/self/exe), or fallback
// (normally argv[0]) when the system does not say.
std::string GetProgramPath(const char* fallback = nullptr);
// The directory part of GetProgramPath, without a trailing '/'.
std::string GetProgramDirectory(const char* fallback = nullptr);
// path with its extension (after the last '.' of the last component)
// replaced by extension, or extension appended when there is none.
std::string ReplaceExtension(const std::string& path, const char* extension);

}  // namespace platform
