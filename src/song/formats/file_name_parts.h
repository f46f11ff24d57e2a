// Splitting a path the way the loaders choose a reader: the extension is that
// of the last path component only, and compared without regard to case on
// the dot and its first three letters.
#pragma once

#include <string>
#include <vector>

struct FileNameParts {
    std::string directory;  // up to and including the last '/'
    std::string name;       // the last component without its extension
    std::string extension;  // from the last '.' of the last component, or empty
};

FileNameParts SplitFileName(const char* path);

// Whether an extension (".s3m", ".S3MX") selects a table extension (".S3M").
bool ExtensionMatches(const std::string& extension, const char* tableExtension);

// The file names tried for a path without extension: the table's extension as
// written, then in lower case (file names are case-sensitive).
std::vector<std::string> CandidatePaths(const char* path, const char* tableExtension);
