// Loading and saving instruments and samples from the instrument and
// sample editors: the file dialog on instrument and sample files (QZI, XI,
// S3I, QZS, WAV, IFF, raw) with their long names, where the selected file
// is heard on the musical keyboard before it is taken, as in the
// instrument library. The library's functions do the reading and writing,
// so a file that cannot be read leaves the song as it was.
#pragma once

#include <string>

#include "settings/load_dialog_box.h"

struct Instrument;

// What the dialog lists: the instrument files (QZI, XI, ITI), every
// extension a sample reader is chosen by (QZS, S3I, WAV, IFF, ITS, FLAC,
// AIFF, Ogg, Opus, MP3, raw...) and the usual names of raw sample data.
std::string SoundFileFilter();

// The directory these dialogs open in: the configuration's instrument
// directory at first, then where the last file was.
std::string& SoundFileDirectory();

// The dialog. Loading, a selected file becomes the preview instrument the
// musical keyboard plays, until another is selected or the dialog closes.
class SoundFileDialog : public LoadDialogBox {
public:
    // `chosen` receives the accepted path.
    SoundFileDialog(std::string title, bool loading, std::string* chosen);
    ~SoundFileDialog() override;
    void Picked(int index) override;
    bool Accept(const std::string& path, bool foundAsDirectory) override;

    bool loading;
    std::string* chosen;          // not owned
    Instrument* preview = nullptr;  // owned; never part of the song
};

// Each asks for a file and acts on the current song; true when it did.
// Instrument `number` is 1-based, `sampleIndex` 0-based.
bool LoadInstrumentThroughDialog(int number);
bool LoadSampleThroughDialog(int number, int sampleIndex);
// The name field starts with the instrument's (sample's) name; a name
// ending in ".xi" is saved as XI, others as QZI (".smp" and ".raw" as raw
// sample data, others as QZS); a name without an extension gets ".qzi"
// (".qzs"). An existing file is replaced only when the user agrees.
bool SaveInstrumentThroughDialog(int number);
bool SaveSampleThroughDialog(int number, int sampleIndex);
