#include "app/song_replacement.h"

#include <cstdio>

#include "app/control_bar.h"
#include "app/load_report.h"
#include "edit/edit_history.h"
#include "edit/song_door.h"
#include "gui/busy_pointer.h"
#include "gui/dialog_box.h"
#include "platform/dos_directory.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "song/formats/module_loader.h"
#include "song/formats/module_saver.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

bool HasWindows() { return gui::windowManager != nullptr; }

void ShowError(const std::string& message) {
    if (HasWindows()) gui::MessageBox("Error", message, "OK");
}

// Lines of at most `width` characters, broken between words.
std::string WrapWords(const std::string& text, size_t width) {
    std::string wrapped;
    size_t lineLength = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            wrapped += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped += word;
        lineLength += word.size();
        start = end + 1;
    }
    return wrapped;
}

// A song that loaded without error but could not take all of its file says
// so once, as a warning: it plays, only not all of it as written.
void ShowLoadLosses() {
    if (!HasWindows() || !AnythingLost()) return;
    constexpr size_t kLineWidth = 56;
    gui::MessageBox("Warning",
                    "Some of the file has no place in the song and was\nchanged or left out:\n" +
                        WrapWords(LossSummary(conversionLosses) + ".", kLineWidth),
                    "OK");
}

std::string FileErrorMessage(const char* format, const std::string& path) {
    char text[512];
    std::snprintf(text, sizeof text, format, path.c_str(), LoadErrorText(LoadError));
    return text;
}

// What went wrong with the file, as the reader saw it where it can say.
std::string LoadErrorMessage(const std::string& path) {
    return "Error while loading " + path + " :\n" + LastLoadErrorText() + ".";
}

// After a failed load: whether the user goes on with what was read. Only a
// song that can stand in for one is offered ("Ignore"); the box says what
// it holds, the rest of the file being left out. Otherwise the error is
// shown and the song in memory stays.
bool GoOnWithPartialSong(const Song* loaded, const std::string& path) {
    const std::string message = LoadErrorMessage(path);
    if (!loaded || !IsUsableSong(*loaded)) {
        ShowError(message);
        return false;
    }
    if (!HasWindows()) return false;
    const std::string offer =
        "\n\"Ignore\" keeps what was read: " + SongContents(*loaded) + ".\nThe rest of the file is left out.";
    return gui::MessageBox("Error", message + offer, "Ignore,Cancel") == 1;
}

}  // namespace

void SilenceEveryTrack() {
    door::StopSong();
    // Every player track, not only the song's: previews from the keyboard
    // and MIDI may sound on any of them, and each holds its instrument.
    // Without a fade: what they play is freed next.
    EndEveryChannelAtOnce();
}

void ReplaceCurrentSong(Song* song) { door::ReplaceSong(song); }

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    const std::string here = platform::DosGetCurrentDirectory();
    if (here.empty()) return path;
    return here.back() == '/' ? here + path : here + "/" + path;
}

Song* MakeNewSong() {
    auto* song = new Song;
    // Built before anything plays it: no lock is needed yet.
    song->instruments = new Instrument[1];
    InitInstrument(song->instruments[0]);
    song->instrumentCount = 1;
    return song;
}

bool NewModule() {
    SwitchTransportOff();
    ReplaceCurrentSong(MakeNewSong());
    currentInstrument = 1;
    currentSongPath.clear();
    currentSongFormat = FormatNone;
    return true;
}

bool NewSong() {
    if (!door::SongForReading()) return NewModule();
    SwitchTransportOff();
    return door::ClearPatternsAndOrders();
}

bool NewInstruments() { return door::ClearInstruments(); }

// Notes typed after a load sound at once: the current instrument is the
// first one with samples (or the first one at all).
// Samples of length 0 make no sound: an instrument of only those is
// passed over.
void SelectFirstSoundingInstrument() {
    const Song& song = door::ReadSong();
    currentInstrument = song.instrumentCount > 0 ? 1 : 0;
    for (int i = 0; i < song.instrumentCount; ++i) {
        const Instrument& instrument = song.instruments[i];
        for (int s = 0; s < instrument.sampleCount; ++s) {
            if (instrument.samples[s].length > 0 && instrument.samples[s].data) {
                currentInstrument = i + 1;
                return;
            }
        }
    }
}

// The current song stays current (stopped) until its replacement is ready,
// and stays altogether when nothing replaces it: the error boxes run their
// own loops, which repaint the windows showing it.
bool LoadModuleByName(const std::string& path) {
    const Song* shown = door::SongForReading();
    bool wasPlaying = shown && shown->playing;
    SilenceEveryTrack();

    LoadError = LoadOk;
    int format = FormatNone;
    Song* loaded = nullptr;
    {
        gui::BusyPointer busy;
        loaded = LoadModule(path.c_str(), &format);
    }

    bool ok = loaded != nullptr && LoadError == LoadOk;
    if (!ok && !GoOnWithPartialSong(loaded, path)) {
        delete loaded;
        if (!door::SongForReading()) ReplaceCurrentSong(MakeNewSong());
        SwitchTransportOff();
        return false;
    }
    ReplaceCurrentSong(loaded);
    SelectFirstSoundingInstrument();
    if (ok) ShowLoadLosses();
    // A partly read song is no file to save over.
    currentSongPath = ok ? AbsolutePath(path) : std::string();
    currentSongFormat = ok ? format : FormatNone;
    if (ok && wasPlaying && door::ReadSong().orderCount > 0) {
        door::PlaySong();
    } else {
        SwitchTransportOff();
    }
    return ok;
}

bool SaveCurrentSong() {
    const bool byFormat = CanSaveModuleFormat(currentSongFormat);
    if (!currentSong || currentSongPath.empty() || (!byFormat && !CanSaveModuleFile(currentSongPath.c_str()))) {
        ShowError("Cannot create file.");
        return false;
    }
    const char* path = currentSongPath.c_str();
    const int result = byFormat ? SaveModuleFileAs(path, currentSongFormat, currentSong) : SaveModuleFile(path, currentSong);
    if (result != 0) {
        ShowError(FileErrorMessage("Error while saving %s :\n%s.", currentSongPath));
        return false;
    }
    songModified = 0;
    return true;
}
