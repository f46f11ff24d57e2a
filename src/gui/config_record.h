// The settings that outlive a run: one fixed-layout record, `config`,
// filled with defaults at start-up, overlaid by the configuration file and
// written back at shutdown and when the configuration dialog closes. Its
// consumers read and write the fields directly.
//
// In the file the record is 361 bytes, packed and little-endian, in the
// order of the fields below (offsets in the comments). In memory it is an
// ordinary struct: it is only ever stored through EncodeConfigRecord.
// Fields are only ever added at the end: a record written before one
// existed is shorter and keeps the new field's default, or, for a field
// whose default has changed since, the meaning it had then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/geometry.h"
#include "gui/palette.h"

constexpr size_t kConfigRecordBytes = 361;
constexpr size_t kConfigPathField = 80;

// x1 of a rectangle that holds no place: the window opens at its menu
// entry's default.
constexpr int16_t kNoSavedPlace = -1;

struct ConfigRecord {
    gui::Rect scopesRect;            // 0: scopes window
    gui::Rect reserved8;             // 8: carried as read
    gui::Rect channelsRect;          // 16: channels window
    gui::Rect reserved24;            // 24: carried as read
    uint8_t stereo;                  // 32
    uint8_t outputFilter;            // 33: Sound Blaster DSP 3.xx filter
    int32_t mixingFrequency;         // 34: kHz; outside 8..45 applied as 45
    uint8_t opaqueMove;              // 38
    uint8_t liveResize;              // 39
    uint8_t scopesStyle;             // 40: 1 lines, 2 surfaces, other dots
    gui::Rect instrumentsRect;       // 41: instrument list window
    uint8_t saveLayout;              // 49
    char moduleDirectory[kConfigPathField];  // 50: NUL-terminated
    gui::Rect moduleVarsRect;        // 130
    int32_t amplification;           // 138: 1..64, the mixer gets it x 8
    gui::Rect editorRect;            // 142: pattern editor window
    int32_t reserved150;             // 150: carried as read
    uint8_t cursorFollowsScroll;     // 154
    uint8_t skipLockedTracks;        // 155
    gui::Rect orderRect;             // 156
    uint16_t newPatternRows;         // 164: 1..999
    char instrumentDirectory[kConfigPathField];  // 166: NUL-terminated
    gui::Rect libraryRect;           // 246: instrument library window
    uint8_t confirmReplace;          // 254
    uint8_t output16Bit;             // 255
    uint8_t reserved256[2];          // 256: carried as read
    uint8_t pasteTransparent;        // 258
    gui::Rect instrumentEditorRect;  // 259
    int32_t videoMode;               // 267: one of the five screen modes (the fixed desktop)
    gui::Rect helpRect;              // 271
    uint16_t helpLanguage;           // 279
    int32_t noteNames;               // 281: 0 C D E, 1 Do Re Mi
    gui::Rect sampleEditorRect;      // 285
    uint8_t wideTracks;              // 293
    uint8_t noteEntryMode;           // 294: 0 single, 1 chords, 2 multi
    int32_t mouseSensitivity;        // 295: -40..-1, the ratio is its negation
    uint8_t interpolation;           // 299
    int32_t midiInterface;           // 300: -1 automatic, 0 none, 1 MPU-401, 2 UltraSound
    int32_t midiPort;                // 304: 0..0xFFF
    uint8_t reserved308;             // 308: carried as read
    int32_t recordMidiChannel;       // 309: 0 every channel, 1..16 that one
    uint8_t recordKeyOff;            // 313
    uint8_t recordVelocity;          // 314
    uint8_t tickQuantize;            // 315
    gui::ColourScheme colours;       // 316: 36 bytes
    uint8_t volumeRamping;           // 352
    int8_t editStep;                 // 353: the pattern editor's step, -8..16
    uint8_t crossfade;               // 354: with ramping, new notes start at once
    uint8_t desktopFollowsWindow;    // 355: 1 follows the window, 0 videoMode, 0xFF not chosen yet
    uint8_t desktopScale;            // 356: 0 the largest leaving 640x480, else 1..8
    uint16_t windowWidth;            // 357: the window's client size while the desktop
    uint16_t windowHeight;           // 359: follows it; 0 x 0 fills the screen
};

// desktopFollowsWindow of a record that never chose (a first start, or a
// record written before the desktop could follow the window): the start-up
// chooses for the screen it finds.
constexpr uint8_t kDesktopNotChosen = 0xFF;

// The mixer's interpolation mode the record's switches choose.
int32_t ConfigInterpolationMode(const ConfigRecord& record);

extern ConfigRecord config;

// The range of the pattern editor's step.
constexpr int kLowestEditStep = -8;
constexpr int kHighestEditStep = 16;

// The record as it stands before any file is read.
ConfigRecord DefaultConfigRecord();

// The kConfigRecordBytes bytes of the record.
void EncodeConfigRecord(const ConfigRecord& record, uint8_t out[kConfigRecordBytes]);
// Reads a stored record of `size` bytes (shorter ones keep the defaults for
// the missing tail, longer ones are read up to kConfigRecordBytes) and checks every
// field: a value out of its range takes its default.
ConfigRecord DecodeConfigRecord(const uint8_t* data, size_t size);
// Replaces every field outside its range by its default.
void SanitizeConfigRecord(ConfigRecord& record);

// The screen modes the record may name, in the dialog's order.
constexpr int kConfigVideoModes[] = {0x100, 0x101, 0x103, 0x105, 0x107};
bool IsConfigVideoMode(int32_t mode);

// True when a stored rectangle is either "no place" (x1 = -1) or ordered
// and on the largest desktop.
bool IsStorableRect(gui::Rect rect);

// Stores a path into an 80-byte field of the record. A path that does not fit (with its
// terminator) is never cut into another path: the field is emptied and
// false is returned.
bool StoreConfigPath(char* field, const std::string& path);

// Set when the path last given to the field did not fit, so that the
// dialog can say why the field is empty. Not stored.
extern bool moduleDirectoryTooLong;
extern bool instrumentDirectoryTooLong;

// The file dialogs remember their directories through these: the path is
// stored when it fits, else the field is emptied and marked too long.
// True when it was stored.
bool StoreModuleDirectory(const std::string& path);
bool StoreInstrumentDirectory(const std::string& path);
