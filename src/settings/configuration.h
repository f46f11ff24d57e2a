// The configuration file: the record of config_record.h behind a signature,
// followed by the list of windows open at the last exit. It lives in the
// settings directory as "vexo.cfg".
//
// File layout (little-endian):
//   0   32  "Vexo Tracker configuration file" and the byte 0x1A
//   32   4  u32 record size n (354 when written; older files hold 353)
//   36   n  the record
//   36+n    14-byte window entries, only when saveLayout was set: i32 layout
//           number, rectangle (4 x i16), i16 0; from the bottom window of
//           the stack to the top; ended by an entry numbered -1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/geometry.h"

struct ConfigRecord;

constexpr char kConfigSignature[] = "Vexo Tracker configuration file\x1A";
constexpr size_t kConfigSignatureBytes = 32;
constexpr size_t kConfigHeaderBytes = 36;
constexpr size_t kWindowEntryBytes = 14;
constexpr int32_t kWindowListEnd = -1;
// More entries than any layout can hold are not read.
constexpr int kMaxWindowEntries = 256;

// The configuration file's path ("" when there is no settings directory).
std::string ConfigurationPath();

// Defaults, then the file; then the window manager's move and resize
// options follow the record. Called once before the graphics start.
void LoadConfiguration();
// The same from a given file, without touching the window manager.
void LoadConfigurationFile(const std::string& path, ConfigRecord& record);

// Parts of the program that keep settings of their own which the record
// stores (the pattern editor's options, the lists' and scopes' options,
// the remembered directories). `fromRecord` runs after the record is read
// and after the configuration dialog changed it; `toRecord` before it is
// saved or shown in the dialog.
struct ConfigurationClient {
    void (*fromRecord)(const ConfigRecord& record);
    void (*toRecord)(ConfigRecord& record);
};
// Adding the same client twice adds it once.
void AddConfigurationClient(ConfigurationClient client);
void ConfigurationToClients();
void ConfigurationFromClients();

// Writes the record and (when saveLayout is set) the open windows. The old
// file is replaced only once the new one is complete. 0, or -1 when it
// could not be written (the old file is then left as it was).
int SaveConfiguration();

struct SavedWindow {
    int32_t layoutNumber;
    gui::Rect rect;
    bool operator==(const SavedWindow&) const = default;
};
// The file's bytes for a record and a window list (no list when
// saveLayout is 0).
std::vector<uint8_t> BuildConfigurationFile(const ConfigRecord& record, const std::vector<SavedWindow>& windows);
// The windows of the application's manager that a layout keeps, from the
// bottom of the stack to the top (those with a layout number above 1).
std::vector<SavedWindow> OpenWindowList();
// The window list of a configuration file: empty when the signature
// differs; read after the stored record size, up to the end entry or the
// end of the file.
std::vector<SavedWindow> ReadWindowList(const std::string& path);

// Reopens the saved windows in file order (so the stacking comes back),
// when the record asks for it. Called once after the control bar opened.
void RestoreWindowLayout();

// Hands the record's sound options to the current device, clearing the
// options it cannot honour and correcting the mixing frequency.
void ApplySoundSettings(ConfigRecord& record);
