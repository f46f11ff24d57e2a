/*
 * These tests feed raw scan codes through RaiseKeyboardInterrupt, or SDL scancodes through
 * RaiseKeyEvent, into the installed keyboard hook. They check which keys become note-on and
 * note-off calls and which become key words in the BIOS buffer, read back with KeyAvailable and
 * GetKey. SetUp resets the BIOS, installs the hook, switches the musical keyboard on at octave 4
 * and routes the pattern editor's notes to the recorders. TearDown undoes each of these, so no
 * global state carries into the next test.
 */
#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include <string>
#include <vector>

#include "gui/keyboard.h"
#include "midi/note_routing.h"
#include "platform/bios_keyboard.h"
#include "platform/scan_codes.h"

using namespace gui;

namespace {

// The note handlers write into this list so that tests can compare the order of note-on and
// note-off calls.
std::vector<std::string> notes;
void NoteOn(int note) { notes.push_back("on " + std::to_string(note)); }
void NoteOff(int note) { notes.push_back("off " + std::to_string(note)); }

// The keyboard hook installed, with the pattern editor taking the notes so
// that the note handlers' calls can be watched.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        notes.clear();
        platform::BiosResetKeyboard();
        InstallKeyboardHook();
        SetMusicalKeyboard(true);
        editingOctave = 4;
        editorReceivesNotes = 1;
        patternEditorNotes.noteOn = &NoteOn;
        patternEditorNotes.noteOff = &NoteOff;
    }
    void TearDown() override {
        RemoveKeyboardHook();
        patternEditorNotes = {};
        editorReceivesNotes = 0;
        ClearKeyChannels();
        platform::BiosResetKeyboard();
    }
    // A release is the same make code with bit 0x80 set, the PC break code.
    static void Press(uint8_t code) { platform::RaiseKeyboardInterrupt(code); }
    static void Release(uint8_t code) { platform::RaiseKeyboardInterrupt(code | 0x80); }
    static void Key(int sdlScancode, bool released) { platform::RaiseKeyEvent(platform::SetOneCode(sdlScancode), released); }
    static void Tap(int sdlScancode) {
        Key(sdlScancode, false);
        Key(sdlScancode, true);
    }
    // Reads the buffer until it is empty, so each call also leaves no keys for later checks.
    static std::vector<uint32_t> Keys() {
        std::vector<uint32_t> keys;
        while (KeyAvailable()) keys.push_back(GetKey());
        return keys;
    }
};

TEST_F(Keyboard, LetterRowsPlayNotesFromTheEditingOctave) {
    struct Case {
        int octave;
        uint8_t code;
        int note;
    } cases[] = {
        {4, 44, 36},  // Z
        {4, 31, 37},  // S
        {4, 16, 48},  // Q
        {4, 13, 66},  // =
        {4, 41, 46},  // key left of 1
        {1, 53, 16},  // /
        {9, 27, 127 - 0},  // ] at octave 9 is beyond note 119: not a note
    };
    for (const Case& c : cases) {
        notes.clear();
        editingOctave = c.octave;
        Press(c.code);
        Release(c.code);
        std::vector<std::string> expected;
        // A playable key gives an on and an off for the same note and puts no character in the
        // buffer.
        if (c.note < kPlayableKeys) expected = {"on " + std::to_string(c.note), "off " + std::to_string(c.note)};
        EXPECT_EQ(notes, expected) << "code " << int(c.code);
        std::vector<uint32_t> characters = Keys();
        if (c.note < kPlayableKeys) EXPECT_TRUE(characters.empty()) << "code " << int(c.code);
        else EXPECT_EQ(characters, std::vector<uint32_t>{']'});
    }
}

TEST_F(Keyboard, SwallowedKeysGiveNeitherNoteNorCharacter) {
    // These number-row keys lie among the note keys but play nothing, and they also give no
    // character.
    for (uint8_t code : {2, 5, 9}) {  // 1, 4, 8
        Press(code);
        Release(code);
    }
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(Keys().empty());
}

TEST_F(Keyboard, ShiftGivesACharacterAndNoNote) {
    // With Shift held, the note letters Z and Q give capital letters instead of notes. Once Shift
    // is released, Z plays 36 again.
    Tap(SDL_SCANCODE_A);  // not a note key: a character
    Key(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ(KeyboardModifiers(), ModifierShift);
    Tap(SDL_SCANCODE_Z);
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_RSHIFT, false);
    Tap(SDL_SCANCODE_Q);
    Key(SDL_SCANCODE_RSHIFT, true);
    EXPECT_EQ(KeyboardModifiers(), 0);
    Tap(SDL_SCANCODE_Z);
    std::vector<uint32_t> expected = {'a', 'Z', 'Q'};
    EXPECT_EQ(Keys(), expected);
    EXPECT_EQ(notes, (std::vector<std::string>{"on 36", "off 36"}));
}

// Ctrl+S reaches the program (it saves); Ctrl+C and Ctrl+Break never do.
TEST_F(Keyboard, CtrlCAndCtrlBreakNeverReachTheBios) {
    Key(SDL_SCANCODE_LCTRL, false);
    Tap(SDL_SCANCODE_C);
    Tap(SDL_SCANCODE_S);
    Tap(SDL_SCANCODE_Q);
    Key(SDL_SCANCODE_LCTRL, true);
    Press(0xE0);
    Press(70);  // Ctrl+Break
    // Ctrl with a letter gives the letter's control code, 19 for S and 17 for Q. Ctrl+C and the
    // 0xE0-prefixed Ctrl+Break leave nothing in the buffer.
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{19, 17}));  // Ctrl+S and Ctrl+Q
}

