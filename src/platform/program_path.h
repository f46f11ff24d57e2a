// Where the program itself lives, and where its data files (help texts, the
// demo song) are found: in data/ beside the program in a build tree, or in
// ../share/vexo relative to it once installed.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Absolute path of the running program (from /proc/self/exe), or fallback
// (normally argv[0]) when the system does not say.
std::string GetProgramPath(const char* fallback = nullptr);
// The directory part of GetProgramPath, without a trailing '/'.
std::string GetProgramDirectory(const char* fallback = nullptr);
// path with its extension (after the last '.' of the last component)
// replaced by extension, or extension appended when there is none.
std::string ReplaceExtension(const std::string& path, const char* extension);

// The directories searched for data files, in order, for a program in
// programDirectory: programDirectory/data, then share/vexo in its parent
// (programDirectory has its links resolved, as GetProgramDirectory gives it).
std::vector<std::string> DataDirectories(const std::string& programDirectory);
// The path of the first regular file called name in DataDirectories of
// programDirectory, or "" when there is none.
std::string FindDataFileFrom(const std::string& programDirectory, const std::string& name);
// FindDataFileFrom the running program's directory.
std::string FindDataFile(const std::string& name);

}  // namespace platform
