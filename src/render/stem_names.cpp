#include "render/stem_names.h"

#include <cstdio>
#include <cstring>

#include "platform/file_name_limit.h"
#include "song/name_text.h"

namespace {

// A track name as a part of a file name: no directory separators, control
// characters or spaces at either end; a name of only those gives nothing.
std::string FileNamePart(const char* name, size_t maxLength) {
    std::string part;
    for (size_t i = 0; name && name[i] && part.size() < maxLength; ++i) {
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
    // Names are code page 437; file names UTF-8.
    const std::string utf8 = trackName ? NameToUtf8(trackName, std::strlen(trackName)) : std::string();
    const std::string name = FileNamePart(utf8.c_str(), 64);
    const std::string suffix = number + (name.empty() ? "" : "-" + name);
    // A long output name is cut before the track's number, never after it.
    return platform::FitFileName(stem + suffix + extension, suffix.size());
}
