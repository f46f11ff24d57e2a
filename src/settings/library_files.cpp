#include "settings/library_files.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/instrument_edits.h"
#include "edit/instrument_swap.h"
#include "edit/property_undo.h"
#include "edit/song_door.h"
#include "midi/note_routing.h"
#include "platform/dos_file.h"
#include "platform/file_status.h"
#include "platform/interrupt_lock.h"
#include "platform/safe_file.h"
#include "player/sequencer.h"
#include "settings/instrument_library.h"
#include "settings/save_dialog_box.h"
#include "song/formats/byte_io.h"
#include "song/formats/file_name_parts.h"
#include "song/formats/it_instrument.h"
#include "song/formats/load_error.h"
#include "song/formats/long_names.h"
#include "song/formats/native_module.h"
#include "song/formats/raw_sample.h"
#include "song/formats/sample_file_loader.h"
#include "song/formats/stereo_sample.h"
#include "song/formats/xm_instrument.h"
#include "song/song.h"
#include "sound/sample_store.h"

const LibraryFilter kLibraryFilters[kLibraryFilterCount] = {
    {"Ins+Smp", "*.QZI *.XI *.ITI *.S3I *.ITS *.QZS *.IFF *.SMP *.WAV *.RAW *.SND *.SAM *.FLAC *.AIF *.AIFF "
                "*.AIFC *.OGG *.OPUS *.MP3"},
    {"Instr", "*.QZI *.XI *.ITI"},
    {"Samples", "*.S3I *.ITS *.QZS *.IFF *.SMP *.WAV *.RAW *.SND *.SAM *.FLAC *.AIF *.AIFF *.AIFC *.OGG *.OPUS *.MP3"},
    {"*.*", "*.*"},
};

uint64_t libraryPreviewLoads = 0;
void (*afterPreviewRead)() = nullptr;

namespace {

int Finish(int code) {
    LoadError = static_cast<uint8_t>(code);
    return code;
}

bool IsBlank(const char* name) {
    for (const char* c = name; *c; ++c)
        if (*c != ' ') return false;
    return true;
}

void SetName(char (&name)[kNameSize], const std::string& text) {
    std::memset(name, 0, sizeof name);
    std::memcpy(name, text.data(), std::min(text.size(), sizeof name - 1));
}

// The file exists as a regular file (never a FIFO or a device, whose open
// could block) of a size worth reading.
bool ReadableRegularFile(const std::string& path, uint64_t limit) {
    platform::FileStatus status;
    return platform::GetFileStatus(path.c_str(), status) && status.regular && status.size <= limit;
}

// Why a path that is no readable regular file cannot be loaded: nothing is
// there, or something that is not a file (a directory, a FIFO, a device),
// said as such. The text is left in LoadErrorWhere.
int RefuseUnreadable(const std::string& path) {
    platform::FileStatus status;
    if (!platform::GetFileStatus(path.c_str(), status)) {
        LoadErrorWhere = "";
        return Finish(LoadNoFile);
    }
    if (status.directory) return Finish(FailLoadAt(LoadNotSupported, "a directory, not a file"));
    return Finish(FailLoadAt(LoadNotSupported, "not a regular file (a device or a pipe)"));
}

int WriteSafely(const std::string& path, const std::function<int(ByteWriter&)>& write) {
    int result = LoadCannotWrite;
    const bool saved = platform::SaveFileSafely(path, [&](const std::string& temporary) {
        platform::DosFile file;
        if (!platform::DosCreate(file, temporary.c_str())) return false;
        {
            ByteWriter writer(file);
            result = write(writer);
            if (!writer.Flush() && result == LoadOk) result = LoadCannotWrite;
        }
        platform::DosClose(file);
        return result == LoadOk;
    });
    if (!saved && result == LoadOk) result = LoadCannotWrite;
    return Finish(result);
}

void ClearRecord(Instrument& instrument) {
    ReleaseInstrument(instrument);
    std::memset(static_cast<void*>(&instrument), 0, sizeof instrument);
}

// A file named as an instrument (".xi", ".qzi", ".iti") is read only by the
// instrument readers: a damaged one is reported, never taken for raw
// sample data. Other files go through the usual loader, which falls back
// to a one-sample instrument.
int LoadInstrumentRecord(Instrument& instrument, const std::string& path) {
    LoadErrorWhere = "";
    const std::string extension = SplitFileName(path.c_str()).extension;
    if (!ExtensionMatches(extension, ".XI") && !ExtensionMatches(extension, ".QZI") &&
        !ExtensionMatches(extension, ".ITI"))
        return LoadInstrumentFile(instrument, path.c_str());
    ClearRecord(instrument);
    platform::ScopedDosFile open(path.c_str());
    if (!open.IsOpen()) return Finish(LoadNoFile);
    ByteReader file(open.File());
    int failure = LoadBadFormat;
    for (int (*reader)(ByteReader&, Instrument&) : {ReadInstrumentChunk, ReadXiInstrument, ReadItiInstrument}) {
        file.Seek(0);
        file.ClearError();
        LoadError = LoadOk;
        int result = LoadNoMemory;
        // A heap that refuses an allocation fails the load, never the program.
        try {
            result = reader(file, instrument);
        } catch (const std::bad_alloc&) {
            result = LoadNoMemory;
        }
        if (result == LoadOk) return Finish(LoadOk);
        ClearRecord(instrument);
        // The error of the reader that recognised the file tells most.
        if (result != LoadBadFormat) failure = result;
    }
    return Finish(failure);
}

}  // namespace

