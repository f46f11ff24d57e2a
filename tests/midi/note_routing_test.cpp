/*
 * Drives the note router's GlobalNoteOn and GlobalNoteOff through fake sequencer hooks and records
 * where each key went. SetUp installs the Fake functions into notePreviewPlayer. Those hooks are
 * plain function pointers, so they reach the fixture's FakePlayer through the global player
 * pointer, which is set only between SetUp and TearDown. Each test presses and releases keys, then
 * checks the recorded calls, the chosen track, keyChannel, heldKeys and the editor callbacks.
 * TearDown removes every held key and puts the sequencer hooks back, so the next test starts with
 * nothing held.
 */
#include "midi/note_routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/song.h"

namespace {

// A stand-in for the sequencer: remembers what it was asked and lets tests
// say which voices are busy and what a preview leaves on its voice.
struct FakePlayer {
    // Per-track flags the router reads through FakeActive and FakeEnabled; every track starts
    // idle, and the constructor sets every entry of enabled to true.
    bool active[kMaxTracks] = {};
    bool enabled[kMaxTracks];
    Sample* voiceSample[kMaxTracks] = {};
    Instrument* voiceInstrument[kMaxTracks] = {};
    // What Start copies onto the chosen voice; null makes the press look like a key that maps to
    // no sample.
    Sample* sampleToPlay = nullptr;  // what the instrument maps the key to
    std::vector<std::string> calls;
    FakePlayer() {
        for (bool& e : enabled) e = true;
    }
};
// Set by SetUp to the fixture's FakePlayer and reset to null in TearDown; the Fake hooks
// dereference it unchecked, so they may only run inside a NoteRouting test.
FakePlayer* player = nullptr;

// Leaves on the voice what a started note would: the voice gets sampleToPlay, and it gets an
// instrument only when there was a sample. A key that maps to nothing therefore leaves both null,
// which KeyWithoutASampleIsSkipped relies on.
void Start(int channel, const Instrument* instrument) {
    player->voiceSample[channel] = player->sampleToPlay;
    // The player keeps the record; it never writes it.
    player->voiceInstrument[channel] = player->sampleToPlay ? const_cast<Instrument*>(instrument) : nullptr;
}
void FakePlayNote(int channel, const Instrument* instrument, int note) {
    player->calls.push_back("play " + std::to_string(channel) + " note " + std::to_string(note));
    Start(channel, instrument);
}
// Records the volume, so the calls tell a press with a velocity (this hook) from one given -1
// (FakePlayNote).
void FakePlayNoteWithVolume(int channel, const Instrument* instrument, int note, uint8_t volume) {
    player->calls.push_back("play " + std::to_string(channel) + " note " + std::to_string(note) + " volume " +
                            std::to_string(volume));
    Start(channel, instrument);
}
void FakeKeyOff(int channel) { player->calls.push_back("keyoff " + std::to_string(channel)); }
uint8_t FakeEnabled(int channel) { return player->enabled[channel]; }
int FakeActive(int voice) { return player->active[voice]; }
Sample* FakeSample(int voice) { return player->voiceSample[voice]; }
Instrument* FakeInstrument(int voice) { return player->voiceInstrument[voice]; }

std::vector<std::string> editorCalls;
void EditorOn(int note) { editorCalls.push_back("editor on " + std::to_string(note)); }
void EditorOff(int note) { editorCalls.push_back("editor off " + std::to_string(note)); }

class NoteRouting : public ::testing::Test {
protected:
    void SetUp() override {
        player = &fake;
        // TearDown's UseSequencerForPreviews replaces these hooks with the real ones again.
        notePreviewPlayer = {&FakePlayNote, &FakePlayNoteWithVolume, &FakeKeyOff, &FakeEnabled,
                             &FakeActive,   &FakeSample,   &FakeInstrument};
        // Two instruments; with currentInstrument 1 the router uses instruments[0], as the
        // one-shot test shows, so instrument numbers count from 1.
        song.instruments = new Instrument[2];
        for (int i = 0; i < 2; ++i) InitInstrument(song.instruments[i]);
        song.instrumentCount = 2;
        song.trackCount = 4;
        currentSong = &song;
        currentInstrument = 1;
        // previewChannel is where the search for a free track starts; each test begins at track 0
        // with no editor and no open dialog or menu.
        previewChannel = 0;
        previewInstrument = nullptr;
        editorReceivesNotes = 0;
        modalKeyboardOwners = 0;
        patternEditorNotes = {};
        ClearKeyChannels();
        editorCalls.clear();
        looping.loopType = LoopForward;
        oneShot.loopType = LoopOff;
        fake.sampleToPlay = &looping;
    }
    void TearDown() override {
        for (int key = 0; key < kPlayableKeys; ++key) heldKeys.Remove(key);
        ClearKeyChannels();
        currentSong = nullptr;
        currentInstrument = 0;
        patternEditorNotes = {};
        editorReceivesNotes = 0;
        UseSequencerForPreviews();
        player = nullptr;
    }
    FakePlayer fake;
    Song song;
    Sample looping;
    Sample oneShot;
};

TEST_F(NoteRouting, PreviewTakesTheNextFreeTrackAndReleaseKeysItOff) {
    fake.active[0] = true;
    fake.enabled[1] = false;
    GlobalNoteOn(48, -1);
    // keyChannel holds the track plus one, so 0 means no key is sounding. Track 0 is active and
    // track 1 disabled, so the search lands on track 2, and the next search starts after it.
    EXPECT_EQ(keyChannel[48], 3);  // channel 2 + 1
    EXPECT_EQ(previewChannel, 3);
    EXPECT_TRUE(heldKeys.Contains(48));
    GlobalNoteOff(48);
    std::vector<std::string> expected = {"play 2 note 48", "keyoff 2"};
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(keyChannel[48], 0);
    EXPECT_FALSE(heldKeys.Contains(48));
    EXPECT_EQ(lastKey, -1);
}

// With 4 tracks, starting at 3 plays on track 3 and moves previewChannel round to 0. A velocity of
// 40 rather than -1 selects the volume hook and becomes currentVelocity.
TEST_F(NoteRouting, PreviewChannelWrapsAfterTheLastTrack) {
    previewChannel = 3;
    GlobalNoteOn(50, 40);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"play 3 note 50 volume 40"});
    EXPECT_EQ(previewChannel, 0);
    EXPECT_EQ(currentVelocity, 40);
}

