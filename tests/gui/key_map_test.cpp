// The key map: the function classes, key names, binding, and the user's
// map file read back whatever it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gui/key_map.h"
#include "platform/scan_codes.h"
#include "song/formats/byte_io.h"

namespace {

// The active key map is global and BindKey changes it, so the map is reset before and after each
// test to keep bindings from leaking between tests.
class KeyMapTest : public ::testing::Test {
protected:
    void SetUp() override { ResetKeyMap(); }
    void TearDown() override { ResetKeyMap(); }
};

// Builds a map file by hand: the magic, a version, an entry count, then function/code pairs.
// countAdjust makes the count disagree with the entries that follow, and version allows an
// unsupported version.
std::vector<uint8_t> FileOf(std::initializer_list<std::pair<uint16_t, uint16_t>> entries, uint16_t version = 1,
                            int countAdjust = 0) {
    ByteWriter out;
    out.Bytes("VXKM", 4);
    out.U16(version);
    out.U16(static_cast<uint16_t>(entries.size() + countAdjust));
    for (auto [function, code] : entries) {
        out.U16(function);
        out.U16(code);
    }
    return out.Data();
}

// Compares the whole code arrays byte for byte, so any difference in any function's binding
// counts.
bool SameMap(const KeyMap& a, const KeyMap& b) { return std::memcmp(a.codes, b.codes, sizeof a.codes) == 0; }

TEST_F(KeyMapTest, TheFourClassesNameEveryFunctionOnce) {
    // 23 + 9 + 16 + 13 = 61 functions, matching the set size checked below, so no function belongs
    // to two classes.
    const int expectedCounts[] = {23, 9, 16, 13};
    std::set<int> seen;
    for (int c = 0; c < kKeyClassCount; ++c) {
        EXPECT_EQ(keyFunctionClasses[c].count, expectedCounts[c]) << keyFunctionClasses[c].name;
        for (int i = 0; i < keyFunctionClasses[c].count; ++i)
            EXPECT_TRUE(seen.insert(keyFunctionClasses[c].entries[i].function).second)
                << keyFunctionClasses[c].entries[i].name;
    }
    EXPECT_EQ(seen.size(), 61u);
    // No two functions share a default key.
    std::set<uint16_t> codes(std::begin(defaultKeyMap.codes), std::end(defaultKeyMap.codes));
    EXPECT_EQ(codes.size(), 61u);
}

TEST_F(KeyMapTest, KeyNamesAsTheListShowsThem) {
    struct Case {
        uint16_t code;
        const char* name;
    };
    // Codes with no name of their own fall back to a numeric form, as in "X245" for 0x1F5 and
    // "Alt+256" for 0x100. Code 0 means no key and has an empty name.
    const Case cases[] = {
        {0x01B, "Esc"},           {0x126, "Alt+'L'"},       {0x13B, "F1"},
        {0x144, "F10"},           {0x356, "Shift+F3"},      {0x185, "F11"},
        {0x011, "Ctrl+'Q'"},      {0x02A, "'*'"},           {0x173, "Ctrl+Left"},
        {0x184, "Ctrl+Page up"},  {0x182, "Alt+'-'"},       {0x183, "Alt+'='"},
        {0x178, "Alt+'1'"},       {0x208, "Shift+Backspace"}, {0x00D, "Enter"},
        {0x20D, "Shift+Enter"},   {0x359, "Shift+F6"},      {0x163, "Ctrl+F6"},
        {0x353, "Shift+Delete"},  {0x190, "Ctrl+'+'"},      {0x195, "Ctrl+'/'"},
        {0x1F5, "X245"},          {0x003, "Ctrl+'C'"},      {0x16A, "Alt+F3"},
        {0x35E, "Shift+Ctrl+F1"}, {0x400, "Right ctrl"},    {0x000, ""},
        {0x01C, "Ctrl+'\\'"},     {0x100, "Alt+256"},       {0x009, "Tab"},
        {0x171, "Alt+F10"},       {0x172, "Ctrl+PrtSc"},
        // Every key the keyboard gives has a name of its own.
        {0x01F, "Ctrl+'-'"},      {0x10D, "Ctrl+'='"},      {0x21F, "Shift+Ctrl+'-'"},
        {0x102, "Ctrl+'1'"},      {0x103, "Ctrl+'2'"},      {0x01E, "Ctrl+'6'"},
        {0x07F, "Ctrl+Backspace"}, {0x148, "Up"},           {0x151, "Page down"},
        {0x30F, "Shift+Tab"},     {0x110, "Alt+'Q'"},       {0x127, "Alt+';'"},
        {0x135, "Alt+'/'"},       {0x17F, "Alt+'8'"},       {0x1A0, "Alt+Down"},
        {0x389, "Shift+Ctrl+F11"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyName(c.code), c.name) << std::hex << c.code;
}

// Every key word the keyboard gives, with every modifier, is a valid code
// with a name of its own, and Ctrl with each key of the digit row gives a
// key (Ctrl+'=' once gave none).
TEST_F(KeyMapTest, EveryKeyTheKeyboardGivesCanBeBoundAndIsNamed) {
    using namespace platform;
    // The Shift sets stand for the Shift state. They add 512 to the map code below.
    const uint8_t modifierSets[] = {0, ShiftLeft, ShiftCtrl, ShiftAlt, ShiftCtrl | ShiftLeft, ShiftAlt | ShiftLeft};
    for (uint8_t modifiers : modifierSets) {
        for (int extended = 0; extended < 2; ++extended) {
            // Every make code up to 0x58 is tried, both plain and with the extended prefix.
            for (uint8_t make = 1; make < 0x59; ++make) {
                uint16_t word = TranslateScanCode(make, extended != 0, modifiers);
                if (word == kNoKey) continue;
                uint8_t character = word & 0xFF;
                // A key word whose low byte is a real character maps to that character. A low byte
                // of 0 or 0xE0 marks an extended key, which maps to 256 plus the word's high byte;
                // for example, word 0x3B00 gives 0x13B, named "F1".
                uint16_t code = character && character != 0xE0 ? character : static_cast<uint16_t>(256 + (word >> 8));
                if (modifiers & ShiftLeft) code += 512;
                std::string name = KeyName(code);
                SCOPED_TRACE(testing::Message() << "make " << std::hex << int(make) << " extended " << extended
                                                << " modifiers " << int(modifiers) << ": " << name);
                EXPECT_TRUE(IsValidKeyCode(code));
                EXPECT_FALSE(name.empty());
                // A leading X, "+X", "Alt+ " or "Alt+" followed by a digit would mean the numeric
                // fallback name, which no key from the keyboard may have.
                EXPECT_NE(name.find_first_of("X"), 0u);
                EXPECT_EQ(name.find("+X"), std::string::npos);
                EXPECT_EQ(name.find("Alt+ "), std::string::npos);
                EXPECT_EQ(name.find("Alt+1"), std::string::npos);
                EXPECT_EQ(name.find("Alt+2"), std::string::npos);
            }
        }
    }
    for (uint8_t make = 0x02; make <= 0x0D; ++make)
        EXPECT_NE(TranslateScanCode(make, false, ShiftCtrl), kNoKey) << std::hex << int(make);
    // Ctrl with the '=' key gives a word whose high byte is its make code, 0x0D.
    EXPECT_EQ(TranslateScanCode(0x0D, false, ShiftCtrl) >> 8, 0x0D);
    // BindKey returns whether it took the key from another function. Here it returns false because
    // no function held Ctrl+'=', but the binding is still made, as KeyMatches shows.
    EXPECT_FALSE(BindKey(KeyQuit, kCtrlEqualsCode));
    EXPECT_TRUE(KeyMatches(KeyQuit, kCtrlEqualsCode));
}

// The transposition keys of the keypad have the main keyboard's Ctrl+'='
// and Ctrl+'-' (with Shift: an octave) beside them, unless the map gives
// those keys to a function.
TEST_F(KeyMapTest, TranspositionAnswersToTheMainKeyboardWhileItsKeysAreFree) {
    // 0x190 is the keypad key named "Ctrl+'+'" in the name list. The main keyboard keys match as
    // well, and adding 512 for Shift moves by an octave.
    EXPECT_TRUE(KeyMatches(KeyTransposeUp, 0x190));
    EXPECT_TRUE(KeyMatches(KeyTransposeUp, kCtrlEqualsCode));
    EXPECT_TRUE(KeyMatches(KeyTransposeDown, kCtrlMinusCode));
    EXPECT_TRUE(KeyMatches(KeyTransposeOctaveUp, kCtrlEqualsCode | 512));
    EXPECT_TRUE(KeyMatches(KeyTransposeOctaveDown, kCtrlMinusCode | 512));
    EXPECT_FALSE(KeyMatches(KeyTransposeDown, kCtrlEqualsCode));
    // Once Help holds Ctrl+'-', Transpose Down keeps only its keypad key 0x18E.
    BindKey(KeyHelp, kCtrlMinusCode);
    EXPECT_FALSE(KeyMatches(KeyTransposeDown, kCtrlMinusCode)) << "a bound key belongs to its function";
    EXPECT_TRUE(KeyMatches(KeyHelp, kCtrlMinusCode));
    EXPECT_TRUE(KeyMatches(KeyTransposeDown, 0x18E));
}

// Ctrl+'O' and Ctrl+'S', the keys users of other programs try first, load
// and save besides Alt+'L' and Alt+'S', while no function holds them.
TEST_F(KeyMapTest, CtrlOLoadsAndCtrlSSavesWhileTheyAreFree) {
    // 0x126 and 0x11F are the map's own load and save keys. The Ctrl keys match only while no
    // function is bound to them.
    EXPECT_TRUE(KeyMatches(KeyLoad, 0x126));
    EXPECT_TRUE(KeyMatches(KeyLoad, kCtrlOCode));
    EXPECT_TRUE(KeyMatches(KeySave, 0x11F));
    EXPECT_TRUE(KeyMatches(KeySave, kCtrlSCode));
    EXPECT_FALSE(KeyMatches(KeySave, kCtrlOCode));
    BindKey(KeyQuit, kCtrlSCode);
    EXPECT_FALSE(KeyMatches(KeySave, kCtrlSCode)) << "a bound key belongs to its function";
    EXPECT_TRUE(KeyMatches(KeyQuit, kCtrlSCode));
}

TEST_F(KeyMapTest, BindingAKeyTakesItFromTheFunctionThatHadIt) {
    // Binding takes F5 from Play, so BindKey returns true and Play is left with 0.
    EXPECT_TRUE(BindKey(KeyStop, defaultKeyMap.codes[KeyPlay]));  // F5
    EXPECT_EQ(activeKeyMap.codes[KeyStop], 0x13F);
    EXPECT_EQ(activeKeyMap.codes[KeyPlay], 0);
    EXPECT_EQ(KeyName(activeKeyMap.codes[KeyPlay]), "");
    EXPECT_FALSE(KeyMatches(KeyPlay, 0)) << "no key never matches";
    // 0x37F is held by no function, so nothing is taken and the result is false.
    EXPECT_FALSE(BindKey(KeyPlay, 0x300 + 0x3F)) << "a free key takes nothing";
}

TEST_F(KeyMapTest, TheFileRoundTrip) {
    BindKey(KeyQuit, 0x400);
    BindKey(KeyHelp, 0x13F);
    const KeyMap changed = activeKeyMap;
    // The round trip must keep both new bindings, including the 0x400 code for Right ctrl.
    const std::vector<uint8_t> bytes = EncodeKeyMap(changed);
    EXPECT_TRUE(SameMap(DecodeKeyMap(bytes.data(), bytes.size()), changed));
}

TEST_F(KeyMapTest, DamagedFilesGiveTheDefaultMap) {
    const std::vector<uint8_t> good = EncodeKeyMap(activeKeyMap);
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] = 'X';
    // An empty file, a wrong magic, an unknown version and a count larger than the entries each
    // make the whole file rejected, never partly applied.
    const std::vector<uint8_t> cases[] = {
        {},
        wrongMagic,
        FileOf({{KeyQuit, 0x400}}, 2),
        FileOf({{KeyQuit, 0x400}}, 1, 1),  // one entry more than there is
    };
    for (const auto& bytes : cases) EXPECT_TRUE(SameMap(DecodeKeyMap(bytes.data(), bytes.size()), defaultKeyMap));
}

TEST_F(KeyMapTest, AFileCutAtAnyOffsetGivesAMapWithoutDuplicates) {
    BindKey(KeyQuit, 0x400);
    const std::vector<uint8_t> full = EncodeKeyMap(activeKeyMap);
    // A file cut anywhere short of its full length decodes to exactly the default map. Every
    // result may hold 0 for several functions, but no nonzero code may appear twice.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        const KeyMap map = DecodeKeyMap(full.data(), cut);
        std::set<uint16_t> codes;
        for (uint16_t code : map.codes) {
            ASSERT_TRUE(IsValidKeyCode(code)) << cut;
            if (code) {
                ASSERT_TRUE(codes.insert(code).second) << "duplicate at cut " << cut;
            }
        }
        if (cut < full.size()) {
            ASSERT_TRUE(SameMap(map, defaultKeyMap)) << cut;
        }
    }
}

