/*
 * Loads and saves the current song's instruments and samples through a file dialog.
 * SoundFileDialog lists SoundFileFilter's files in SoundFileDirectory, and while loading it makes
 * the picked file the preview instrument. Its Accept only hands the path back through `chosen`.
 * Each ThroughDialog function runs the dialog through AskPath and looks its instrument up again by
 * number afterwards, since the song may change while the dialog is open. It then reads or writes
 * under a busy pointer, and ShowError reports a failure from the global LoadError.
 */
#include "settings/sound_file_dialog.h"

#include <cctype>
#include <cstdio>

#include "edit/instrument_list_edits.h"
#include "edit/song_door.h"
#include "gui/busy_pointer.h"
#include "gui/config_record.h"
#include "gui/keyboard.h"
#include "midi/note_routing.h"
#include "platform/file_status.h"
#include "settings/application_hooks.h"
#include "settings/library_files.h"
#include "song/formats/file_name_parts.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_file_loader.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// For a name without '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// `format` takes two %s: the file name and the text of the current LoadError; the message is cut
// to 511 characters.
void ShowError(const char* format, const std::string& path) {
    char text[512];
    std::snprintf(text, sizeof text, format, FileName(path).c_str(), LoadErrorText(LoadError));
    gui::MessageBox("Error", text, "OK");
}

// Numbers are 1-based: number 1 is instruments[0]; no song or a number out of range gives nullptr.
const Instrument* InstrumentOf(int number) {
    const Song* song = door::SongForReading();
    if (!song || number < 1 || number > song->instrumentCount) return nullptr;
    return &song->instruments[number - 1];
}

// Runs the dialog; the accepted path, or "" when cancelled.
std::string AskPath(const std::string& title, bool loading, const std::string& startName = {}) {
    std::string chosen;
    auto* dialog = new SoundFileDialog(title, loading, &chosen);
    if (!startName.empty()) dialog->nameField->text = startName;
    // Only an answer of 1 returns `chosen`; anything else gives "", which every caller takes as
    // cancelled.
    return dialog->RunDialog() == 1 ? chosen : std::string();
}

// The song changed under the editors: the sample store uploads, the lists
// and an open instrument editor show the new records.
void AfterLoad() {
    Relayout();
    NoteInstrumentsChanged();
    RefreshInstrumentEditor();
}

// A file name from a title: its characters that are safe in names.
std::string NameFrom(const std::string& title, const char* fallback) {
    // Keeps letters, digits, '-', '_' and spaces, dropping the rest without a gap, and trims
    // trailing spaces: "Bass #2 " gives "Bass 2"; leading spaces stay.
    std::string name;
    for (unsigned char c : title)
        if (std::isalnum(c) || c == '-' || c == '_' || c == ' ') name += static_cast<char>(c);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? fallback : name;
}

// ".xi" for an XI save (`alternative`), the default extension added to a
// name without one.
bool ChooseFormat(std::string& path, const char* defaultExtension, const char* const alternatives[2]) {
    // True only for an extension in `alternatives` (compared lower-cased, second entry optional);
    // "BASS.XI" gives true with kXi. A name without an extension gets defaultExtension appended
    // and false: "bass" becomes "bass.qzi".
    const FileNameParts parts = SplitFileName(path.c_str());
    if (parts.extension.empty()) {
        path += defaultExtension;
        return false;
    }
    const std::string extension = Lower(parts.extension);
    return extension == alternatives[0] || (alternatives[1] && extension == alternatives[1]);
}

// The question is asked only when the path exists; OK (answer 1) lets the write go on.
bool MayWrite(const std::string& path) {
    return !platform::PathExists(path.c_str()) ||
           gui::MessageBox("Warning", "Overwrite existing file ?", "OK,Cancel") == 1;
}

}  // namespace

// Taken from config.instrumentDirectory on the first call only; the dialogs get this string as
// their remembered directory and update it from then on.
std::string& SoundFileDirectory() {
    static std::string directory = config.instrumentDirectory;
    return directory;
}

// Instrument types first, then "*" before each sample reader's extension, then the names of raw
// data.
std::string SoundFileFilter() {
    std::string filter = "*.QZI *.XI *.ITI";
    for (const std::string& extension : SampleFileExtensions()) filter += " *" + extension;
    return filter + " *.SMP *.SND *.SAM";
}

SoundFileDialog::SoundFileDialog(std::string title, bool loading, std::string* chosen)
    : LoadDialogBox(std::move(title), &SoundFileDirectory(), SoundFileFilter()), loading(loading), chosen(chosen) {}

// Frees the last preview when the dialog goes, whether or not a name was accepted.
SoundFileDialog::~SoundFileDialog() { ReleasePreviewInstrument(preview); }

