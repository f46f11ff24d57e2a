/*
 * Keeps the default and the active key map, both indexed by function number. It turns key codes
 * into the names the key map page shows, and reads and writes the map as a small little-endian
 * file in the settings directory. BindKey and DecodeKeyMap each keep every non-zero code on at
 * most one function, and KeyMatches relies on that through the active map. LoadKeyMap resets to
 * the defaults before reading, so a missing or damaged file leaves the default map active. The
 * class tables group the functions for display only; lookup goes through the function number.
 */
#include "gui/key_map.h"

#include <cstdio>
#include <cstring>

#include "gui/settings_source.h"
#include "platform/dos_file.h"
#include "platform/safe_file.h"
#include "platform/settings_directory.h"
#include "song/formats/byte_io.h"

// One code per function, in the order of the KeyFunction numbers; the initializer holds all 61
// entries.
const KeyMap defaultKeyMap = {{
    0x011, 0x13F, 0x142, 0x01B, 0x140, 0x141, 0x13E, 0x144, 0x143, 0x02E,  // 0-9
    0x1A2, 0x1A3, 0x10E, 0x192, 0x352, 0x353, 0x193, 0x173, 0x174, 0x359,  // 10-19
    0x35A, 0x35B, 0x163, 0x164, 0x165, 0x190, 0x18E, 0x196, 0x195, 0x13C,  // 20-29
    0x13D, 0x126, 0x185, 0x02F, 0x02A, 0x11F, 0x008, 0x152, 0x153, 0x00D,  // 30-39
    0x184, 0x176, 0x147, 0x14F, 0x186, 0x03C, 0x03E, 0x356, 0x20D, 0x02D,  // 40-49
    0x02B, 0x182, 0x183, 0x178, 0x00B, 0x018, 0x13B, 0x208, 0x002, 0x005,  // 50-59
    0x00C,                                                                 // 60
}};

KeyMap activeKeyMap = defaultKeyMap;

void ResetKeyMap() { activeKeyMap = defaultKeyMap; }

