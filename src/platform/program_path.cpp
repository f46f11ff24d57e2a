#include "platform/program_path.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string GetProgramPath(const char* fallback) {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) return std::string(buffer, static_cast<size_t>(length));
    return fallback ? std::string(fallback) : std::string();
}

std::string GetProgramDirectory(const char* fallback) {
    std::string path = GetProgramPath(fallback);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ReplaceExtension(const std::string& path, const char* extension) {
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // A leading dot names a hidden file, not an extension.
    std::string stem = dot != std::string::npos && dot > nameStart ? path.substr(0, dot) : path;
    return stem + "." + extension;
}

std::vector<std::string> DataDirectories(const std::string& programDirectory) {
    // The program's directory has its links resolved already, so its parent
    // is found by cutting the last component.
    const size_t slash = programDirectory.rfind('/');
    const std::string parent = slash == std::string::npos ? programDirectory + "/.." : programDirectory.substr(0, slash);
    const std::string base = programDirectory == "/" ? std::string() : programDirectory;
    return {base + "/data", parent + "/share/vexo"};
}

std::string FindDataFileFrom(const std::string& programDirectory, const std::string& name) {
    // A name reaching out of the data directories is nobody's data file.
    if (name.empty() || name[0] == '/' || name == ".." || name.rfind("../", 0) == 0 ||
        name.find("/../") != std::string::npos)
        return std::string();
    for (const std::string& directory : DataDirectories(programDirectory)) {
        std::string path = directory + "/" + name;
        struct stat status;
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return path;
    }
    return std::string();
}

std::string FindDataFile(const std::string& name) { return FindDataFileFrom(GetProgramDirectory(), name); }

}  // namespace platform
