// The module save dialog: the file dialog with a "Format" row. Accepting a
// name checks its extension against the format (for a rendering, any
// extension a rendering is written in) and asks before overwriting a
// file.
#pragma once

#include <memory>
#include <string>

#include "settings/load_dialog_box.h"

constexpr int kSaveFormatRowHeight = 24;
constexpr int kFormatWav = -1;

// The extension a format's files get, in lower case with the dot (".xm");
// "" for a format no writer takes.
std::string FormatExtension(int format);
// The extension for `name`: upper case when the name has letters and all
// of them are upper case, lower case otherwise.
std::string ExtensionLike(const std::string& name, const std::string& extension);

// A file name made from a song title: letters, digits, '-' and '_' kept,
// every other run of characters one '_', none at either end; "" when
// nothing is left.
std::string FileNameFromTitle(const std::string& title);
// The name the save dialog offers: the last part of the song's file name,
// or one made from its title with the format's extension.
std::string SuggestedSaveName(const std::string& songPath, const std::string& title, int format);
// The name "Render to WAV..." offers: the song's file name or title with
// ".wav" ("" when the song has neither).
std::string SuggestedRenderName(const std::string& songPath, const std::string& title);
// What the render dialog lists: every extension a rendering is written in
// ("*.WAV *.FLAC ...").
std::string RenderFilter();

class SaveDialogBox : public LoadDialogBox {
public:
    // `wavPath` receives the chosen name when the format is WAV. The
    // file-name field holds `suggestedName` and has the keyboard from the
    // start.
    SaveDialogBox(std::string title, std::string* rememberedDirectory, std::string filter, int format,
                  std::string* wavPath, std::string suggestedName = std::string());

    bool Accept(const std::string& path, bool foundAsDirectory) override;

    int format;
    std::string* wavPath;  // not owned

private:
    std::unique_ptr<gui::RadioGroup> formatGroup_;
};
