/*
 * Builds the names the save and render dialogs offer and turns a confirmed name into a save.
 * FormatExtension and ExtensionLike give the extension to add, cased like the name it goes on,
 * while FileNameFromTitle and the Suggested functions make the starting name. The constructor adds
 * a "Format" row of radio buttons that write straight into `format`. Accept checks the extension
 * against that format and asks before overwriting. It then either hands a WAV path back through
 * wavPath, or sets currentSongPath and currentSongFormat and calls SaveSong, restoring both when
 * saving fails.
 */
#include "settings/save_dialog_box.h"

#include <cctype>

#include "platform/file_status.h"
#include "render/render_format.h"
#include "settings/file_commands.h"
#include "song/formats/file_name_parts.h"
#include "song/formats/module_loader.h"

namespace {

// One button of the format row: its label, the format it selects and its x position in the row.
struct FormatChoice {
    const char* label;
    int format;
    int x;
};
constexpr FormatChoice kFormatChoices[] = {
    {"QZM", FormatNative, 90},
    {"MOD", FormatMOD, 160},
    {"XM", FormatXM, 230},
    {"WAV", kFormatWav, 300},
};

// Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative values.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string FormatExtension(int format) {
    switch (format) {
        case FormatNative: return ".qzm";
        case FormatMOD: return ".mod";
        case FormatXM: return ".xm";
        case kFormatWav: return ".wav";
        default: return std::string();
    }
}

// Only the letters decide: "SONG1" turns ".xm" into ".XM", while "Song1" and "123" (no letters at
// all) keep ".xm".
std::string ExtensionLike(const std::string& name, const std::string& extension) {
    bool letters = false, allUpper = true;
    for (unsigned char c : name) {
        if (!std::isalpha(c)) continue;
        letters = true;
        if (!std::isupper(c)) allUpper = false;
    }
    std::string result = extension;
    if (letters && allUpper)
        for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string FileNameFromTitle(const std::string& title) {
    constexpr size_t kLongestName = 64;
    std::string name;
    bool gap = false;
    for (unsigned char c : title) {
        bool kept = std::isalnum(c) || c == '-' || c == '_';
        if (!kept || c >= 128) {
            gap = true;
            continue;
        }
        // A gap becomes one '_' only before the next kept character and never at the start: "  My
        // Song! " gives "My_Song".
        if (gap && !name.empty()) name += '_';
        gap = false;
        // The '_' for a gap is added before this check, so a name cut here can end in '_', which
        // the loop below removes.
        if (name.size() >= kLongestName) break;
        name += static_cast<char>(c);
    }
    if (name.size() > kLongestName) name.resize(kLongestName);
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

// A song with a path keeps its file name as it is, extension included, whatever the format; only a
// song without a path gets the format's extension.
std::string SuggestedSaveName(const std::string& songPath, const std::string& title, int format) {
    if (!songPath.empty()) {
        size_t slash = songPath.rfind('/');
        return slash == std::string::npos ? songPath : songPath.substr(slash + 1);
    }
    std::string name = FileNameFromTitle(title);
    if (name.empty()) return name;
    return name + ExtensionLike(name, FormatExtension(format));
}

// Unlike SuggestedSaveName, only the name part of the song's file is kept, and ".wav" is added,
// cased like that stem.
std::string SuggestedRenderName(const std::string& songPath, const std::string& title) {
    std::string stem;
    if (!songPath.empty()) stem = SplitFileName(songPath.c_str()).name;
    if (stem.empty()) stem = FileNameFromTitle(title);
    if (stem.empty()) return stem;
    return stem + ExtensionLike(stem, FormatExtension(kFormatWav));
}

// Splits the ", "-separated list and upper-cases each entry: "wav, flac" gives "*.WAV *.FLAC"; an
// empty list gives "*.WAV".
std::string RenderFilter() {
    std::string filter;
    const std::string list = RenderExtensionList();  // "wav, flac, ..."
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(", ", start);
        if (end == std::string::npos) end = list.size();
        std::string extension = list.substr(start, end - start);
        for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        filter += (filter.empty() ? "*." : " *.") + extension;
        start = end + 2;
    }
    return filter.empty() ? "*.WAV" : filter;
}

SaveDialogBox::SaveDialogBox(std::string title, std::string* rememberedDirectory, std::string filter, int format,
                             std::string* wavPath, std::string suggestedName)
    : LoadDialogBox(std::move(title), rememberedDirectory, std::move(filter), kSaveFormatRowHeight),
      format(format),
      wavPath(wavPath) {
    // Not SetText: the window is not on the screen yet. The offered name
    // shows selected: typing replaces it, the arrows keep it for editing.
    nameField->text = std::move(suggestedName);
    nameField->options |= gui::TextFieldReplaceOnType;
    firstFocus = nameField;
    // The group writes the chosen button's format into `format`, which Accept reads when a name is
    // confirmed.
    formatGroup_ = std::make_unique<gui::RadioGroup>(&this->format);
    Add(new gui::Text(8, 8, "Format"));
    for (const FormatChoice& choice : kFormatChoices)
        Add(new gui::TextRadioButton(choice.x, 8, choice.label, formatGroup_.get(), choice.format));
}

// False keeps the dialog open: for a format without an extension, when the user refuses the
// mismatch or the overwrite, or when saving fails.
bool SaveDialogBox::Accept(const std::string& path, bool foundAsDirectory) {
    const std::string wanted = FormatExtension(format);
    if (wanted.empty()) return false;
    std::string target = path;
    const FileNameParts parts = SplitFileName(path.c_str());
    // A rendering takes every extension it can be written in; the disk
    // writer's dialog then starts from that format.
    platform::SoundContainer container;
    const bool rendersAsNamed = format == kFormatWav && RenderContainerOf(path, container);
    // A bare name gets the format's extension cased like it: "SONG" saved as XM becomes "SONG.XM".
    // An existing extension is compared lower-cased, so "song.XM" matches XM without a question.
    if (parts.extension.empty()) {
        target += ExtensionLike(parts.name, wanted);
    } else if (Lower(parts.extension) != wanted && !rendersAsNamed &&
               gui::MessageBox("Warning", "Extension does not match with format.\nSave anyway ?", "Yes,No") != 1) {
        return false;
    }
    // The check uses `target`, the name with any added extension, so "song" is checked as
    // "song.xm".
    if (platform::PathExists(target.c_str()) &&
        gui::MessageBox("Warning", "Overwrite existing file ?", "OK,Cancel") != 1)
        return false;
    // A WAV choice writes nothing here: the path goes back to the caller through wavPath and the
    // dialog closes.
    if (format == kFormatWav) {
        if (wavPath) *wavPath = target;
        return true;
    }
    // SaveSong takes no arguments; path and format reach it through currentSongPath and
    // currentSongFormat, so the old values are kept to put back.
    const std::string oldPath = currentSongPath;
    const int oldFormat = currentSongFormat;
    currentSongPath = target;
    currentSongFormat = format;
    if (SaveSong()) return true;
    // The dialog stays open to choose another place; the song keeps the
    // name it had.
    currentSongPath = oldPath;
    currentSongFormat = oldFormat;
    return false;
}
