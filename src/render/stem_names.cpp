#include "render/stem_names.h"

#include <cstdio>

namespace {

// A track name as a part of a file name: no directory separators, control
// characters or spaces at either end; a name of only those gives nothing.
std::string FileNamePart(const char* name, size_t maxLength) {
    std::string part;
    for (size_t i = 0; name && name[i] && i < maxLength; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        part += c < 32 || c == '/' || c == '\\' || c == 127 ? '_' : static_cast<char>(c);
    }
    const size_t first = part.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return part.substr(first, part.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string StemFileName(const std::string& output, int track, const char* trackName) {
    const size_t slash = output.rfind('/');
    const size_t dot = output.rfind('.');
    // A leading dot names a hidden file, not an extension.
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    const std::string stem = hasExtension ? output.substr(0, dot) : output;
    const std::string extension = hasExtension ? output.substr(dot) : "";
    char number[16];
    std::snprintf(number, sizeof number, "-%02d", track + 1);
    const std::string name = FileNamePart(trackName, 64);
    return stem + number + (name.empty() ? "" : "-" + name) + extension;
}
