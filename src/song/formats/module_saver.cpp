#include "song/formats/module_saver.h"

#include <cctype>
#include <string>

#include "platform/dos_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/file_name_parts.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/formats/native_module.h"
#include "song/formats/xm_module.h"

namespace {

using ModuleWriter = int (*)(ByteWriter& file, Song* song);

struct SaverEntry {
    const char* extension;  // lower case, with the dot
    ModuleWriter write;
};

// One line per format that has a writer.
const SaverEntry kSavers[] = {
    {".qzm", WriteNativeModule},
    {".xm", WriteXmModule},
    {".mod", WriteModModule},
};

// The whole extension must match: "song.modx" is not saved as a MOD.
const SaverEntry* SaverFor(const char* path) {
    std::string extension = SplitFileName(path).extension;
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const SaverEntry& entry : kSavers)
        if (extension == entry.extension) return &entry;
    return nullptr;
}

int Fail(uint8_t code) {
    LoadError = code;
    return code;
}

}  // namespace

bool CanSaveModuleFile(const char* path) { return path && SaverFor(path) != nullptr; }

int SaveModuleFile(const char* path, Song* song) {
    const SaverEntry* saver = path ? SaverFor(path) : nullptr;
    if (!saver || !song) return Fail(LoadNotSupported);
    ResetConversionLosses();
    platform::DosFile file;
    if (!platform::DosCreate(file, path)) return Fail(LoadCannotWrite);
    int result;
    {
        ByteWriter writer(file);
        result = saver->write(writer, song);
        if (!writer.Flush() && result == 0) result = LoadCannotWrite;
    }
    platform::DosClose(file);
    return Fail(static_cast<uint8_t>(result));
}