TEST_F(KeyMapTest, BadEntriesAreDroppedAndDefaultsFillTheRest) {
    // The entries are applied in file order. A code already taken from the file is refused, an
    // invalid code keeps the default, an unknown function number is ignored, and a repeated
    // function keeps its first entry.
    const std::vector<uint8_t> bytes = FileOf({
        {KeyStop, 0x13F},   // F5: Play loses its default
        {KeyHelp, 0x13F},   // the same code again: dropped to no key
        {KeyQuit, 0x1100},  // not a key code: Quit keeps its default
        {61, 0x0041},       // a function this program does not have
        {KeyStop, 0x02A},   // Stop named twice: the first stands
        {KeyOrder, 0x300},  // Shift with no key at all: invalid
    });
    const KeyMap map = DecodeKeyMap(bytes.data(), bytes.size());
    EXPECT_EQ(map.codes[KeyStop], 0x13F);
    EXPECT_EQ(map.codes[KeyHelp], 0);
    EXPECT_EQ(map.codes[KeyPlay], 0) << "its default went to Stop";
    EXPECT_EQ(map.codes[KeyQuit], defaultKeyMap.codes[KeyQuit]);
    EXPECT_EQ(map.codes[KeyOrder], defaultKeyMap.codes[KeyOrder]);
    // Octave Up keeps its default '*' because the entry that tried to give '*' to Stop was
    // dropped.
    EXPECT_EQ(map.codes[KeyOctaveUp], 0x02A) << "'*' was never taken";
}

