#include "midi/note_routing.h"

#include <cstring>

#include "platform/interrupt_lock.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sound_device.h"

uint8_t keyChannel[kRoutedKeyCount] = {};
HeldKeySet heldKeys;
int32_t currentVelocity = -1;
int32_t lastKey = -1;
uint8_t firstPress = 0;
int32_t previewChannel = 0;
Instrument* previewInstrument = nullptr;
uint8_t editorReceivesNotes = 0;
int32_t modalKeyboardOwners = 0;
PatternEditorNoteHooks patternEditorNotes;

namespace {

int DeviceVoiceActive(int voice) { return VXA.IsVoiceActive ? VXA.IsVoiceActive(voice) : 0; }

constexpr NotePreviewPlayer kSequencerPlayer = {
    &PlayNote, &PlayNoteWithVolume, &KeyOffChannel, &IsChannelEnabled,
    &DeviceVoiceActive, &GetVoiceSample, &GetVoiceInstrument,
};

// Keys whose note went to the pattern editor: their release goes there too,
// whoever takes the notes by then.
HeldKeySet keysInEditor;

Instrument* InstrumentToPreview() {
    if (previewInstrument) return previewInstrument;
    if (!currentSong || !currentSong->instruments) return nullptr;
    if (currentInstrument < 1 || currentInstrument > currentSong->instrumentCount) return nullptr;
    return &currentSong->instruments[currentInstrument - 1];
}

// From previewChannel on, the first track whose voice is idle and whose
// switch is on; where the search began when every track is busy.
int ChoosePreviewChannel(int tracks) {
    int start = previewChannel;
    // A track count reduced since the last preview leaves the remembered
    // channel beyond the tracks.
    if (start < 0 || start >= tracks) start = 0;
    int channel = start;
    for (int i = 0; i < tracks; ++i) {
        if (!notePreviewPlayer.isVoiceActive(channel) && notePreviewPlayer.isChannelEnabled(channel)) return channel;
        channel = channel + 1 == tracks ? 0 : channel + 1;
    }
    return start;
}

// What the release of the key must do for the note just started.
uint8_t ReleaseEntry(int channel, Instrument* instrument) {
    Sample* sample = notePreviewPlayer.getVoiceSample(channel);
    Instrument* sounding = notePreviewPlayer.getVoiceInstrument(channel);
    if (!sample) {
        // No sample for this key: nothing sounds, unless the instrument
        // plays through MIDI, whose note needs its note-off.
        return sounding ? static_cast<uint8_t>(channel + 1) : 255;
    }
    bool keyedOff = sample->loopType != LoopOff || instrument->volumeEnvelope.flags != 0 || instrument->midiEnabled;
    return keyedOff ? static_cast<uint8_t>(channel + 1) : 255;
}

}  // namespace

NotePreviewPlayer notePreviewPlayer = kSequencerPlayer;

void UseSequencerForPreviews() { notePreviewPlayer = kSequencerPlayer; }

void GlobalNoteOn(int key, int velocity) {
    if (key < 0 || key >= kPlayableKeys) return;
    platform::InterruptGuard interrupt;
    currentVelocity = velocity;
    heldKeys.Add(key);
    if (keyChannel[key] != 0) return;

    // One press, one note: a held key's repeats were turned away above.
    if (editorReceivesNotes && modalKeyboardOwners == 0 && patternEditorNotes.noteOn) {
        lastKey = key;
        firstPress = 1;
        keyChannel[key] = 255;
        keysInEditor.Add(key);
        patternEditorNotes.noteOn(key);
        return;
    }

    Instrument* instrument = InstrumentToPreview();
    if (!instrument || !currentSong) return;
    int tracks = currentSong->trackCount;
    if (tracks <= 0) return;
    if (tracks > kMaxTracks) tracks = kMaxTracks;

    int channel = ChoosePreviewChannel(tracks);
    if (velocity < 0) notePreviewPlayer.playNote(channel, instrument, key);
    else notePreviewPlayer.playNoteWithVolume(channel, instrument, key, static_cast<uint8_t>(velocity));
    keyChannel[key] = ReleaseEntry(channel, instrument);
    if (keyChannel[key] == 255 && !notePreviewPlayer.getVoiceSample(channel) &&
        !notePreviewPlayer.getVoiceInstrument(channel)) {
        return;  // nothing started: the next preview may use this track
    }
    previewChannel = channel + 1 == tracks ? 0 : channel + 1;
}

void GlobalNoteOff(int key) {
    if (key < 0 || key >= kPlayableKeys) return;
    platform::InterruptGuard interrupt;
    heldKeys.Remove(key);
    lastKey = -1;
    uint8_t entry = keyChannel[key];
    if (entry == 0) return;
    if (keysInEditor.Contains(key)) {
        keysInEditor.Remove(key);
        if (patternEditorNotes.noteOff) patternEditorNotes.noteOff(key);
    } else if (entry != 255) {
        notePreviewPlayer.keyOffChannel(entry - 1);
    }
    keyChannel[key] = 0;
}

void ClearKeyChannels() {
    platform::InterruptGuard interrupt;
    std::memset(keyChannel, 0, sizeof keyChannel);
    keysInEditor = HeldKeySet{};
}