TEST_F(Keyboard, RightCtrlPostsItsOwnKey) {
    Key(SDL_SCANCODE_RCTRL, false);
    EXPECT_EQ(KeyboardModifiers(), ModifierCtrl);
    Key(SDL_SCANCODE_RCTRL, true);
    EXPECT_EQ(KeyboardModifiers(), 0);
    ASSERT_TRUE(KeyAvailable());
    uint32_t key = GetKey();
    // Releasing Right Ctrl posts kRightCtrlPosted in the upper 16 bits. KeyMapCode turns that into
    // 1024, the map's "Right ctrl".
    EXPECT_EQ(key, kRightCtrlPosted << 16);
    EXPECT_EQ(KeyMapCode(key), 1024);
}

TEST_F(Keyboard, HeldKeyReleasesTheNoteItStarted) {
    Press(44);          // Z at octave 4: note 36
    editingOctave = 6;  // changed while held
    Release(44);
    Press(44);               // note 60
    SetMusicalKeyboard(false);  // switched off while held (a text field took the focus)
    Release(44);
    Press(45);  // X with the switch off: a character
    Release(45);
    // Each release ends the note its press started, even after the octave changed or the musical
    // keyboard was switched off. X pressed with the switch off gives only 'x'.
    std::vector<std::string> expected = {"on 36", "off 36", "on 60", "off 60"};
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(Keys(), std::vector<uint32_t>{'x'});
}

TEST_F(Keyboard, KeyRepeatDoesNotRestartTheNote) {
    Press(44);
    Press(44);
    Press(44);
    Release(44);
    // Make codes repeated without a break are auto-repeat and start no second note.
    EXPECT_EQ(notes, (std::vector<std::string>{"on 36", "off 36"}));
}

TEST_F(Keyboard, BiosKeyCodes) {
    struct Case {
        std::vector<int> held;
        int key;
        uint32_t code;
        uint16_t keyMapCode;
    } cases[] = {
        {{}, SDL_SCANCODE_ESCAPE, 27, 0x01B},
        {{}, SDL_SCANCODE_RETURN, 13, 0x00D},
        {{}, SDL_SCANCODE_KP_ENTER, 13, 0x00D},
        {{SDL_SCANCODE_LALT}, SDL_SCANCODE_TAB, ExtendedKey(165), 0x1A5},
        {{SDL_SCANCODE_LALT}, SDL_SCANCODE_F3, ExtendedKey(106), 0x16A},
        {{SDL_SCANCODE_LALT}, SDL_SCANCODE_L, ExtendedKey(0x26), 0x126},
        {{SDL_SCANCODE_LALT}, SDL_SCANCODE_1, ExtendedKey(0x78), 0x178},
        {{SDL_SCANCODE_LALT}, SDL_SCANCODE_INSERT, ExtendedKey(0xA2), 0x1A2},
        {{SDL_SCANCODE_LALT}, SDL_SCANCODE_BACKSPACE, ExtendedKey(0x0E), 0x10E},
        {{}, SDL_SCANCODE_F1, ExtendedKey(0x3B), 0x13B},
        {{}, SDL_SCANCODE_F12, ExtendedKey(0x86), 0x186},
        {{SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_F3, ExtendedKey(0x56), 0x356},
        {{SDL_SCANCODE_LCTRL}, SDL_SCANCODE_F6, ExtendedKey(0x63), 0x163},
        {{SDL_SCANCODE_LCTRL}, SDL_SCANCODE_LEFT, ExtendedKey(0x73), 0x173},
        {{SDL_SCANCODE_LCTRL}, SDL_SCANCODE_PAGEUP, ExtendedKey(0x84), 0x184},
        {{SDL_SCANCODE_LCTRL}, SDL_SCANCODE_KP_MINUS, ExtendedKey(0x8E), 0x18E},
        {{SDL_SCANCODE_LCTRL}, SDL_SCANCODE_KP_DIVIDE, ExtendedKey(0x95), 0x195},
        {{SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_DELETE, ExtendedKey(0x53), 0x353},
        {{SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_BACKSPACE, 8, 0x208},
        {{}, SDL_SCANCODE_HOME, ExtendedKey(0x47), 0x147},
        {{}, SDL_SCANCODE_KP_MULTIPLY, '*', 0x02A},
        {{SDL_SCANCODE_LCTRL}, SDL_SCANCODE_B, 2, 0x002},
    };
    // With the musical keyboard off, letters give characters and cannot turn into notes. Extended
    // words map to 0x100 plus their high byte, while Shift adds 0x200.
    SetMusicalKeyboard(false);
    for (const Case& c : cases) {
        for (int held : c.held) Key(held, false);
        Key(c.key, false);
        ASSERT_TRUE(KeyAvailable()) << SDL_GetScancodeName(static_cast<SDL_Scancode>(c.key));
        uint32_t code = GetKey();
        EXPECT_EQ(code, c.code) << SDL_GetScancodeName(static_cast<SDL_Scancode>(c.key));
        EXPECT_EQ(KeyMapCode(code), c.keyMapCode) << SDL_GetScancodeName(static_cast<SDL_Scancode>(c.key));
        Key(c.key, true);
        for (int held : c.held) Key(held, true);
        // After each release the buffer must be empty, so each press posts exactly one key.
        EXPECT_FALSE(KeyAvailable());
    }
}

TEST_F(Keyboard, BiosBufferHoldsFifteenKeys) {
    SetMusicalKeyboard(false);
    for (int i = 0; i < 20; ++i) Tap(SDL_SCANCODE_A);
    // Per this test, the buffer holds 15 keys, and taps beyond that are not kept.
    EXPECT_EQ(Keys().size(), 15u);
}

}  // namespace