TEST_F(KeyMapTest, ValidKeyCodes) {
    struct Case {
        uint16_t code;
        bool valid;
    };
    // From these cases: 256, 512 and 768 are invalid, being an extended or Shift flag with no key,
    // 1024 (Right ctrl) is the only valid code above 1023, and 1025 and above are invalid.
    const Case cases[] = {{0, true},      {1, true},      {255, true},  {256, false}, {257, true},
                          {511, true},    {512, false},   {513, true},  {768, false}, {1023, true},
                          {1024, true},   {1025, false},  {0x600, false}, {0xFFFF, false}};
    for (const Case& c : cases) EXPECT_EQ(IsValidKeyCode(c.code), c.valid) << c.code;
}

// The map's Undo key and Ctrl+Z take back, Ctrl+Y and Shift+Ctrl+Backspace
// make again; the map's Undo follows a new binding.
TEST_F(KeyMapTest, UndoKeysFollowTheMapAndTheFixedControlKeys) {
    // 127 is Ctrl+Backspace, and adding 512 gives the Shift version, 639. Plain 127 is kept below
    // as a case that does nothing.
    constexpr uint16_t kCtrlY = 25, kCtrlZ = 26, kShiftCtrlBackspace = 127 | 512;
    const uint16_t mapUndo = defaultKeyMap.codes[KeyUndo];
    ASSERT_NE(mapUndo, 0);
    struct Case {
        uint16_t code;
        UndoKey expected;
    };
    const Case cases[] = {{mapUndo, UndoKey::Undo},          {kCtrlZ, UndoKey::Undo},
                          {kCtrlY, UndoKey::Redo},           {kShiftCtrlBackspace, UndoKey::Redo},
                          {0, UndoKey::None},                {'z', UndoKey::None},
                          {127, UndoKey::None}};
    for (const Case& c : cases) EXPECT_EQ(UndoKeyOf(c.code), c.expected) << c.code;

    constexpr uint16_t kF12 = 0x186;
    // After rebinding, the map's old Undo key no longer undoes, while the fixed Ctrl+Z still does.
    BindKey(KeyUndo, kF12);
    EXPECT_EQ(UndoKeyOf(kF12), UndoKey::Undo);
    EXPECT_EQ(UndoKeyOf(mapUndo), UndoKey::None) << "the old key no longer undoes";
    EXPECT_EQ(UndoKeyOf(kCtrlZ), UndoKey::Undo) << "Ctrl+Z always does";
}

}  // namespace