// When the search goes all the way round without a free track, the note still plays, on the track
// previewChannel pointed at.
TEST_F(NoteRouting, EveryTrackBusyPlaysOnThePreviewChannelItself) {
    for (bool& a : fake.active) a = true;
    previewChannel = 2;
    GlobalNoteOn(60, -1);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"play 2 note 60"});
}

// A previewChannel of 9 is past trackCount 4, so the search restarts at 0 and leaves the next
// search at 1.
TEST_F(NoteRouting, PreviewChannelBeyondAReducedTrackCountStartsAgainAtZero) {
    previewChannel = 9;  // left there before the song went down to 4 tracks
    GlobalNoteOn(60, -1);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"play 0 note 60"});
    EXPECT_EQ(previewChannel, 1);
}

TEST_F(NoteRouting, SecondNoteOnOfAHeldKeyIsIgnored) {
    GlobalNoteOn(60, -1);
    GlobalNoteOn(60, -1);
    EXPECT_EQ(fake.calls.size(), 1u);
}

// Each case presses and releases key 30 on a non-looping sample. Only a volume envelope that is
// on, or MIDI enabled on the instrument, makes the release send a key-off, so the call count is 2
// there and 1 otherwise.
TEST_F(NoteRouting, OneShotPlaysToItsEndUnlessTheEnvelopeOrMidiNeedsTheRelease) {
    struct Case {
        uint16_t envelopeFlags;
        uint8_t midi;
        bool keyedOff;
    } cases[] = {{0, 0, false}, {EnvelopeOn, 0, true}, {0, 1, true}};
    fake.sampleToPlay = &oneShot;
    for (const Case& c : cases) {
        fake.calls.clear();
        song.instruments[0].volumeEnvelope.flags = c.envelopeFlags;
        song.instruments[0].midiEnabled = c.midi;
        GlobalNoteOn(30, -1);
        GlobalNoteOff(30);
        EXPECT_EQ(fake.calls.size(), c.keyedOff ? 2u : 1u) << c.envelopeFlags << " " << int(c.midi);
    }
}

TEST_F(NoteRouting, KeyWithoutASampleIsSkipped) {
    fake.sampleToPlay = nullptr;  // the key maps to no sample: the voice is left empty
    GlobalNoteOn(70, -1);
    // 255 marks a key that sounds on no track. previewChannel stays 0 because the voice got no
    // sample, and the release sends no key-off.
    EXPECT_EQ(keyChannel[70], 255);
    EXPECT_EQ(previewChannel, 0);  // the track is still free for the next preview
    GlobalNoteOff(70);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"play 0 note 70"});
}

