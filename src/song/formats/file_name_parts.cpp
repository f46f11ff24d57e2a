/*
 * Splits paths into directory, name and extension, matches an extension against a reader's table
 * entry, and builds the file names to try when a path has none.
 */
#include "song/formats/file_name_parts.h"

#include <cctype>
#include <cstring>

FileNameParts SplitFileName(const char* path) {
    FileNameParts parts;
    std::string whole = path ? path : "";
    size_t slash = whole.rfind('/');
    // Only '/' separates components: "songs/a.b.mod" gives "songs/", "a.b" and ".mod", and a null
    // path gives three empty parts.
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.directory = whole.substr(0, nameStart);
    std::string last = whole.substr(nameStart);
    size_t dot = last.rfind('.');
    if (dot == std::string::npos) {
        parts.name = last;
    } else {
        parts.name = last.substr(0, dot);
        parts.extension = last.substr(dot);
    }
    return parts;
}

bool ExtensionMatches(const std::string& extension, const char* tableExtension) {
    // At most four characters are compared, case-folded, and the extension is padded with zeros.
    // So ".s3" fails against ".S3M" at its missing fourth character, while ".s3mx" matches because
    // its fifth character is never looked at.
    for (size_t i = 0; i < 4; ++i) {
        int a = i < extension.size() ? std::tolower(static_cast<unsigned char>(extension[i])) : 0;
        int b = std::tolower(static_cast<unsigned char>(tableExtension[i]));
        if (a != b) return false;
        if (a == 0) return true;
    }
    return true;
}

std::vector<std::string> CandidatePaths(const char* path, const char* tableExtension) {
    std::string upper = std::string(path) + tableExtension;
    std::string lower = std::string(path);
    for (const char* c = tableExtension; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    // An extension already in lower case would give the same name twice, so it is tried only once.
    if (lower == upper) return {upper};
    return {upper, lower};
}
