/*
 * Builds the text that --help shows: the data directories searched, in order, and for each known
 * data file the path it was found at, or "not found".
 */
#include "app/data_files.h"

#include <vector>

#include "platform/program_path.h"

namespace {

constexpr const char* kDataFileNames[] = {"QZ_ENG.TXT", "QZ_FR.TXT", "demo.qzm"};

}  // namespace

std::string DataFilesText() {
    const std::vector<std::string> directories = platform::DataDirectories(platform::GetProgramDirectory());
    std::string text = "Data files (help texts, demo song) are read from " + directories[0];
    for (size_t i = 1; i < directories.size(); ++i) text += "\n  or else from " + directories[i];
    text += " :\n";
    for (const char* name : kDataFileNames) {
        const std::string path = platform::FindDataFile(name);
        // Pads each name to 12 characters; "QZ_ENG.TXT" (10 characters) gets two spaces.
        text += std::string("  ") + name + std::string(12 - std::string(name).size(), ' ');
        text += path.empty() ? std::string("not found") : path;
        text += "\n";
    }
    return text;
}