// -1 and every key from 120 up lie outside the playable range: nothing plays, nothing is held, and
// keyChannel is left at 0.
TEST_F(NoteRouting, KeysOutsideTheNoteRangeAreIgnored) {
    for (int key : {-1, 120, 127, 200}) {
        GlobalNoteOn(key, 64);
        GlobalNoteOff(key);
    }
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_FALSE(heldKeys.Contains(120));
    EXPECT_EQ(keyChannel[120], 0);
}

// Instrument 0 and instrument 3 (only 2 exist) are both unusable. Once previewInstrument is set,
// it plays even though currentInstrument is still 3.
TEST_F(NoteRouting, NoUsableInstrumentIsIgnored) {
    for (int number : {0, 3}) {
        currentInstrument = number;
        GlobalNoteOn(40, -1);
        GlobalNoteOff(40);
    }
    EXPECT_TRUE(fake.calls.empty());
    Instrument library;
    InitInstrument(library);
    previewInstrument = &library;
    GlobalNoteOn(40, -1);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"play 0 note 40"});
    GlobalNoteOff(40);
    previewInstrument = nullptr;
    ReleaseInstrument(library);
}

TEST_F(NoteRouting, EditorTakesNotesWhileItReceivesThem) {
    patternEditorNotes = {&EditorOn, &EditorOff};
    editorReceivesNotes = 1;
    GlobalNoteOn(36, -1);
    EXPECT_EQ(lastKey, 36);
    EXPECT_EQ(firstPress, 1);
    // A key taken by the editor is also marked 255 in keyChannel. Without patternEditorNotes, the
    // same editorReceivesNotes setting falls back to a preview.
    EXPECT_EQ(keyChannel[36], 255);
    GlobalNoteOff(36);
    std::vector<std::string> expected = {"editor on 36", "editor off 36"};
    EXPECT_EQ(editorCalls, expected);
    EXPECT_TRUE(fake.calls.empty());
    editorReceivesNotes = 1;
    patternEditorNotes = {};  // no pattern editor: previews instead
    GlobalNoteOn(36, -1);
    EXPECT_EQ(fake.calls.size(), 1u);
    GlobalNoteOff(36);
}

// A dialog box or a menu owns the keyboard while it is open: a key pressed
// then previews, and the editor behind it gets nothing, not even the key's
// repeats; a key it already had keeps its release.
TEST_F(NoteRouting, AnOpenDialogOrMenuKeepsNotesFromTheEditor) {
    patternEditorNotes = {&EditorOn, &EditorOff};
    editorReceivesNotes = 1;
    GlobalNoteOn(40, -1);  // held from before the dialog opened
    ++modalKeyboardOwners;
    GlobalNoteOn(43, -1);
    // Key 43 is already held, so its eight repeats are ignored, and only one preview and one
    // key-off appear.
    for (int repeat = 0; repeat < 8; ++repeat) GlobalNoteOn(43, -1);
    GlobalNoteOff(43);
    GlobalNoteOff(40);
    --modalKeyboardOwners;
    EXPECT_EQ(editorCalls, (std::vector<std::string>{"editor on 40", "editor off 40"}));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"play 0 note 43", "keyoff 0"}));
    GlobalNoteOn(45, -1);  // closed again: the editor takes notes
    GlobalNoteOff(45);
    EXPECT_EQ(editorCalls.back(), "editor off 45");
}

// keyChannel remembers where each press went, so changing editorReceivesNotes between press and
// release does not move the release.
TEST_F(NoteRouting, ReleaseGoesWhereThePressWentWhateverTakesNotesNow) {
    patternEditorNotes = {&EditorOn, &EditorOff};
    editorReceivesNotes = 1;
    GlobalNoteOn(40, -1);      // to the editor
    editorReceivesNotes = 0;   // another window takes the notes
    GlobalNoteOn(41, -1);      // a preview
    editorReceivesNotes = 1;   // the editor is back
    GlobalNoteOff(40);
    GlobalNoteOff(41);
    EXPECT_EQ(editorCalls, (std::vector<std::string>{"editor on 40", "editor off 40"}));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"play 0 note 41", "keyoff 0"}));
}

}  // namespace