void SoundFileDialog::Picked(int index) {
    LoadDialogBox::Picked(index);
    if (!loading) return;
    // The old preview is released first, so moving to a directory or an out-of-range index also
    // drops it.
    ReleasePreviewInstrument(preview);
    // Keys typed ahead: only the entry the user stops at is heard.
    if (gui::KeyAvailable() || index < 0 || index >= static_cast<int>(list->entries.size())) return;
    const FileListEntry& entry = list->entries[static_cast<size_t>(index)];
    if (entry.IsDirectory()) return;
    {
        gui::BusyPointer busy;
        gui::MusicalKeyboardOff keyboardOff;
        preview = LoadPreviewInstrument(LibraryPath(directory, entry.name));
    }
    // A failed load leaves preview null; Relayout and previewInstrument follow only a file that
    // loaded.
    if (!preview) return;
    Relayout();
    previewInstrument = preview;
}

bool SoundFileDialog::Accept(const std::string& path, bool foundAsDirectory) {
    // A directory is never accepted here, and when loading, a name that doesn't exist keeps the
    // dialog open.
    if (foundAsDirectory) return false;
    if (loading && !platform::PathExists(path.c_str())) return false;
    if (chosen) *chosen = path;
    return true;
}

bool LoadInstrumentThroughDialog(int number) {
    // A song is needed before the dialog opens; `number` is only checked against the song's
    // instrument count afterwards.
    if (!door::SongForReading() || number < 1) return false;
    const std::string path = AskPath("Load instrument", true);
    if (path.empty()) return false;
    const Instrument* instrument = InstrumentOf(number);
    // Asks only when the instrument is used in a pattern and config.confirmReplace is set; a
    // number beyond instrumentCount gives no instrument and no question.
    if (instrument && instrument->usedInPattern && config.confirmReplace) {
        char question[64];
        std::snprintf(question, sizeof question, "Instrument %i used\nReplace ?", number);
        if (gui::MessageBox("Warning", question, "Yes,No") != 1) return false;
    }
    int result;
    {
        gui::BusyPointer busy;
        gui::MusicalKeyboardOff keyboardOff;
        result = ReplaceInstrumentFromFile(door::ReadSong(), number, path, FileName(path));
    }
    if (result != LoadOk) {
        ShowError("Error while loading %s :\n%s.", path);
        return false;
    }
    AfterLoad();
    return true;
}

bool LoadSampleThroughDialog(int number, int sampleIndex) {
    if (!InstrumentOf(number) || sampleIndex < 0) return false;
    const std::string path = AskPath("Load sample", true);
    // The song may have changed while the dialog was open.
    const Instrument* instrument = InstrumentOf(number);
    if (path.empty() || !instrument) return false;
    int result;
    {
        gui::BusyPointer busy;
        gui::MusicalKeyboardOff keyboardOff;
        result = ReplaceSampleFromFile(*instrument, sampleIndex, path, FileName(path));
    }
    if (result != LoadOk) {
        ShowError("Error while loading %s :\n%s.", path);
        return false;
    }
    AfterLoad();
    return true;
}

bool SaveInstrumentThroughDialog(int number) {
    const Instrument* shown = InstrumentOf(number);
    if (!shown) return false;
    // The offered name comes from the instrument's: "Bass #2 " offers "Bass 2.qzi", and an empty
    // name offers "instrument.qzi".
    std::string path = AskPath("Save instrument", false, NameFrom(shown->name, "instrument") + ".qzi");
    const Instrument* instrument = InstrumentOf(number);
    if (path.empty() || !instrument) return false;
    static const char* const kXi[2] = {".xi", nullptr};
    // Only ".xi" saves as XI; a name without an extension gets ".qzi" here, before MayWrite checks
    // it.
    const bool xi = ChooseFormat(path, ".qzi", kXi);
    if (!MayWrite(path)) return false;
    int result;
    {
        gui::BusyPointer busy;
        result = SaveInstrumentFile(path, *instrument, xi);
    }
    if (result != LoadOk) {
        ShowError("Error while saving %s :\n%s.", path);
        return false;
    }
    return true;
}

bool SaveSampleThroughDialog(int number, int sampleIndex) {
    const Instrument* shown = InstrumentOf(number);
    if (!shown || sampleIndex < 0 || sampleIndex >= shown->sampleCount) return false;
    std::string path =
        AskPath("Save sample", false, NameFrom(shown->samples[sampleIndex].name, "sample") + ".qzs");
    const Instrument* instrument = InstrumentOf(number);
    // sampleIndex is checked again, since the instrument may have fewer samples than when the
    // dialog opened.
    if (path.empty() || !instrument || sampleIndex >= instrument->sampleCount) return false;
    static const char* const kRaw[2] = {".smp", ".raw"};
    // ".smp" and ".raw" write raw sample data; any other extension writes QZS.
    const bool raw = ChooseFormat(path, ".qzs", kRaw);
    if (!MayWrite(path)) return false;
    int result;
    {
        gui::BusyPointer busy;
        result = SaveSampleFile(path, instrument->samples[sampleIndex], raw);
    }
    if (result != LoadOk) {
        ShowError("Error while saving %s :\n%s.", path);
        return false;
    }
    return true;
}
