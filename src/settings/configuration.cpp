/*
 * Reads and writes the configuration file, which holds a signature, the stored record size, the
 * encoded record and, optionally, a list of window entries. Loading resets the shared `config` to
 * defaults before reading, so any failure leaves the defaults in place. It then copies the move
 * and resize flags to the window manager and pushes the record into every registered client.
 * Saving runs the other way: clients write into `config`, the window manager's flags are copied
 * back, and the whole file is built in memory before `SaveFileSafely` writes it.
 * `ApplySoundSettings` hands the record's sound options to the mixer and the device.
 */
#include "settings/configuration.h"

#include <algorithm>
#include <cstring>

#include "gui/config_record.h"
#include "gui/menu_control.h"
#include "gui/settings_source.h"
#include "gui/window_layout.h"
#include "gui/window_manager.h"
#include "platform/dos_file.h"
#include "platform/interrupt_lock.h"
#include "platform/safe_file.h"
#include "platform/settings_directory.h"
#include "song/formats/byte_io.h"
#include "sound/drivers/sound_blaster.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"

namespace {

constexpr const char* kConfigFileName = "vexo.cfg";
// Device index that, together with a DSP major version of `kFilteredDspMajor`, allows the output
// filter.
constexpr int kSoundBlasterEntry = 1;
constexpr int kFilteredDspMajor = 3;
// Accepted mixing frequencies in kilohertz; anything outside 8..45 is replaced by 45, which gives
// 45000 Hz.
constexpr int kLowestMixingKilohertz = 8;
constexpr int kHighestMixingKilohertz = 45;
// The record's amplification is multiplied by this for the mixer, so 16 becomes 128.
constexpr int kAmplificationFactor = 8;

// Reads the signature and the stored record size; false when the file is
// not a configuration file.
bool ReadHeader(ByteReader& in, uint32_t& recordSize) {
    uint8_t signature[kConfigSignatureBytes];
    if (!in.Bytes(signature, sizeof signature)) return false;
    if (std::memcmp(signature, kConfigSignature, kConfigSignatureBytes) != 0) return false;
    // The size is read only after the signature matched; `Ok` rejects a file whose reads failed,
    // such as one cut short inside the size field.
    recordSize = in.U32();
    return in.Ok();
}

// The file is closed even when the write fell short; the result is true only when every byte of
// the vector was written.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    platform::DosFile file;
    if (!platform::DosCreate(file, path.c_str())) return false;
    bool written = platform::DosWrite(file, bytes.data(), bytes.size()) == bytes.size();
    platform::DosClose(file);
    return written;
}

}  // namespace

std::string ConfigurationPath() { return platform::SettingsFilePath(kConfigFileName); }

void LoadConfigurationFile(const std::string& path, ConfigRecord& record) {
    // Defaults first, so an empty path, a file that cannot be opened or a wrong signature all
    // leave the default record.
    record = DefaultConfigRecord();
    if (path.empty()) return;
    platform::ScopedDosFile file(path.c_str());
    if (!file.IsOpen()) return;
    ByteReader in(file.File());
    uint32_t recordSize = 0;
    if (!ReadHeader(in, recordSize)) return;
    uint8_t bytes[kConfigRecordBytes] = {};
    // The smallest of the stored size, the current record size and the bytes left. A file storing
    // 353 gives 353 bytes, and the rest of the buffer stays zero. A larger stored size is cut to
    // `kConfigRecordBytes`.
    size_t count = std::min<uint64_t>({recordSize, kConfigRecordBytes, in.Remaining()});
    in.Bytes(bytes, count);
    // `DecodeConfigRecord` gets the real byte count, so a shorter record can be told apart from a
    // full one.
    record = DecodeConfigRecord(bytes, count);
}

namespace {

constexpr int kMaxConfigurationClients = 16;
// A fixed table; once 16 clients are registered, further additions are dropped without notice.
ConfigurationClient configurationClients[kMaxConfigurationClients];
int configurationClientCount = 0;

}  // namespace

void AddConfigurationClient(ConfigurationClient client) {
    for (int i = 0; i < configurationClientCount; ++i) {
        // Two clients count as the same only when both function pointers match.
        if (configurationClients[i].fromRecord == client.fromRecord &&
            configurationClients[i].toRecord == client.toRecord)
            return;
    }
    if (configurationClientCount < kMaxConfigurationClients) configurationClients[configurationClientCount++] = client;
}

void ConfigurationToClients() {
    // Clients are called in registration order; a null callback is skipped.
    for (int i = 0; i < configurationClientCount; ++i)
        if (configurationClients[i].fromRecord) configurationClients[i].fromRecord(config);
}

void ConfigurationFromClients() {
    for (int i = 0; i < configurationClientCount; ++i)
        if (configurationClients[i].toRecord) configurationClients[i].toRecord(config);
}

void LoadConfiguration() {
    // When settings files are ignored, the empty path makes the load stop after the defaults.
    LoadConfigurationFile(SettingsFilesIgnored() ? std::string() : ConfigurationPath(), config);
    if (gui::windowManager) {
        gui::windowManager->opaqueMove = config.opaqueMove != 0;
        gui::windowManager->liveResize = config.liveResize != 0;
    }
    ConfigurationToClients();
}

