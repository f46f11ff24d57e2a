// The key map: every command key of the program is looked up through one
// table of 61 key codes indexed by function number. Key codes are the
// 16-bit form keys are compared in (see gui::KeyMapCode); 0 is no key and
// never matches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kKeyFunctionCount = 61;

// Function numbers: indices into a KeyMap.
enum KeyFunction : int {
    KeyQuit = 0,
    KeyPlay = 1,
    KeyStop = 2,
    KeyMainMenu = 3,
    KeyPlayPattern = 4,
    KeyPlayFromCursor = 5,
    KeyOrder = 6,
    KeyModuleVars = 7,
    KeyConfiguration = 8,
    KeyDeleteField = 9,
    KeyInsertLine = 10,
    KeyDeleteLine = 11,
    KeyDeletePreviousLine = 12,
    KeyCopyBlock = 13,
    KeyPasteBlock = 14,
    KeyCutBlock = 15,
    KeyClearBlock = 16,
    KeyPreviousPosition = 17,
    KeyNextPosition = 18,
    KeyCutTrack = 19,
    KeyCopyTrack = 20,
    KeyPasteTrack = 21,
    KeyCutPattern = 22,
    KeyCopyPattern = 23,
    KeyPastePattern = 24,
    KeyTransposeUp = 25,
    KeyTransposeDown = 26,
    KeyTransposeOctaveUp = 27,
    KeyTransposeOctaveDown = 28,
    KeyPatternEditor = 29,
    KeyInstrumentList = 30,
    KeyLoad = 31,
    KeyChannels = 32,
    KeyOctaveDown = 33,
    KeyOctaveUp = 34,
    KeySave = 35,
    KeyDeletePreviousEvent = 36,
    KeyInsertEvent = 37,
    KeyDeleteEvent = 38,
    KeyKeyOff = 39,
    KeyFirstRow = 40,
    KeyLastRow = 41,
    KeyFirstTrack = 42,
    KeyLastTrack = 43,
    KeyScopes = 44,
    KeyPreviousInstrument = 45,
    KeyNextInstrument = 46,
    KeyInstrumentEditor = 47,
    KeyDeselectAll = 48,
    KeyInstrumentMinus10 = 49,
    KeyInstrumentPlus10 = 50,
    KeyTrackMinus10 = 51,
    KeyTrackPlus10 = 52,
    KeyJumpToTrack = 53,
    KeyInterpolateLeft = 54,
    KeyInterpolateRight = 55,
    KeyHelp = 56,
    KeyUndo = 57,
    KeyMarkBlockBegin = 58,
    KeyMarkBlockEnd = 59,
    KeyMarkTrackPattern = 60,
};

struct KeyMap {
    uint16_t codes[kKeyFunctionCount];
};

extern const KeyMap defaultKeyMap;
extern KeyMap activeKeyMap;

// The active map becomes the default one.
void ResetKeyMap();

// The user's map is kept in the settings directory as "vexo.keys": the
// four bytes "VXKM", u16 version 1, u16 entry count, then per entry u16
// function number and u16 key code (little-endian).
constexpr char kKeyMapMagic[] = "VXKM";
constexpr uint16_t kKeyMapVersion = 1;

// The file's path ("" when there is no settings directory).
std::string KeyMapPath();
// Writes the active map to its file (replacing the old one only once the
// new one is complete); false when it could not be written.
bool SaveKeyMap();
// The active map becomes the default one overlaid by the user's file.
void LoadKeyMap();

// The bytes of a map's file, and a map read back from such bytes: a
// damaged file (wrong magic or version, cut short) gives the default map;
// entries for unknown functions, invalid codes and codes another entry
// already took are dropped; a function the file does not name keeps its
// default key unless a named function took it (then it has none).
std::vector<uint8_t> EncodeKeyMap(const KeyMap& map);
KeyMap DecodeKeyMap(const uint8_t* data, size_t size);

// A code a key can produce: 0 (no key), a character, 256 + an extended
// scan code, either with 512 for Shift, or 1024 (right Ctrl).
bool IsValidKeyCode(uint16_t code);

// The text the key map page shows for a code.
std::string KeyName(uint16_t code);

// The four classes of functions, as the key map page lists them.
struct KeyFunctionEntry {
    const char* name;
    KeyFunction function;
};
struct KeyFunctionClass {
    const char* name;
    const KeyFunctionEntry* entries;
    int count;
};
constexpr int kKeyClassCount = 4;
extern const KeyFunctionClass keyFunctionClasses[kKeyClassCount];

// Binds a function to a code; any other function holding the code loses
// it. True when another function lost its key.
bool BindKey(KeyFunction function, uint16_t code);

// A second key some functions answer to while no function of the active
// map holds it (the main keyboard's keys for the keypad's transposition
// keys, Ctrl+'O' for "Load" and Ctrl+'S' for "Save"); 0 for none.
uint16_t AlternateKeyCode(KeyFunction function);
// Whether any function of the active map has the code.
bool KeyCodeBound(uint16_t code);

// True when `code` is the active map's key for the function, or its free
// alternate key (code 0 never matches).
inline bool KeyMatches(KeyFunction function, uint16_t code) {
    if (code == 0) return false;
    if (activeKeyMap.codes[function] == code) return true;
    uint16_t alternate = AlternateKeyCode(function);
    return alternate == code && !KeyCodeBound(code);
}

// The undo keys of the windows that edit the song: the map's Undo
// (Shift+Backspace) and Ctrl+Z take back the window's last edit, Ctrl+Y
// and Shift+Ctrl+Backspace make it again.
enum class UndoKey { None, Undo, Redo };
UndoKey UndoKeyOf(uint16_t code);

// Codes of keys that have no character of their own.
constexpr uint16_t kCtrlOCode = 0x00F;
constexpr uint16_t kCtrlSCode = 0x013;
// Alt+Enter, of the main keyboard and of the keypad: full screen.
constexpr uint16_t kAltEnterCode = 0x11C;
constexpr uint16_t kAltPadEnterCode = 0x1A6;
constexpr uint16_t kCtrlMinusCode = 0x01F;   // Ctrl+'-' of the main keyboard
constexpr uint16_t kCtrlEqualsCode = 0x10D;  // Ctrl+'=' of the main keyboard