namespace {

constexpr const char* kKeyMapFileName = "vexo.keys";
constexpr uint16_t kShiftBit = 512;
constexpr uint16_t kRightCtrl = 1024;
constexpr uint16_t kExtended = 256;
// Four bytes of magic, a u16 version and a u16 entry count.
constexpr size_t kKeyMapHeaderBytes = 8;

// The class tables set the order in which the key map page lists functions, which differs from the
// function numbers.
constexpr KeyFunctionEntry kGlobalClass[] = {
    {"Main menu", KeyMainMenu},
    {"Load", KeyLoad},
    {"Save", KeySave},
    {"Help", KeyHelp},
    {"Pattern editor", KeyPatternEditor},
    {"Instrument list", KeyInstrumentList},
    {"Instrument editor", KeyInstrumentEditor},
    {"Order", KeyOrder},
    {"Module vars", KeyModuleVars},
    {"Channels", KeyChannels},
    {"Scopes", KeyScopes},
    {"Configuration", KeyConfiguration},
    {"Quit", KeyQuit},
    {"Play", KeyPlay},
    {"Play pattern", KeyPlayPattern},
    {"Play from cursor", KeyPlayFromCursor},
    {"Stop", KeyStop},
    {"Octave up", KeyOctaveUp},
    {"Octave down", KeyOctaveDown},
    {"Previous instrument", KeyPreviousInstrument},
    {"Next instrument", KeyNextInstrument},
    {"Instrument -10", KeyInstrumentMinus10},
    {"Instrument +10", KeyInstrumentPlus10},
};

constexpr KeyFunctionEntry kMoveClass[] = {
    {"Previous position", KeyPreviousPosition},
    {"Next position", KeyNextPosition},
    {"First row", KeyFirstRow},
    {"Last row", KeyLastRow},
    {"First track", KeyFirstTrack},
    {"Last track", KeyLastTrack},
    {"Track -10", KeyTrackMinus10},
    {"Track +10", KeyTrackPlus10},
    {"Jump to track 1...", KeyJumpToTrack},
};

constexpr KeyFunctionEntry kEditorClass[] = {
    {"Undo", KeyUndo},
    {"Key off", KeyKeyOff},
    {"Delete field", KeyDeleteField},
    {"Insert event", KeyInsertEvent},
    {"Delete event", KeyDeleteEvent},
    {"Delete previous event", KeyDeletePreviousEvent},
    {"Insert line", KeyInsertLine},
    {"Delete line", KeyDeleteLine},
    {"Delete previous line", KeyDeletePreviousLine},
    {"Deselect All", KeyDeselectAll},
    {"Cut track", KeyCutTrack},
    {"Copy track", KeyCopyTrack},
    {"Paste track", KeyPasteTrack},
    {"Cut pattern", KeyCutPattern},
    {"Copy pattern", KeyCopyPattern},
    {"Paste pattern", KeyPastePattern},
};

constexpr KeyFunctionEntry kBlockClass[] = {
    {"Mark block begin", KeyMarkBlockBegin},
    {"Mark block end", KeyMarkBlockEnd},
    {"Mark track/pattern", KeyMarkTrackPattern},
    {"Cut block", KeyCutBlock},
    {"Copy block", KeyCopyBlock},
    {"Paste block", KeyPasteBlock},
    {"Clear block", KeyClearBlock},
    {"Transpose up", KeyTransposeUp},
    {"Transpose down", KeyTransposeDown},
    {"Transpose oct up", KeyTransposeOctaveUp},
    {"Transpose oct down", KeyTransposeOctaveDown},
    {"Interpolate left", KeyInterpolateLeft},
    {"Interpolate right", KeyInterpolateRight},
};

template <size_t N>
constexpr int CountOf(const KeyFunctionEntry (&)[N]) {
    return static_cast<int>(N);
}

// Checks only that the four classes hold 61 entries between them, not that each function appears
// once.
static_assert(CountOf(kGlobalClass) + CountOf(kMoveClass) + CountOf(kEditorClass) + CountOf(kBlockClass) ==
              kKeyFunctionCount);

struct NamedCode {
    uint16_t code;
    const char* name;
};

// Keys without a character of their own. The key right of 0 is named as a
// US keyboard shows it ('-'), since key codes follow key positions.
constexpr NamedCode kNamedCodes[] = {
    {0x400, "Right ctrl"},    {0x1A3, "Alt+Delete"},   {0x1A2, "Alt+Insert"},     {0x196, "Ctrl+'*'"},
    {0x195, "Ctrl+'/'"},      {0x193, "Ctrl+Delete"},  {0x192, "Ctrl+Insert"},    {0x191, "Ctrl+Down"},
    {0x190, "Ctrl+'+'"},      {0x18E, "Ctrl+'-'"},     {0x18D, "Ctrl+Up"},        {0x186, "F12"},
    {0x185, "F11"},           {0x184, "Ctrl+Page up"}, {0x183, "Alt+'='"},        {0x182, "Alt+'-'"},
    {0x178, "Alt+'1'"},       {0x176, "Ctrl+Page down"}, {0x174, "Ctrl+Right"},   {0x173, "Ctrl+Left"},
    {0x153, "Delete"},        {0x152, "Insert"},       {0x14F, "End"},            {0x147, "Home"},
    {0x12D, "Alt+'X'"},       {0x126, "Alt+'L'"},      {0x11F, "Alt+'S'"},        {0x10E, "Alt+Backspace"},
    {0x01B, "Esc"},           {0x00D, "Enter"},        {0x009, "Tab"},            {0x008, "Backspace"},
    {0x148, "Up"},            {0x150, "Down"},         {0x14B, "Left"},           {0x14D, "Right"},
    {0x149, "Page up"},       {0x151, "Page down"},    {0x177, "Ctrl+Home"},      {0x175, "Ctrl+End"},
    {0x172, "Ctrl+PrtSc"},    {0x18F, "Ctrl+'5'"},     {0x194, "Ctrl+Tab"},       {0x1A5, "Alt+Tab"},
    {0x1A6, "Alt+Enter"},     {0x1A4, "Alt+'/'"},      {0x197, "Alt+Home"},       {0x198, "Alt+Up"},
    {0x199, "Alt+Page up"},   {0x19B, "Alt+Left"},     {0x19D, "Alt+Right"},      {0x19F, "Alt+End"},
    {0x1A0, "Alt+Down"},      {0x1A1, "Alt+Page down"}, {0x10F, "Tab"},           {0x103, "Ctrl+'2'"},
    {0x187, "F11"},           {0x188, "F12"},          {0x189, "Ctrl+F11"},       {0x18A, "Ctrl+F12"},
    {0x18B, "Alt+F11"},       {0x18C, "Alt+F12"},      {0x01C, "Ctrl+'\\'"},     {0x01D, "Ctrl+']'"},
    {0x01E, "Ctrl+'6'"},      {0x01F, "Ctrl+'-'"},     {0x07F, "Ctrl+Backspace"}, {0x00A, "Ctrl+Enter"},
    {0x11C, "Alt+Enter"},     {0x137, "Alt+pad '*'"},  {0x14A, "Alt+pad '-'"},    {0x14E, "Alt+pad '+'"},
    {0x000, ""},
};

// The characters of the main block by scan code, for the keys that give
// their scan code alone with Ctrl or Alt.
constexpr char kDigitRow[] = "1234567890-=";      // 0x02..0x0D
constexpr char kTopRow[] = "QWERTYUIOP[]";        // 0x10..0x1B
constexpr char kMiddleRow[] = "ASDFGHJKL;'`";     // 0x1E..0x29
constexpr char kBottomRow[] = "\\ZXCVBNM,./";     // 0x2B..0x35

// "Ctrl+'1'" for the digit row's scan codes (0x102..0x10D), "Alt+'Q'" for
// the letter rows' (0x110..0x135) and "Alt+'1'" for Alt's digit row codes
// (0x178..0x183); "" for other codes.
std::string ScanKeyName(uint16_t code) {
    // Each range indexes its row string from the range's first code. 0x113 gives kTopRow[3], so
    // Alt+'R', and 0x17A gives kDigitRow[2], so Alt+'3'.
    auto quoted = [](const char* prefix, char c) { return std::string(prefix) + "'" + c + "'"; };
    if (code >= 0x102 && code <= 0x10D) return quoted("Ctrl+", kDigitRow[code - 0x102]);
    if (code >= 0x178 && code <= 0x183) return quoted("Alt+", kDigitRow[code - 0x178]);
    if (code >= 0x110 && code <= 0x11B) return quoted("Alt+", kTopRow[code - 0x110]);
    if (code >= 0x11E && code <= 0x129) return quoted("Alt+", kMiddleRow[code - 0x11E]);
    if (code >= 0x12B && code <= 0x135) return quoted("Alt+", kBottomRow[code - 0x12B]);
    return std::string();
}

struct FunctionKeyRange {
    uint16_t first;
    uint16_t last;
    const char* format;
};

// Each range covers ten codes numbered from its first: 0x13B is F1, 0x144 is F10 and 0x160 is
// Ctrl+F3.
constexpr FunctionKeyRange kFunctionKeyRanges[] = {
    {0x13B, 0x144, "F%i"},
    {0x154, 0x15D, "F%i"},  // the shifted keys' scan codes: with the Shift bit, Shift+F1..
    {0x15E, 0x167, "Ctrl+F%i"},
    {0x168, 0x171, "Alt+F%i"},
};

std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string BaseKeyName(uint16_t code) {
    // The named table is searched first and its first match wins, so it overrides the later rules.
    // 0x07F gives Ctrl+Backspace rather than a quoted character, and code 0 gives the empty name
    // of the table's last entry.
    for (const NamedCode& named : kNamedCodes)
        if (named.code == code) return named.name;
    // Codes 32 to 255 that are not in the table show as the quoted character.
    if (code >= 32 && code <= 255) return std::string("'") + static_cast<char>(code) + "'";
    for (const FunctionKeyRange& range : kFunctionKeyRanges)
        if (code >= range.first && code <= range.last) return Format(range.format, code - range.first + 1);
    if (std::string scan = ScanKeyName(code); !scan.empty()) return scan;
    // Codes 1 to 26 show as Ctrl and a letter, so 1 gives Ctrl+'A'.
    if (code >= 1 && code <= 26) return std::string("Ctrl+'") + static_cast<char>(code + 64) + "'";
    // Whatever remains up to 256 shows as Alt and a number. Any higher code shows as X and its
    // offset above 256, so 0x1FF gives X255.
    if (code <= kExtended) return Format("Alt+%3i", code);
    return Format("X%i", code - kExtended);
}

bool ReadKeyMapFile(const std::string& path, std::vector<uint8_t>& bytes) {
    platform::ScopedDosFile file(path.c_str());
    if (!file.IsOpen()) return false;
    // A map holds at most one entry per function number below 65536.
    constexpr int64_t kLargestFile = kKeyMapHeaderBytes + 4 * 65536;
    int64_t length = platform::DosFileLength(file.File());
    // The limit is 8 header bytes plus 4 bytes for each of 65536 entries, 262152 bytes. A negative
    // length, a larger file or a short read all count as no file.
    if (length < 0 || length > kLargestFile) return false;
    bytes.resize(static_cast<size_t>(length));
    return platform::DosRead(file.File(), bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace

const KeyFunctionClass keyFunctionClasses[kKeyClassCount] = {
    {"Global", kGlobalClass, CountOf(kGlobalClass)},
    {"Move", kMoveClass, CountOf(kMoveClass)},
    {"Editor", kEditorClass, CountOf(kEditorClass)},
    {"Block", kBlockClass, CountOf(kBlockClass)},
};

std::string KeyName(uint16_t code) {
    std::string text;
    // Only the Shift bit is taken off before naming. So 0x200 | 0x13B gives Shift+F1, and right
    // Ctrl, 1024, is found by its own name.
    if (code & kShiftBit) {
        text = "Shift+";
        code -= kShiftBit;
    }
    return text + BaseKeyName(code);
}

bool IsValidKeyCode(uint16_t code) {
    // 0 and right Ctrl alone are valid. Any other code must fit in 10 bits and, without its Shift
    // bit, be neither 0 nor 256, so 512 (Shift alone) and 768 are rejected.
    if (code == kRightCtrl || code == 0) return true;
    if (code > 1023) return false;
    uint16_t base = code & ~kShiftBit;
    return base != 0 && base != kExtended;
}

uint16_t AlternateKeyCode(KeyFunction function) {
    // The octave transpositions use the same keys as the plain ones, with the Shift bit added.
    constexpr uint16_t kShift = 512;
    switch (function) {
        case KeyTransposeUp: return kCtrlEqualsCode;
        case KeyTransposeDown: return kCtrlMinusCode;
        case KeyTransposeOctaveUp: return kCtrlEqualsCode | kShift;
        case KeyTransposeOctaveDown: return kCtrlMinusCode | kShift;
        // The keys users of other programs press first.
        case KeyLoad: return kCtrlOCode;
        case KeySave: return kCtrlSCode;
        default: return 0;
    }
}

bool KeyCodeBound(uint16_t code) {
    // A linear scan of all 61 codes; a zero code matches any unbound function, which is why
    // KeyMatches rejects 0 first.
    for (uint16_t bound : activeKeyMap.codes)
        if (bound == code) return true;
    return false;
}

bool BindKey(KeyFunction function, uint16_t code) {
    bool tookAway = false;
    for (int other = 0; other < kKeyFunctionCount; ++other) {
        // A zero code unbinds the function without touching the others, and the function's own
        // current code is not counted as taken away.
        if (other == function || code == 0 || activeKeyMap.codes[other] != code) continue;
        activeKeyMap.codes[other] = 0;
        tookAway = true;
    }
    // Afterwards no other function holds a non-zero code equal to this one.
    activeKeyMap.codes[function] = code;
    return tookAway;
}

std::vector<uint8_t> EncodeKeyMap(const KeyMap& map) {
    ByteWriter out;
    // Every function is written with its number, so 61 entries make a 252-byte file and a reader
    // can skip numbers it does not know.
    out.Bytes(kKeyMapMagic, 4);
    out.U16(kKeyMapVersion);
    out.U16(kKeyFunctionCount);
    for (int function = 0; function < kKeyFunctionCount; ++function) {
        out.U16(static_cast<uint16_t>(function));
        out.U16(map.codes[function]);
    }
    return out.Data();
}

KeyMap DecodeKeyMap(const uint8_t* data, size_t size) {
    if (!data) return defaultKeyMap;
    ByteReader in(data, size);
    char magic[4];
    in.Bytes(magic, sizeof magic);
    uint16_t version = in.U16();
    uint16_t count = in.U16();
    if (!in.Ok() || std::memcmp(magic, kKeyMapMagic, 4) != 0 || version != kKeyMapVersion) return defaultKeyMap;
    // The entry count is checked against the bytes left before the loop, so the entries below are
    // read without further checks.
    if (in.Remaining() < static_cast<uint64_t>(count) * 4) return defaultKeyMap;

    KeyMap map = {};
    bool named[kKeyFunctionCount] = {};
    // taken looks only at functions already marked named, that is, functions given a code by the
    // file. Defaults filled in by the second pass are not marked, so they are checked against file
    // entries alone.
    auto taken = [&map, &named](uint16_t code) {
        if (code == 0) return false;
        for (int function = 0; function < kKeyFunctionCount; ++function)
            if (named[function] && map.codes[function] == code) return true;
        return false;
    };
    for (int i = 0; i < count; ++i) {
        uint16_t function = in.U16();
        uint16_t code = in.U16();
        // An unknown function, a repeat of a function already named (the first entry wins) or an
        // invalid code is skipped, leaving that function to get its default below.
        if (function >= kKeyFunctionCount || named[function] || !IsValidKeyCode(code)) continue;
        named[function] = true;
        // A code an earlier entry already holds still marks the function as named, so it ends with
        // no key rather than its default. If Play gets a code and a later entry gives Stop the
        // same code, Stop has 0.
        map.codes[function] = taken(code) ? 0 : code;
    }
    for (int function = 0; function < kKeyFunctionCount; ++function) {
        if (named[function]) continue;
        uint16_t code = defaultKeyMap.codes[function];
        map.codes[function] = taken(code) ? 0 : code;
    }
    return map;
}

std::string KeyMapPath() { return platform::SettingsFilePath(kKeyMapFileName); }

bool SaveKeyMap() {
    std::string path = KeyMapPath();
    // An empty path, or a settings directory that cannot be made, gives false before anything is
    // encoded.
    if (path.empty() || !platform::MakeSettingsDirectory()) return false;
    std::vector<uint8_t> bytes = EncodeKeyMap(activeKeyMap);
    // The bytes go to the temporary path SaveFileSafely hands over. The callback reports false
    // when the file cannot be created or the write comes up short, and it closes a created file
    // either way.
    return platform::SaveFileSafely(path, [&bytes](const std::string& temporaryPath) {
        platform::DosFile file;
        if (!platform::DosCreate(file, temporaryPath.c_str())) return false;
        bool written = platform::DosWrite(file, bytes.data(), bytes.size()) == bytes.size();
        platform::DosClose(file);
        return written;
    });
}

void LoadKeyMap() {
    // The reset comes first, so each early return below leaves the default map active.
    ResetKeyMap();
    std::string path = KeyMapPath();
    std::vector<uint8_t> bytes;
    if (SettingsFilesIgnored() || path.empty() || !ReadKeyMapFile(path, bytes)) return;
    activeKeyMap = DecodeKeyMap(bytes.data(), bytes.size());
}

UndoKey UndoKeyOf(uint16_t code) {
    constexpr uint16_t kCtrlY = 25, kCtrlZ = 26, kCtrlBackspace = 127, kShift = 512;
    // The map's Undo key is checked before the redo keys, so a map that put Undo on Ctrl+Y would
    // make Ctrl+Y undo.
    if (code == 0) return UndoKey::None;
    if (KeyMatches(KeyUndo, code) || code == kCtrlZ) return UndoKey::Undo;
    // Shift+Ctrl+Backspace is 127 with the Shift bit, 639.
    if (code == kCtrlY || code == (kCtrlBackspace | kShift)) return UndoKey::Redo;
    return UndoKey::None;
}
