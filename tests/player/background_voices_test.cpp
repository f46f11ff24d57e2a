// Notes that outlive their track's next note: new-note actions, duplicate
// checks and the past-note commands decide which notes go on on the
// device's spare voices, held, released or fading; the tick keeps them and
// frees them when they fall silent; whatever frees sample memory ends them.
#include <gtest/gtest.h>

#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/effect_command.h"
#include "recording_device.h"

namespace {

constexpr int kFirstSpare = 32;

class BackgroundVoicesTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        device.spare = {kFirstSpare, kFirstSpare + 8};
    }

    // An instrument whose notes hold on a volume envelope until released.
    int AddHeldInstrument(uint8_t newNoteAction = NewNoteCut, uint8_t checkType = DuplicateCheckOff,
                          uint8_t checkAction = DuplicateCut) {
        const int number = AddInstrument();
        Instrument& instrument = InstrumentAt(number);
        SetEnvelope(instrument.volumeEnvelope, {{0, 64}, {10, 64}}, EnvelopeOn | EnvelopeSustain, 0);
        instrument.fadeout = 1024;
        instrument.newNoteAction = newNoteAction;
        instrument.duplicateCheckType = checkType;
        instrument.duplicateCheckAction = checkAction;
        return number;
    }

    // Plays the pattern from its first row to the first tick of `row`.
    void PlayToRow(int row) {
        Play();
        Tick(1 + 6 * row);
        ASSERT_EQ(GetRow(), row);
    }

    // Spare voices whose record holds a note of the track.
    int SpareNotesOf(int track) const {
        int count = 0;
        for (int voice = kFirstSpare; voice < kVoiceRecords; ++voice)
            if (voices[voice].owner == track && voices[voice].instrument) ++count;
        return count;
    }
};

enum SecondNote { SameNote, OtherNote, OtherInstrument };

