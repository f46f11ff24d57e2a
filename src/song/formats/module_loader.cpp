#include "song/formats/module_loader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/dos_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/file_name_parts.h"
#include "song/formats/it_module.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/formats/native_module.h"
#include "song/formats/s3m_module.h"
#include "song/formats/xm_module.h"
#include "song/song.h"

namespace {

using ModuleReader = Song* (*)(ByteReader&);

// Enough of a file's start to see every signature the loader knows.
constexpr size_t kProbeSize = 1084;

bool HasS3mSignature(const uint8_t* head, size_t size) { return size >= 48 && std::memcmp(head + 44, "SCRM", 4) == 0; }

bool HasXmSignature(const uint8_t* head, size_t size) {
    static const char kId[] = "extended module: ";
    if (size < sizeof kId - 1) return false;
    for (size_t i = 0; i < sizeof kId - 1; ++i) {
        char c = static_cast<char>(head[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kId[i]) return false;
    }
    return true;
}

bool HasItSignature(const uint8_t* head, size_t size) { return size >= 4 && std::memcmp(head, "IMPM", 4) == 0; }

bool HasNativeSignature(const uint8_t* head, size_t size) {
    return size >= 4 && (std::memcmp(head, "QZMM", 4) == 0 || std::memcmp(head, "QZMX", 4) == 0);
}

// Modules of formats this program does not read, and other files that are
// plainly not modules: refused with a clear error rather than mistaken for a
// MOD without signature.
bool IsForeignFile(const uint8_t* head, size_t size) {
    static const char* const kForeign[] = {
        "MMD0", "MMD1", "MMD2", "MMD3",  // MED
        "OKTASONG",                      // Oktalyzer
        "MTM\x10",                       // MultiTracker
        "DBM0",                          // DigiBooster Pro
        "PSM ",                          // Epic MegaGames MASI
        "FAR\xFE",                       // Farandole
        "RIFF",                          // WAV and other RIFF files
        "FORM",                          // IFF files
        "Extended Instrument: ",
        "PK\x03\x04",                    // zip archives
    };
    for (const char* signature : kForeign) {
        size_t length = std::strlen(signature);
        if (size >= length && std::memcmp(head, signature, length) == 0) return true;
    }
    return false;
}

// A 31-sample MOD names its channel count at 1080; one without that mark may
// still be a 15-sample MOD, which has no signature at all.
bool ModCouldHold(const uint8_t* head, size_t size) {
    if (size >= kProbeSize) {
        const uint8_t* mark = head + 1080;
        if (std::memcmp(mark, "M.K.", 4) == 0 || std::memcmp(mark + 1, "CHN", 3) == 0 ||
            std::memcmp(mark + 2, "CH", 2) == 0 || std::memcmp(mark, "FLT", 3) == 0)
            return true;
    }
    return !IsForeignFile(head, size) && !HasS3mSignature(head, size) && !HasXmSignature(head, size) &&
           !HasNativeSignature(head, size) && !HasItSignature(head, size);
}

struct ModuleLoaderEntry {
    char extension[5];
    ModuleReader reader;
    bool (*recognises)(const uint8_t* head, size_t size);
    int format = 0;  // ModuleFormat; 0: the entry's position from 1
};

const ModuleLoaderEntry kModuleLoaders[] = {
    {".S3M", ReadS3mModule, HasS3mSignature},
    {".XM", ReadXmModule, HasXmSignature},
    {".QZM", ReadNativeModule, HasNativeSignature},
    {".MOD", ReadModModule, ModCouldHold},
    {".IT", ReadItModule, HasItSignature, FormatIT},
};

int FormatOf(int entry) {
    const int format = kModuleLoaders[entry].format;
    return format != 0 ? format : entry + 1;
}
constexpr int kLoaderCount = sizeof kModuleLoaders / sizeof kModuleLoaders[0];

// Errors that say "this is not a file of mine" rather than "my file is damaged".
bool IsRejection(uint8_t error) {
    return error == LoadHeaderTruncated || error == LoadBadFormat || error == LoadNotSupported;
}


struct FileHead {
    uint8_t bytes[kProbeSize] = {};
    size_t size = 0;
};

FileHead ReadHead(ByteReader& file) {
    FileHead head;
    head.size = static_cast<size_t>(std::min<uint64_t>(kProbeSize, file.Remaining()));
    file.Bytes(head.bytes, head.size);
    return head;
}

Song* RunReader(const ModuleLoaderEntry& entry, ByteReader& file) {
    file.Seek(0);
    file.ClearError();
    LoadError = LoadOk;
    LoadErrorWhere = "";
    // Readers bound what a file may ask for; a heap that still refuses an
    // allocation fails the load, never the program.
    try {
        return entry.reader(file);
    } catch (const std::bad_alloc&) {
        FailLoadAt(LoadNoConventionalMemory, "");
        return nullptr;
    }
}

// Tries every reader whose signature the file carries, in table order, except
// `skip`. A reader that refuses the file has its partial song destroyed and
// the next one is tried.
Song* Probe(ByteReader& file, const FileHead& head, int skip, int* format) {
    uint8_t firstRefusal = LoadOk;
    for (int i = 0; i < kLoaderCount; ++i) {
        const ModuleLoaderEntry& entry = kModuleLoaders[i];
        if (i == skip || !entry.recognises(head.bytes, head.size)) continue;
        Song* song = RunReader(entry, file);
        uint8_t error = LoadError;
        if (song && !IsRejection(error)) {
            *format = FormatOf(i);
            return song;
        }
        delete song;
        if (firstRefusal == LoadOk) firstRefusal = error != LoadOk ? error : static_cast<uint8_t>(LoadBadFormat);
    }
    *format = FormatNone;
    // The readers' own places of failure would describe the last of them only.
    LoadErrorWhere = "";
    if (IsForeignFile(head.bytes, head.size)) LoadError = LoadNotSupported;
    else if (firstRefusal != LoadOk) LoadError = firstRefusal;
    else LoadError = LoadBadFormat;
    return nullptr;
}

// Reads with the reader the file name chose; when the file does not carry
// that reader's signature, every other reader is tried instead.
Song* ReadChosen(ByteReader& file, int chosen, int* format) {
    FileHead head = ReadHead(file);
    const ModuleLoaderEntry& entry = kModuleLoaders[chosen];
    if (!entry.recognises(head.bytes, head.size)) return Probe(file, head, chosen, format);
    *format = FormatOf(chosen);
    return RunReader(entry, file);
}

void SetSourceFileName(Song& song, const FileNameParts& parts) {
    if (song.sourceFileName[0] != '\0') return;
    std::string name = parts.name + parts.extension;
    size_t length = std::min(name.size(), sizeof song.sourceFileName - 1);
    std::memcpy(song.sourceFileName, name.data(), length);
    song.sourceFileName[length] = '\0';
}

}  // namespace

bool HasPatternData(const Song& song) {
    for (int p = 0; p < song.patternCount; ++p)
        if (song.patterns[p].events) return true;
    return false;
}

Song* LoadModule(const char* path, int* format) {
    LoadErrorWhere = "";
    ResetConversionLosses();
    int ignored = 0;
    if (!format) format = &ignored;
    *format = FormatS3M;
    if (!path) {
        *format = FormatNone;
        LoadError = LoadNoFile;
        return nullptr;
    }
    FileNameParts parts = SplitFileName(path);
    Song* song = nullptr;
    if (!parts.extension.empty()) {
        platform::ScopedDosFile open(path);
        if (!open.IsOpen()) {
            *format = FormatNone;
            if (platform::DosNotRegularFile(path)) FailLoadAt(LoadNotSupported, "not a regular file");
            else LoadError = LoadNoFile;
            return nullptr;
        }
        ByteReader file(open.File());
        int chosen = -1;
        for (int i = 0; i < kLoaderCount && chosen < 0; ++i)
            if (ExtensionMatches(parts.extension, kModuleLoaders[i].extension)) chosen = i;
        if (chosen >= 0) {
            song = ReadChosen(file, chosen, format);
        } else {
            FileHead head = ReadHead(file);
            song = Probe(file, head, -1, format);
        }
    } else {
        bool opened = false;
        for (int i = 0; i < kLoaderCount && !opened; ++i) {
            for (const std::string& candidate : CandidatePaths(path, kModuleLoaders[i].extension)) {
                platform::ScopedDosFile open(candidate.c_str());
                if (!open.IsOpen()) continue;
                opened = true;
                ByteReader file(open.File());
                song = ReadChosen(file, i, format);
                break;
            }
        }
        if (!opened) {
            *format = FormatNone;
            LoadError = LoadNoFile;
            return nullptr;
        }
    }
    if (song) SetSourceFileName(*song, parts);
    return song;
}
