/*
 * Builds the settings path from XDG_CONFIG_HOME, or else from HOME plus ".config", reading both
 * through DosGetEnvironment. SettingsFilePath and MakeSettingsDirectory rebuild the path on every
 * call, so a change to the environment takes effect at once.
 */
#include "platform/settings_directory.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_environment.h"

namespace platform {

namespace {

constexpr const char* kProgramDirectoryName = "vexo";

// The desktop's rule for base directories: relative values are
// ignored, since they would depend on where the program was started.
bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// Creates the missing components from the top down: the recursion first climbs to the nearest
// existing ancestor, then mkdir runs on the way back. "slash > 0" stops it at the root. An
// existing non-directory at any level fails the chain. EEXIST still succeeds if a directory
// appeared between the stat and the mkdir.
bool MakeDirectoryChain(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectoryChain(path.substr(0, slash))) return false;
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string SettingsDirectory() {
    const char* base = DosGetEnvironment("XDG_CONFIG_HOME");
    if (IsAbsolute(base)) return std::string(base) + "/" + kProgramDirectoryName;
    const char* home = DosGetEnvironment("HOME");
    if (!IsAbsolute(home)) return "";
    std::string directory = home;
    // One trailing slash is dropped, so HOME "/home/a/" gives "/home/a/.config/vexo". HOME "/"
    // becomes empty, giving "/.config/vexo" rather than "//.config/vexo".
    if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (directory == "/") directory.clear();
    return directory + "/.config/" + kProgramDirectoryName;
}

std::string SettingsFilePath(const char* name) {
    std::string directory = SettingsDirectory();
    return directory.empty() ? std::string() : directory + "/" + name;
}

bool MakeSettingsDirectory() {
    std::string directory = SettingsDirectory();
    return !directory.empty() && MakeDirectoryChain(directory);
}

}  // namespace platform
