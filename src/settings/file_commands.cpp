#include "settings/file_commands.h"

#include <algorithm>
#include <cstring>

#include "edit/song_door.h"
#include "gui/config_record.h"
#include "gui/dialog_box.h"
#include "settings/application_hooks.h"
#include "settings/disk_writer_dialog.h"
#include "settings/load_dialog_box.h"
#include "settings/save_dialog_box.h"
#include "song/formats/module_loader.h"
#include "song/formats/module_saver.h"
#include "song/song.h"

namespace {

// The keyboard is in the file-name field from the start, as in the save
// dialog: a name or a path can be typed at once.
class LoadModuleDialog : public LoadDialogBox {
public:
    LoadModuleDialog(std::string title, std::string* rememberedDirectory, std::string filter)
        : LoadDialogBox(std::move(title), rememberedDirectory, std::move(filter)) {
        firstFocus = nameField;
    }
    bool Accept(const std::string& path, bool foundAsDirectory) override { return LoadModuleFile(path); }
};

}  // namespace

std::string currentSongPath;
int currentSongFormat = FormatNone;

std::string DefaultModuleDirectory() { return config.moduleDirectory; }

std::string& ModuleDirectory() {
    static std::string directory = DefaultModuleDirectory();
    return directory;
}

bool LoadModuleFile(const std::string& path) { return LoadModuleInPlace(path); }

bool AskSaveChanges() {
    if (!songModified) return true;
    int answer = gui::MessageBox("Warning", "Current song will be lost !\nSave ?", "Yes,No,Cancel");
    if (answer == 1) return SaveSong();
    return answer == 2;
}

void LoadModuleCommand() {
    if (!AskSaveChanges()) return;
    (new LoadModuleDialog("Load Module", &ModuleDirectory(), kLoadModuleFilter))->RunDialog();
}

bool SaveSongAs() {
    std::string wavPath;
    // A song that has a file is saved beside it, in its format, by default.
    const int format = CanSaveModuleFormat(currentSongFormat) ? currentSongFormat : FormatNative;
    if (!currentSongPath.empty()) {
        const size_t slash = currentSongPath.rfind('/');
        if (slash != std::string::npos) ModuleDirectory() = currentSongPath.substr(0, std::max<size_t>(1, slash));
    }
    const Song* song = door::SongForReading();
    const std::string title = song ? std::string(song->name, strnlen(song->name, kNameSize)) : "";
    const int answer = (new SaveDialogBox("Save Module", &ModuleDirectory(), kSaveModuleFilter, format, &wavPath,
                                          SuggestedSaveName(currentSongPath, title, format)))
                           ->RunDialog();
    if (answer != 1) return false;
    if (wavPath.empty()) return true;  // saved by the dialog
    WriteSongAsSound(wavPath);
    return false;  // a rendering leaves the song unsaved
}

void SaveAsCommand() { SaveSongAs(); }

// The dialog offers the song's name and takes every extension a rendering
// is written in; the disk writer's options follow.
void RenderToWavCommand() {
    const Song* song = door::SongForReading();
    if (!song) return;
    const std::string title(song->name, strnlen(song->name, kNameSize));
    std::string wavPath;
    const int answer = (new SaveDialogBox("Render to WAV", &ModuleDirectory(), RenderFilter(), kFormatWav, &wavPath,
                                          SuggestedRenderName(currentSongPath, title)))
                           ->RunDialog();
    // A module format chosen in the dialog saves the song instead.
    if (answer != 1 || wavPath.empty()) return;
    WriteSongAsSound(wavPath);
}

bool SaveSong() {
    if (currentSongPath.empty() || !CanSaveModuleFormat(currentSongFormat)) return SaveSongAs();
    return SaveCurrentSongFile();
}

void SaveCommand() { SaveSong(); }
