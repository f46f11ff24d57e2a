// Routing of live notes from every source (the computer's musical keyboard,
// a MIDI keyboard, the instrument editor's piano): to the pattern editor
// while it takes notes, otherwise to a preview of the current instrument on
// a free track, and back off when the key is released.
#pragma once

#include <cstdint>

struct Instrument;
struct Sample;

constexpr int kRoutedKeyCount = 121;  // keys 0..120 (notes 0..119 are played)
constexpr int kPlayableKeys = 120;

// Per key: 0 not held; 255 held with nothing to release; c + 1 held and
// sounding on channel c.
extern uint8_t keyChannel[kRoutedKeyCount];

// The keys currently held, one bit per key 0..127.
struct HeldKeySet {
    uint32_t words[4] = {};
    bool Contains(int key) const { return key >= 0 && key < 128 && ((words[key >> 5] >> (key & 31)) & 1); }
    void Add(int key) { if (key >= 0 && key < 128) words[key >> 5] |= 1u << (key & 31); }
    void Remove(int key) { if (key >= 0 && key < 128) words[key >> 5] &= ~(1u << (key & 31)); }
};
extern HeldKeySet heldKeys;

extern int32_t currentVelocity;          // 1..64 from MIDI, -1 from the computer keyboard
extern int32_t lastKey;                  // last key for the pattern editor, -1 after a release
extern uint8_t firstPress;               // set by each new key for the pattern editor
extern int32_t previewChannel;           // where the next preview looks first
extern Instrument* previewInstrument;    // plays instead of the current instrument when set
extern uint8_t editorReceivesNotes;      // notes go to the pattern editor
// Dialog boxes and menus open: while any is, it owns the keyboard, and
// notes preview (a file dialog's file, say) instead of reaching the
// pattern editor behind it. Changed holding the interrupt lock.
extern int32_t modalKeyboardOwners;

// The pattern editor's note entry points; all null while no pattern editor
// exists.
struct PatternEditorNoteHooks {
    void (*noteOn)(int note) = nullptr;
    void (*noteOff)(int note) = nullptr;
};
extern PatternEditorNoteHooks patternEditorNotes;

// What previews go through: the sequencer and the device by default; tests
// put recorders in.
struct NotePreviewPlayer {
    void (*playNote)(int channel, const Instrument* instrument, int note);
    void (*playNoteWithVolume)(int channel, const Instrument* instrument, int note, uint8_t volume);
    void (*keyOffChannel)(int channel);
    uint8_t (*isChannelEnabled)(int channel);
    int (*isVoiceActive)(int voice);
    Sample* (*getVoiceSample)(int voice);
    Instrument* (*getVoiceInstrument)(int voice);
};
extern NotePreviewPlayer notePreviewPlayer;
void UseSequencerForPreviews();

// velocity: -1 from the computer keyboard, 1..64 from MIDI. Keys outside
// 0..119 are ignored.
void GlobalNoteOn(int key, int velocity);
void GlobalNoteOff(int key);
// Forgets every held key (the keyboard hook does it when installed).
void ClearKeyChannels();
