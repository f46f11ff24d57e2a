#include "platform/program_path.h"

#include <climits>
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

}  // namespace platform
