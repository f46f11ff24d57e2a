/*
 * Picks one writer from a fixed table, either by the path's extension or by a ModuleFormat the
 * caller names. It then runs that writer inside the callback given to platform::SaveFileSafely, so
 * the writer writes to the temporary name it is handed. Each save clears the conversion losses
 * before writing. The final code is both returned and stored in LoadError through SetLoadError.
 */
#include "song/formats/module_saver.h"

#include <cctype>
#include <string>

#include "platform/dos_file.h"
#include "platform/safe_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/conversion_losses.h"
#include "song/formats/file_name_parts.h"
#include "song/formats/load_error.h"
#include "song/formats/mod_module.h"
#include "song/formats/module_loader.h"
#include "song/formats/native_module.h"
#include "song/formats/xm_module.h"

namespace {

using ModuleWriter = int (*)(ByteWriter& file, Song* song);

struct SaverEntry {
    const char* extension;  // lower case, with the dot
    int format;             // ModuleFormat
    ModuleWriter write;
};

// One line per format that has a writer.
const SaverEntry kSavers[] = {
    {".qzm", FormatNative, WriteNativeModule},
    {".xm", FormatXM, WriteXmModule},
    {".mod", FormatMOD, WriteModModule},
};

// Linear search of kSavers. A format without a row, such as FormatS3M or FormatIT, gives null, and
// the save then fails with LoadNotSupported.
const SaverEntry* SaverOfFormat(int format) {
    for (const SaverEntry& entry : kSavers)
        if (entry.format == format) return &entry;
    return nullptr;
}

// The whole extension must match: "song.modx" is not saved as a MOD.
const SaverEntry* SaverFor(const char* path) {
    std::string extension = SplitFileName(path).extension;
    // Lower-cased so that "SONG.XM" finds the ".xm" row; the cast to unsigned char keeps tolower
    // defined for bytes above 127.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const SaverEntry& entry : kSavers)
        if (extension == entry.extension) return &entry;
    return nullptr;
}

constexpr auto Fail = SetLoadError;

// The old file is replaced only by a complete new one.
int SaveWith(const SaverEntry* saver, const char* path, Song* song) {
    if (!saver || !song || !path) return Fail(LoadNotSupported);
    ResetConversionLosses();
    // Starts as a failure, so a temporary file that cannot be created (where the writer never
    // runs) still reports LoadCannotWrite.
    int result = LoadCannotWrite;
    const bool saved = platform::SaveFileSafely(path, [&](const std::string& temporary) {
        platform::DosFile file;
        if (!platform::DosCreate(file, temporary.c_str())) return false;
        {
            ByteWriter writer(file);
            result = saver->write(writer, song);
            // A writer's own error code wins over a failed flush; a flush failure only turns
            // success into LoadCannotWrite.
            if (!writer.Flush() && result == 0) result = LoadCannotWrite;
        }
        platform::DosClose(file);
        return result == 0;
    });
    // The writer succeeded but the replacement step did not, so the save still reports
    // LoadCannotWrite.
    if (!saved && result == 0) result = LoadCannotWrite;
    return Fail(static_cast<uint8_t>(result));
}

}  // namespace

// A null path gives false rather than reaching SplitFileName.
bool CanSaveModuleFile(const char* path) { return path && SaverFor(path) != nullptr; }

int SaveModuleFile(const char* path, Song* song) { return SaveWith(path ? SaverFor(path) : nullptr, path, song); }

int SaveModuleFileAs(const char* path, int format, Song* song) { return SaveWith(SaverOfFormat(format), path, song); }

bool CanSaveModuleFormat(int format) { return SaverOfFormat(format) != nullptr; }

