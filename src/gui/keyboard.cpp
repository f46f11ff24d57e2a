#include "gui/keyboard.h"

#include <atomic>

#include "midi/note_routing.h"
#include "platform/bios_keyboard.h"
#include "platform/interrupt_lock.h"
#include "platform/scan_codes.h"
#include "platform/sdl_input.h"

namespace gui {

int editingOctave = 4;

namespace {

constexpr uint8_t kSwallow = 254;
constexpr uint8_t kNotNote = 255;
constexpr int kNoNote = -1;

struct HookState {
    std::atomic<uint8_t> modifiers{0};
    std::atomic<bool> musical{true};
    std::atomic<uint32_t> postedKey{0};
    bool afterPrefix = false;
    bool running = false;
    // The note each key started, so that its release stops that note even
    // when the octave or the switches changed while it was held.
    int startedNote[128];
    HookState() {
        for (int& note : startedNote) note = kNoNote;
    }
};

HookState& Hook() {
    static HookState state;
    return state;
}

bool HandleCode(HookState& h, uint8_t code) {
    if (code == platform::kExtendedPrefix) {
        h.afterPrefix = true;
        return true;
    }
    if (h.afterPrefix) {
        h.afterPrefix = false;
        if (code == 29) {
            h.postedKey.store(kRightCtrlPosted);
        } else if (code == 70) {
            return false;  // Ctrl+Break does nothing
        } else if (code != 157) {
            return true;
        }
    }

    uint8_t modifiers = h.modifiers.load();
    switch (code) {
        case 56: modifiers |= ModifierAlt; break;
        case 184: modifiers &= ~ModifierAlt; break;
        case 29: modifiers |= ModifierCtrl; break;
        case 157: modifiers &= ~ModifierCtrl; break;
        // The Shift keys' own make and break codes.
        case 0x2A: case 0x36: modifiers |= ModifierShift; break;
        case 0xAA: case 0xB6: modifiers &= ~ModifierShift; break;
        default: break;
    }
    h.modifiers.store(modifiers);
    if (code == 56 || code == 184 || code == 29 || code == 157 || code == 0x2A || code == 0x36 || code == 0xAA ||
        code == 0xB6) {
        return true;
    }

    bool released = code & 0x80;
    uint8_t make = code & 0x7F;
    if (released && h.startedNote[make] != kNoNote) {
        int note = h.startedNote[make];
        h.startedNote[make] = kNoNote;
        GlobalNoteOff(note);
        return false;
    }

    if (modifiers != 0) {
        // Ctrl+C would stop the program. Ctrl+S, which stopped the screen
        // of a text console, is a key like the others here: it saves.
        bool swallow = (modifiers & ModifierCtrl) && code == 46;
        return !swallow;
    }

    if (!h.musical.load() || make > 54) return true;
    uint8_t semitone = MusicalKeySemitone(make);
    if (semitone == kSwallow) return false;
    if (semitone == kNotNote) return true;
    int note = (editingOctave - 1) * 12 + semitone;
    if (released) {
        // A release with no note of its own (pressed before the switch
        // came on): nothing to stop.
        return false;
    }
    if (note < 0 || note >= kPlayableKeys) return true;
    if (h.startedNote[make] == kNoNote) h.startedNote[make] = note;
    GlobalNoteOn(h.startedNote[make], -1);
    return false;
}

}  // namespace

uint8_t MusicalKeySemitone(uint8_t make) {
    static const uint8_t kTable[55] = {
        //  0    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15
        255, 255, 254, 13, 15, 254, 18, 20, 22, 254, 25, 27, 255, 30, 255, 255,
        // 16..27: Q W E R T Y U I O P [ ]
        12, 14, 16, 17, 19, 21, 23, 24, 26, 28, 29, 31,
        // 28..30
        255, 255, 255,
        // 31..39: S D F G H J K L ;
        1, 3, 255, 6, 8, 10, 255, 13, 15,
        // 40, 41 (key left of 1), 42, 43
        255, 10, 255, 255,
        // 44..53: Z X C V B N M , . /
        0, 2, 4, 5, 7, 9, 11, 12, 14, 16,
        // 54
        255,
    };
    return make < 55 ? kTable[make] : kNotNote;
}

bool KeyboardHook(uint8_t code) {
    HookState& h = Hook();
    if (h.running) return true;
    h.running = true;
    bool passOn = HandleCode(h, code);
    h.running = false;
    return passOn;
}

void InstallKeyboardHook() {
    HookState& h = Hook();
    h.modifiers.store(0);
    h.postedKey.store(0);
    h.afterPrefix = false;
    for (int& note : h.startedNote) note = kNoNote;
    ClearKeyChannels();
    platform::SetKeyboardHook(&KeyboardHook);
}

void RemoveKeyboardHook() {
    if (platform::CurrentKeyboardHook() == &KeyboardHook) platform::SetKeyboardHook(nullptr);
}

uint8_t KeyboardModifiers() { return Hook().modifiers.load(); }

void SetMusicalKeyboard(bool on) { Hook().musical.store(on); }
bool MusicalKeyboard() { return Hook().musical.load(); }

bool KeyAvailable() {
    platform::PumpHostEvents();
    return Hook().postedKey.load() != 0 || platform::BiosKeyAvailable();
}

uint32_t GetKey() {
    uint32_t posted = Hook().postedKey.exchange(0);
    if (posted != 0) return posted << 16;
    while (!platform::BiosKeyAvailable()) {
        platform::WaitForHostEvents(10);
        posted = Hook().postedKey.exchange(0);
        if (posted != 0) return posted << 16;
    }
    uint16_t word = platform::BiosReadKey();
    uint8_t character = word & 0xFF;
    if (character == 0 || character == 0xE0) return word & 0xFF00;
    return character;
}

bool ShiftHeld() { return platform::BiosShiftFlags() & (platform::ShiftLeft | platform::ShiftRight); }

uint16_t KeyMapCode(uint32_t key) {
    if (key >> 16) return static_cast<uint16_t>(key >> 16);
    uint16_t code = (key & 0xFF) ? static_cast<uint16_t>(key & 0xFF) : static_cast<uint16_t>(256 + ((key >> 8) & 0xFF));
    if (ShiftHeld()) code += 512;
    return code;
}

}  // namespace gui
