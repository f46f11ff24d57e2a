/*
 * Opens files dropped on the window, sorted by extension alone: anything outside the instrument
 * and sample lists goes to the module loader after the save question. Instrument and sample files
 * replace the current instrument, or that instrument's first sample, and one instrument is added
 * first when the song has none. A failed replacement stores its code in LoadError and shows a
 * message box. OpenDroppedFiles takes the platform's queued files one at a time, and one failure
 * does not stop the rest.
 */
#include "app/dropped_files.h"

#include <cstdio>

#include "app/main_manager.h"
#include "app/song_replacement.h"
#include "edit/instrument_list_edits.h"
#include "edit/song_door.h"
#include "gui/dialog_box.h"
#include "platform/sdl_input.h"
#include "settings/file_commands.h"
#include "settings/library_files.h"
#include "song/formats/file_name_parts.h"
#include "song/formats/load_error.h"
#include "song/song.h"

namespace {

// True as soon as one candidate passes ExtensionMatches; an empty list gives false.
bool ExtensionIsOneOf(const std::string& extension, std::initializer_list<const char*> extensions) {
    for (const char* candidate : extensions)
        if (ExtensionMatches(extension, candidate)) return true;
    return false;
}

// Everything after the last '/', e.g. "songs/kick.wav" gives "kick.wav"; a path without '/' is
// returned whole.
std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The reader's own words where it has them (a directory, a sample too
// long), the code's text otherwise.
void ShowLoadError(const std::string& path) {
    // snprintf cuts a longer message to fit these 600 bytes.
    char text[600];
    const char* why = LoadErrorWhere[0] != '\0' ? LoadErrorWhere : LoadErrorText(LoadError);
    std::snprintf(text, sizeof text, "Error while loading %s :\n%s.", path.c_str(), why);
    gui::MessageBox("Error", text, "OK");
}

// The current instrument, or a new one when the song has none selected.
int InstrumentToFill(const Song& song) {
    if (currentInstrument >= 1 && currentInstrument <= song.instrumentCount) return currentInstrument;
    // With instruments present but none in range, instrument 1 is taken; with none at all, one is
    // added first, and 0 means adding failed.
    if (song.instrumentCount == 0 && !AddInstrument(song)) return 0;
    currentInstrument = 1;
    return 1;
}

}  // namespace

DroppedKind DroppedKindOf(const std::string& path) {
    const std::string extension = SplitFileName(path.c_str()).extension;
    if (ExtensionIsOneOf(extension, {".QZI", ".XI", ".S3I", ".ITI"})) return DroppedKind::Instrument;
    if (ExtensionIsOneOf(extension, {".WAV", ".IFF", ".8SV", ".8SVX", ".16SV", ".RAW", ".SMP", ".QZS", ".ITS",
                                     ".FLAC", ".AIF", ".AIFF", ".OGG", ".OPUS", ".MP3"}))
        return DroppedKind::Sample;
    return DroppedKind::Module;
}

bool OpenDroppedFile(const std::string& path) {
    const DroppedKind kind = DroppedKindOf(path);
    // The loader runs only when AskSaveChanges returns true.
    if (kind == DroppedKind::Module) return AskSaveChanges() && LoadModuleByName(path);
    if (!door::SongForReading()) return false;
    const Song& song = door::ReadSong();
    const int number = InstrumentToFill(song);
    if (number == 0) return false;
    const int result = kind == DroppedKind::Instrument
                           ? ReplaceInstrumentFromFile(song, number, path, BaseName(path))
                           : ReplaceSampleFromFile(song.instruments[number - 1], 0, path, BaseName(path));
    if (result != LoadOk) {
        // Stored so that ShowLoadError, which reads LoadError, shows this code's text.
        LoadError = static_cast<uint8_t>(result);
        ShowLoadError(path);
        return false;
    }
    return true;
}

void OpenDroppedFiles() {
    std::string path;
    while (platform::TakeDroppedFile(path)) OpenDroppedFile(path);
}
