/*
 * Receives a MIDI keyboard's parsed events through the MIDIEventSink overrides. It turns them into
 * global note on and off, instrument selection, pitch bend in the pattern editor, and global
 * volume. Keys outside 0..kPlayableKeys-1 are dropped.
 */
#include "app/midi_input_handler.h"

#include "app/control_bar.h"
#include "editors/pattern_editor.h"
#include "gui/config_record.h"
#include "midi/note_routing.h"
#include "player/sequencer.h"
#include "song/song.h"

MIDIInputHandler midiInputHandler;

namespace {

constexpr int kVolumeController = 7;
constexpr int kMaxGlobalVolume = 64;

// Keys 120..127 are above the tracker's highest note.
bool Playable(int key) { return key >= 0 && key < kPlayableKeys; }

}  // namespace

bool MIDIInputHandler::IsChannelIgnored(int channel) {
    // Channels arrive 0-based and the setting is 1-based: a setting of 3 hears channel 2. A
    // setting of 0 hears every channel.
    return config.recordMidiChannel != 0 && channel + 1 != config.recordMidiChannel;
}

void MIDIInputHandler::NoteOff(int channel, int key, int) { ReleaseNote(channel, key); }

void MIDIInputHandler::ReleaseNote(int, int key) {
    if (Playable(key)) GlobalNoteOff(key);
}

void MIDIInputHandler::NoteOn(int, int key, int velocity) {
    // Halves rounding up, so 127 becomes 64 and 1 becomes 1.
    if (Playable(key)) GlobalNoteOn(key, (velocity + 1) / 2);
}

void MIDIInputHandler::ProgramChange(int, int program) { currentInstrument = program; }

void MIDIInputHandler::PitchBend(int, int value) {
    if (patternEditor) patternEditor->SetBend(value);
}

void MIDIInputHandler::Controller(int, int number, int value) {
    if (number != kVolumeController) return;
    // Scales 0..127 to 0..64. For example, 64 gives 4096/127, which truncates to 32.
    int volume = value * kMaxGlobalVolume / 127;
    SetGlobalVolume(volume);
    globalVolume = volume;  // the control bar's lift shows it
}