std::string LibraryPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

Instrument* LoadPreviewInstrument(const std::string& path) {
    if (!ReadableRegularFile(path, kPreviewSizeLimit)) return nullptr;
    auto* instrument = new (std::nothrow) Instrument;
    if (!instrument) return nullptr;
    InitInstrument(*instrument);
    ++libraryPreviewLoads;
    const int result = LoadInstrumentRecord(*instrument, path);
    if (afterPreviewRead) afterPreviewRead();
    if (result != LoadOk) {
        ReleaseInstrument(*instrument);
        delete instrument;
        return nullptr;
    }
    if (instrument->sampleCount == 1) ReduceStereoSample(instrument->samples[0], false);
    return instrument;
}

void ReleasePreviewInstrument(Instrument*& instrument) {
    if (!instrument) return;
    {
        platform::InterruptGuard guard;
        StopInstrument(instrument);
        if (previewInstrument == instrument) previewInstrument = nullptr;
    }
    ReleaseInstrument(*instrument);
    delete instrument;
    instrument = nullptr;
}

int ReplaceInstrumentFromFile(const Song& song, int number, const std::string& path, const std::string& entryName) {
    if (number < 1 || number > song.instrumentCount) return Finish(LoadNotSupported);
    if (!ReadableRegularFile(path, UINT64_MAX)) return RefuseUnreadable(path);
    Instrument fresh;
    InitInstrument(fresh);
    const int result = LoadInstrumentRecord(fresh, path);
    if (result != LoadOk) {
        ReleaseInstrument(fresh);
        return Finish(result);
    }
    if (IsBlank(fresh.name)) SetName(fresh.name, entryName);
    if (fresh.sampleCount == 1) {
        if (IsBlank(fresh.samples[0].name)) SetName(fresh.samples[0].name, entryName);
        ReduceStereoSample(fresh.samples[0], true);
    }
    fresh.usedInPattern = 0;
    // The instrument replaced comes back with the library's undo key.
    const UndoScope scope{kLibraryLayoutNumber, InstrumentKey(number)};
    SwapInInstrument(song, number, fresh, &scope, "load instrument");
    return Finish(LoadOk);
}

int ReplaceSampleFromFile(const Instrument& instrument, int sampleIndex, const std::string& path,
                          const std::string& entryName) {
    if (sampleIndex < 0 || sampleIndex >= kMaxInstrumentSamples) return Finish(LoadNotSupported);
    if (!ReadableRegularFile(path, UINT64_MAX)) return RefuseUnreadable(path);
    Sample fresh;
    InitSample(fresh);
    const int result = LoadSampleFile(fresh, path.c_str());
    if (result != LoadOk) {
        FreeSample(fresh);
        return Finish(result);
    }
    // The samples it adds and the one it fills are one action of the
    // library, undone together.
    EditAction action({kLibraryLayoutNumber, InstrumentKey(InstrumentNumberOf(instrument))}, "load sample");
    while (instrument.sampleCount <= sampleIndex) {
        if (AddInstrumentSample(instrument) != 0) {
            FreeSample(fresh);
            return Finish(LoadNoMemory);
        }
    }
    if (IsBlank(fresh.name)) SetName(fresh.name, entryName);
    ReduceStereoSample(fresh, true);
    // An instrument without a name takes its sample's, as an instrument
    // loaded from a sample file does: a step of the same action, so undo
    // takes the name back with the sample.
    if (IsBlank(instrument.name)) {
        PropertyUndo named(instrument, kEveryChangeApart, "load sample",
                           {kLibraryLayoutNumber, InstrumentKey(InstrumentNumberOf(instrument))});
        door::WriteName(instrument.name, kNameSize, fresh.name);
    }
    // Loading registered the record where it lies, on this stack: the
    // door registers the song's record once it holds the data.
    UnregisterSample(fresh.registryIndex);
    door::ExchangeSampleRecord(instrument, sampleIndex, fresh);
    // `fresh` now holds the sample replaced.
    int number = 0, index = 0;
    if (FindSongSample(instrument.samples[sampleIndex], number, index))
        editHistory.Push(SampleStep(number, index, fresh));
    else
        FreeSample(fresh);
    return Finish(LoadOk);
}

std::string LibrarySavePath(const std::string& directory, const std::string& title, const std::string& extension) {
    const std::string folder = LibraryPath(directory, "");
    std::string path = MakeShortFileName(folder, title, extension);
    const std::string stem = path.substr(folder.size(), path.size() - folder.size() - extension.size());
    const std::string cased = ExtensionLike(stem, extension);
    if (cased != extension) path = MakeShortFileName(folder, title, cased);
    return path;
}

int SaveInstrumentFile(const std::string& path, const Instrument& instrument, bool xi) {
    return WriteSafely(path, [&](ByteWriter& writer) {
        return xi ? WriteXiInstrument(writer, instrument) : WriteInstrumentChunk(writer, instrument);
    });
}

int SaveSampleFile(const std::string& path, const Sample& sample, bool raw) {
    return WriteSafely(path, [&](ByteWriter& writer) {
        return raw ? WriteRawSample(writer, sample) : WriteSampleChunk(writer, sample);
    });
}