// The first note of instrument 1 (which carries the actions and checks)
// sounds when a second note starts on its track; afterwards the track's
// voice plays the second note and the first either went (cut) or goes on
// on the first spare voice, held, released or fading out.
TEST_F(BackgroundVoicesTest, NewNoteActionsAndDuplicateChecksDecideWhatGoesOn) {
    struct Case {
        const char* name;
        uint8_t action, check, duplicateAction;
        SecondNote second;
        bool goesOn, released, fading;
    };
    const Case cases[] = {
        {"cut", NewNoteCut, DuplicateCheckOff, DuplicateCut, OtherNote, false, false, false},
        {"cut, duplicate faded", NewNoteCut, DuplicateCheckNote, DuplicateNoteFade, SameNote, false, false, false},
        {"continue", NewNoteContinue, DuplicateCheckOff, DuplicateCut, SameNote, true, false, false},
        {"off", NewNoteOff, DuplicateCheckOff, DuplicateCut, OtherNote, true, true, false},
        {"fade", NewNoteFade, DuplicateCheckOff, DuplicateCut, OtherInstrument, true, false, true},
        {"note check, same note, cut", NewNoteContinue, DuplicateCheckNote, DuplicateCut, SameNote, false, false, false},
        {"note check, same note, off", NewNoteContinue, DuplicateCheckNote, DuplicateNoteOff, SameNote, true, true, false},
        {"note check, same note, fade", NewNoteOff, DuplicateCheckNote, DuplicateNoteFade, SameNote, true, true, true},
        {"note check, other note", NewNoteContinue, DuplicateCheckNote, DuplicateCut, OtherNote, true, false, false},
        {"note check, other instrument", NewNoteContinue, DuplicateCheckNote, DuplicateCut, OtherInstrument, true, false, false},
        {"sample check, other note", NewNoteContinue, DuplicateCheckSample, DuplicateCut, OtherNote, false, false, false},
        {"sample check, other instrument", NewNoteFade, DuplicateCheckSample, DuplicateNoteOff, OtherInstrument, true, false, true},
        {"instrument check, other note", NewNoteContinue, DuplicateCheckInstrument, DuplicateNoteOff, OtherNote, true, true, false},
        {"instrument check, other instrument", NewNoteContinue, DuplicateCheckInstrument, DuplicateCut, OtherInstrument, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const int first = AddHeldInstrument(c.action, c.check, c.duplicateAction);
        const int other = AddHeldInstrument();
        const PatternEvent second = c.second == SameNote    ? Note(48, first)
                                    : c.second == OtherNote ? Note(50, first)
                                                            : Note(48, other);
        AddPattern(64, {{0, 0, Note(48, first)}, {1, 0, second}});
        SetOrders({0});
        PlayToRow(1);
        EXPECT_TRUE(device.voiceActive[0]);
        EXPECT_EQ(VoiceOf(0).sample, &SampleOf(c.second == OtherInstrument ? other : first));
        EXPECT_EQ(device.voiceActive[kFirstSpare], c.goesOn);
        EXPECT_EQ(SpareNotesOf(0), c.goesOn ? 1 : 0);
        if (c.goesOn) {
            const VoiceState& moved = voices[kFirstSpare];
            EXPECT_EQ(moved.sample, &SampleOf(first));
            EXPECT_EQ(moved.note, 48);
            EXPECT_EQ(moved.released != 0, c.released);
            EXPECT_EQ(moved.fading != 0, c.fading);
        }
    }
}

// The note that goes on keeps the volume it had: the row's instrument
// number resets the volume of the track's voice for the new note only.
TEST_F(BackgroundVoicesTest, TheNoteThatGoesOnKeepsItsVolume) {
    const int instrument = AddHeldInstrument(NewNoteContinue);
    AddPattern(64, {{0, 0, NoteWith(48, instrument, CommandSetVolume, 20)}, {1, 0, Note(52, instrument)}});
    SetOrders({0});
    PlayToRow(1);
    EXPECT_EQ(voices[kFirstSpare].volume, 20);
    EXPECT_EQ(VoiceOf(0).volume, 64);
}

// The past-note commands act on the track's spare voices only, never on
// another track's or on the track's own voice.
TEST_F(BackgroundVoicesTest, PastNoteCommandsActOnTheTracksEarlierNotes) {
    struct Case {
        uint8_t parameter;
        int notesLeft;
        bool released, fading;
    } cases[] = {{NoteActionPastCut, 0, false, false},
                 {NoteActionPastOff, 2, true, false},
                 {NoteActionPastFade, 2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        TearDown();
        SetUp();
        const int instrument = AddHeldInstrument(NewNoteContinue);
        AddPattern(64, {{0, 0, Note(48, instrument)},
                        {0, 1, Note(48, instrument)},
                        {1, 0, Note(50, instrument)},
                        {1, 1, Note(50, instrument)},
                        {2, 0, Note(52, instrument)},
                        {3, 0, Command(CommandNoteAction, c.parameter)}});
        SetOrders({0});
        PlayToRow(3);
        EXPECT_EQ(SpareNotesOf(0), c.notesLeft);
        EXPECT_EQ(SpareNotesOf(1), 1) << "another track's notes are left alone";
        EXPECT_TRUE(device.voiceActive[0]);
        EXPECT_EQ(VoiceOf(0).released, 0);
        EXPECT_EQ(VoiceOf(0).fading, 0);
        for (int voice = kFirstSpare; voice < kVoiceRecords; ++voice) {
            if (voices[voice].owner != 0 || !voices[voice].instrument) continue;
            EXPECT_EQ(voices[voice].released != 0, c.released) << voice;
            EXPECT_EQ(voices[voice].fading != 0, c.fading) << voice;
        }
    }
}

// The note-action command sets what the sounding note does when the next
// one comes, whatever its instrument says.
TEST_F(BackgroundVoicesTest, TheNoteActionCommandOverridesTheInstrument) {
    struct Case {
        uint8_t instrumentAction;
        uint8_t parameter;
        bool goesOn, released, fading;
    } cases[] = {{NewNoteCut, NoteActionSetContinue, true, false, false},
                 {NewNoteCut, NoteActionSetOff, true, true, false},
                 {NewNoteCut, NoteActionSetFade, true, false, true},
                 {NewNoteContinue, NoteActionSetCut, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        TearDown();
        SetUp();
        const int instrument = AddHeldInstrument(c.instrumentAction);
        AddPattern(64, {{0, 0, NoteWith(48, instrument, CommandNoteAction, c.parameter)}, {1, 0, Note(50, instrument)}});
        SetOrders({0});
        PlayToRow(1);
        EXPECT_EQ(SpareNotesOf(0), c.goesOn ? 1 : 0);
        if (c.goesOn) {
            EXPECT_EQ(voices[kFirstSpare].released != 0, c.released);
            EXPECT_EQ(voices[kFirstSpare].fading != 0, c.fading);
        }
    }
}

// 7..C switch the sounding note's envelopes off and back on where they
// were.
TEST_F(BackgroundVoicesTest, TheNoteActionCommandSwitchesEnvelopes) {
    const int instrument = AddHeldInstrument();
    Instrument& held = InstrumentAt(instrument);
    SetEnvelope(held.panningEnvelope, {{0, 0}, {100, 0}});
    SetEnvelope(held.pitchEnvelope, {{0, 0}, {100, 32}});
    AddPattern(64, {{0, 0, Note(48, instrument)},
                    {1, 0, Command(CommandNoteAction, NoteActionVolumeEnvelopeOff)},
                    {2, 0, Command(CommandNoteAction, NoteActionPanningEnvelopeOff)},
                    {3, 0, Command(CommandNoteAction, NoteActionPitchEnvelopeOff)},
                    {4, 0, Command(CommandNoteAction, NoteActionVolumeEnvelopeOn)},
                    {5, 0, Command(CommandNoteAction, NoteActionPanningEnvelopeOn)},
                    {6, 0, Command(CommandNoteAction, NoteActionPitchEnvelopeOn)}});
    SetOrders({0});
    Play();
    Tick(1);
    const VoiceState& voice = VoiceOf(0);
    auto active = [](uint16_t flags) { return (flags & VoiceEnvelopeActive) != 0; };
    EXPECT_TRUE(active(voice.volumeEnvelopeFlags) && active(voice.panEnvelopeFlags) && active(voice.pitchEnvelopeFlags));
    Tick(6);
    EXPECT_FALSE(active(voice.volumeEnvelopeFlags));
    Tick(6);
    EXPECT_FALSE(active(voice.panEnvelopeFlags));
    Tick(6);
    EXPECT_FALSE(active(voice.pitchEnvelopeFlags));
    const int32_t pitchPosition = voice.pitchEnvelopePos;
    Tick(6);
    EXPECT_TRUE(active(voice.volumeEnvelopeFlags));
    Tick(6);
    EXPECT_TRUE(active(voice.panEnvelopeFlags));
    Tick(6);
    EXPECT_TRUE(active(voice.pitchEnvelopeFlags));
    EXPECT_EQ(voice.pitchEnvelopePos, pitchPosition + 1) << "on again where it was switched off";
}

// With every spare voice taken the quietest one is taken again (never the
// track's own voice), and counted.
TEST_F(BackgroundVoicesTest, WithNoSpareVoiceLeftTheQuietestIsTaken) {
    device.spare = {kFirstSpare, kFirstSpare + 2};
    const int instrument = AddHeldInstrument(NewNoteContinue);
    AddPattern(64, {{0, 0, NoteWith(48, instrument, CommandSetVolume, 40)},
                    {1, 0, NoteWith(50, instrument, CommandSetVolume, 10)},
                    {2, 0, NoteWith(52, instrument, CommandSetVolume, 50)},
                    {3, 0, NoteWith(53, instrument, CommandSetVolume, 30)}});
    SetOrders({0});
    PlayToRow(2);
    EXPECT_EQ(GetVoiceSteals(), 0u);
    EXPECT_EQ(voices[kFirstSpare].volume, 40);
    EXPECT_EQ(voices[kFirstSpare + 1].volume, 10);
    Tick(6);
    EXPECT_EQ(GetVoiceSteals(), 1u);
    EXPECT_EQ(voices[kFirstSpare].volume, 40);
    EXPECT_EQ(voices[kFirstSpare + 1].volume, 50);
    EXPECT_EQ(VoiceOf(0).volume, 30);
    EXPECT_EQ(VoiceOf(0).owner, -1);
}

// A device without spare voices cuts the sounding note, as for the cut action.
TEST_F(BackgroundVoicesTest, WithoutSpareVoicesNotesAreCut) {
    device.spare = {};
    const int instrument = AddHeldInstrument(NewNoteContinue);
    AddPattern(64, {{0, 0, Note(48, instrument)}, {1, 0, Note(50, instrument)}});
    SetOrders({0});
    PlayToRow(1);
    EXPECT_EQ(device.CountOf(SlotMoveVoice), 0);
    EXPECT_EQ(GetSoundingVoices(), 1);
}

// The tick frees a spare voice whose sample ended, silences one whose
// fadeout or volume envelope reached 0 or whose volume is 0, and keeps
// counting the sounding ones.
TEST_F(BackgroundVoicesTest, SpareVoicesEndWhenTheyFallSilent) {
    struct Case {
        const char* name;
        uint8_t action;
        int fadeout;
        bool endedOnDevice;
        bool envelopeToZero;
        int volume;
    } cases[] = {
        {"sample ended", NewNoteContinue, 0, true, false, 64},
        {"faded out", NewNoteFade, 16384, false, false, 64},
        {"envelope at rest on 0", NewNoteOff, 0, false, true, 64},
        {"volume 0", NewNoteContinue, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const int instrument = AddHeldInstrument(c.action);
        InstrumentAt(instrument).fadeout = c.fadeout;
        if (c.envelopeToZero)
            SetEnvelope(InstrumentAt(instrument).volumeEnvelope, {{0, 64}, {2, 0}}, EnvelopeOn | EnvelopeSustain, 0);
        AddPattern(64, {{0, 0, NoteWith(48, instrument, CommandSetVolume, c.volume)}, {2, 0, Note(50, instrument)}});
        SetOrders({0});
        PlayToRow(2);
        if (c.volume != 0) {
            ASSERT_EQ(SpareNotesOf(0), 1);
            EXPECT_EQ(GetSoundingVoices(), 2);
        }
        if (c.endedOnDevice) device.voiceActive[kFirstSpare] = false;
        Tick(6);
        EXPECT_EQ(SpareNotesOf(0), 0);
        EXPECT_FALSE(device.voiceActive[kFirstSpare]);
        EXPECT_EQ(GetSoundingVoices(), 1);
    }
}

// Whatever frees or moves sample memory ends the spare voices that may
// read it, at once; muting a track and stopping the song silence its
// spare voices.
TEST_F(BackgroundVoicesTest, SpareVoicesEndWithTheirMemoryTrackAndSong) {
    enum Ending { Sample, Instrument, EveryChannel, MuteTrack, MuteOtherTrack, StopSong };
    struct Case {
        const char* name;
        Ending ending;
        bool endsAtOnce, goesOn;
    } cases[] = {
        {"sample", Sample, true, false},
        {"instrument", Instrument, true, false},
        {"every channel", EveryChannel, true, false},
        {"mute track", MuteTrack, false, false},
        {"mute another track", MuteOtherTrack, false, true},
        {"stop", StopSong, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const int instrument = AddHeldInstrument(NewNoteContinue);
        AddPattern(64, {{0, 0, Note(48, instrument)}, {1, 0, Note(50, instrument)}});
        SetOrders({0});
        PlayToRow(1);
        ASSERT_EQ(SpareNotesOf(0), 1);
        device.Clear();
        switch (c.ending) {
        case Sample: StopSample(&SampleOf(instrument)); break;
        case Instrument: StopInstrument(&InstrumentAt(instrument)); break;
        case EveryChannel: EndEveryChannelAtOnce(); break;
        case MuteTrack: SetChannelEnabled(0, 0); break;
        case MuteOtherTrack: SetChannelEnabled(1, 0); break;
        case StopSong: song->Stop(); break;
        }
        EXPECT_EQ(SpareNotesOf(0), c.goesOn ? 1 : 0);
        EXPECT_EQ(device.voiceActive[kFirstSpare], c.goesOn);
        EXPECT_EQ(device.CountOf(SlotEndVoice, kFirstSpare) > 0, c.endsAtOnce);
        if (c.endsAtOnce) {
            EXPECT_EQ(voices[kFirstSpare].deviceSample, nullptr);
            EXPECT_EQ(voices[kFirstSpare].fadingSample, nullptr);
        }
        SetChannelEnabled(0, 1);
        SetChannelEnabled(1, 1);
    }
}

}  // namespace