// The layout is header, record, then the window entries, written in the order of `windows`.
std::vector<uint8_t> BuildConfigurationFile(const ConfigRecord& record, const std::vector<SavedWindow>& windows) {
    ByteWriter out;
    out.Bytes(kConfigSignature, kConfigSignatureBytes);
    out.U32(kConfigRecordBytes);
    uint8_t bytes[kConfigRecordBytes];
    EncodeConfigRecord(record, bytes);
    out.Bytes(bytes, sizeof bytes);
    if (record.saveLayout) {
        for (const SavedWindow& window : windows) {
            out.S32(window.layoutNumber);
            out.S16(window.rect.x1);
            out.S16(window.rect.y1);
            out.S16(window.rect.x2);
            out.S16(window.rect.y2);
            // Padding that brings each entry to `kWindowEntryBytes`.
            out.S16(0);
        }
        out.S32(kWindowListEnd);
        // The end marker is padded to a full entry, because `ReadWindowList` reads an entry only
        // when 14 bytes remain.
        out.Zeros(kWindowEntryBytes - 4);
    }
    return out.Data();
}

std::vector<SavedWindow> OpenWindowList() {
    std::vector<SavedWindow> windows;
    if (!gui::windowManager) return windows;
    // Walks from the bottom window upward through `above`, so restoring in this order rebuilds the
    // stacking.
    for (gui::Window* window = gui::windowManager->bottom; window; window = window->above) {
        // Layout number 1 marks the control bar; dialogs and menus keep 0.
        if (window->layoutNumber <= gui::kUnsavedLayout) continue;
        windows.push_back({static_cast<int32_t>(window->layoutNumber), window->rect});
    }
    return windows;
}

int SaveConfiguration() {
    // Clients are read before the early return below, so `config` is up to date even when no file
    // is written.
    ConfigurationFromClients();
    if (gui::windowManager) {
        config.opaqueMove = gui::windowManager->opaqueMove ? 1 : 0;
        config.liveResize = gui::windowManager->liveResize ? 1 : 0;
    }
    // Started from the defaults: the user's file stays as it is until the
    // user saves the settings.
    if (SettingsFilesIgnored()) return 0;
    std::string path = ConfigurationPath();
    // Fails before anything is built when there is no path or the settings directory cannot be
    // made.
    if (path.empty() || !platform::MakeSettingsDirectory()) return -1;
    std::vector<uint8_t> bytes = BuildConfigurationFile(config, OpenWindowList());
    bool saved = platform::SaveFileSafely(
        path, [&bytes](const std::string& temporaryPath) { return WriteFileBytes(temporaryPath, bytes); });
    return saved ? 0 : -1;
}

std::vector<SavedWindow> ReadWindowList(const std::string& path) {
    std::vector<SavedWindow> windows;
    if (path.empty()) return windows;
    platform::ScopedDosFile file(path.c_str());
    if (!file.IsOpen()) return windows;
    ByteReader in(file.File());
    uint32_t recordSize = 0;
    if (!ReadHeader(in, recordSize)) return windows;
    // The stored size, not kConfigRecordBytes: a record of another length
    // (an older, shorter one) is skipped whole.
    if (!in.Seek(kConfigHeaderBytes + static_cast<uint64_t>(recordSize))) return windows;
    // Stops at a partial entry at the end of the file, or after `kMaxWindowEntries` entries.
    while (in.Remaining() >= kWindowEntryBytes && static_cast<int>(windows.size()) < kMaxWindowEntries) {
        SavedWindow window;
        window.layoutNumber = in.S32();
        window.rect.x1 = in.S16();
        window.rect.y1 = in.S16();
        window.rect.x2 = in.S16();
        window.rect.y2 = in.S16();
        // The padding field is read and discarded.
        in.S16();
        // The end marker itself is not added to the list.
        if (window.layoutNumber == kWindowListEnd) break;
        windows.push_back(window);
    }
    return windows;
}

void RestoreWindowLayout() {
    if (!config.saveLayout || SettingsFilesIgnored()) return;
    for (const SavedWindow& saved : ReadWindowList(ConfigurationPath())) {
        int number = saved.layoutNumber;
        // Numbers outside the entry table, or slots with no entry, are ignored, so a file from
        // another layout set cannot index past the table.
        if (number < 0 || number >= kWindowEntrySlots || !windowEntries[number]) continue;
        // A saved help window is not reopened when help cannot be shown.
        if (number == LayoutHelp && !HelpAvailable()) continue;
        windowEntries[number]->OpenAt(saved.rect);
    }
}

// The record is corrected in place, so options the device cannot use are stored as 0 on the next
// save.
void ApplySoundSettings(ConfigRecord& record) {
    if (HasStereoCapability()) VXA.SetStereo(record.stereo);
    else record.stereo = 0;
    // The high byte of `dspVersion` is the major version; for example, 0x0302 gives 3.
    if (GetCurrentDeviceIndex() == kSoundBlasterEntry && (sbState.dspVersion >> 8) == kFilteredDspMajor)
        SbSetFilter(record.outputFilter);
    else record.outputFilter = 0;
    uint32_t options = GetOutputOptions();
    // Only the 16-bit flag is set or cleared; the other option bits are kept.
    SetOutputOptions(record.output16Bit ? (options | Output16Bit) : (options & ~static_cast<uint32_t>(Output16Bit)));
    if (record.mixingFrequency < kLowestMixingKilohertz || record.mixingFrequency > kHighestMixingKilohertz)
        record.mixingFrequency = kHighestMixingKilohertz;
    // Kilohertz to hertz; for example, 44 becomes 44000.
    VXA.SetMixingFrequency(record.mixingFrequency * 1000);
    // The mode is computed before the guard, so that the guarded section holds only the two mixer
    // calls.
    const int32_t mode = ConfigInterpolationMode(record);
    // The mixer's tables and routines change at once for the refill.
    platform::InterruptGuard guard;
    VXA.SetAmplification(static_cast<int16_t>(record.amplification) * kAmplificationFactor);
    SetInterpolationMode(mode);
}
