// The pattern editor's cursor, note and field entry, recording, line
// operations, track switches and locks, length and undo.
#include <cstring>

#include "editor_fixture.h"

namespace {

// Flag added to a key code for Shift, as in 'D' | kShift and 0x10F | kShift below.
constexpr uint16_t kShift = 512;
constexpr uint16_t kUp = 0x148, kDown = 0x150;
constexpr uint16_t kAltA = 0x11E, kAltD = 0x120;  // Alt with a letter: its scan code

// The cursor never leaves the pattern it edits, whether the song repeats
// the pattern or follows the order: it wraps to the other end.
TEST_F(EditorTest, MovingPastThePatternEdgesWrapsInsideThePattern) {
    constexpr uint16_t kPageDown = 0x151;
    struct Case {
        const char* name;
        bool repeat;
        int position, row;
        uint16_t key;
        int expectedRow;
    };
    // Position 2 holds the 32-row pattern, so going up from its row 0 ends on row 31. In the page
    // case halfRows is 7, so a page is 14 rows: 28 + 14 = 42, and 42 wraps to row 10 of the same
    // pattern.
    const Case cases[] = {
        {"down from the last row comes back to row 0", false, 0, 63, kDown, 0},
        {"down from the last position's last row too", false, 2, 31, kDown, 0},
        {"down with repeat the same", true, 0, 63, kDown, 0},
        {"up from row 0 goes to the last row", false, 1, 0, kUp, 63},
        {"up from the first position's row 0 too", false, 0, 0, kUp, 63},
        {"up with repeat the same", true, 2, 0, kUp, 31},
        {"a page past the end goes on from the top", false, 2, 28, kPageDown, (28 + 2 * 7) % 32},
    };
    for (const Case& c : cases) {
        SetRepeatPattern(c.repeat);
        GoTo(c.position, c.row);
        // Set before every key because it fixes the page size that the page-down case depends on.
        editor->halfRows = 7;
        EXPECT_TRUE(editor->KeyCode(c.key)) << c.name;
        EXPECT_EQ(GetPosition(), c.position) << c.name;
        EXPECT_EQ(GetRow(), c.expectedRow) << c.name;
    }
    // Turns repeat off again once the cases are done.
    SetRepeatPattern(0);
}

// Notes typed with a step past the pattern's end go on at its top: a
// second line never overwrites the next position's pattern.
TEST_F(EditorTest, EntryWithAStepStaysInThePattern) {
    // With step 4 from row 24, notes 48 to 52 land on rows 24, 28, 0, 4 and 8. The cursor then
    // steps once more, to 12, and position 2 never changes.
    GoTo(2, 24);  // a 32-row pattern
    editor->step = 4;
    for (int i = 0; i < 5; ++i) {
        editor->EditorNoteOn(48 + i);
        editor->EditorNoteOff(48 + i);
        editor->ProcessNotes();
    }
    EXPECT_EQ(GetPosition(), 2);
    EXPECT_EQ(GetRow(), 12);
    const int pattern = GetPattern();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At(2, (24 + 4 * i) % 32, 0).note, 48 + i) << "note " << i;
    // The fifth note, 52, is the one that would spill past row 31. No other pattern may hold it on
    // track 0.
    for (int other = 0; other < song->patternCount; ++other) {
        if (other == pattern) continue;
        for (int row = 0; row < PatternRows(*song, other); ++row)
            EXPECT_NE(ReadEvent(*song, other, row, 0).note, 52) << "pattern " << other;
    }
}

TEST_F(EditorTest, EnteredNotesMoveTheCursorByStep) {
    const struct {
        int step;
        int expectedRow;
    } cases[] = {{1, 11}, {-1, 9}, {0, 10}, {16, 26}};
    for (const auto& c : cases) {
        GoTo(0, 10);
        At(0, 10, 0) = PatternEvent{};  // each entry changes the row
        editor->step = c.step;
        editor->EditorNoteOn(48);
        editor->EditorNoteOff(48);
        editor->ProcessNotes();
        EXPECT_EQ(At(0, 10, 0).note, 48) << "step " << c.step;
        // Instrument 1 is the fixture's currentInstrument, written along with the note.
        EXPECT_EQ(At(0, 10, 0).instrument, 1) << "step " << c.step;
        EXPECT_EQ(GetRow(), c.expectedRow) << "step " << c.step;
    }
}

// Typing a command with a step: its character and its two digits go in
// side by side on one row; the step applies after the last digit, which
// brings the cursor back to the command's character.
TEST_F(EditorTest, ACommandIsTypedOnOneRowAndTheStepFollowsItsLastDigit) {
    struct Case {
        const char* name;
        int step;
        int field;
        const char* keys;
        int row, fieldAfter;
    };
    // The cursor goes back to the command field and the row changes by the step only after the
    // last digit. So "C4", two keys from field 3, leaves the row at 10 and the cursor on field 5.
    // "8" from field 4 stays on row 10 and moves to field 5. Step -1 after "F06" gives row 9.
    const Case cases[] = {
        {"left command with step 1", 1, 3, "037", 11, 3},
        {"right command with step 4", 4, 6, "A02", 14, 6},
        {"step -1 goes up after the last digit", -1, 6, "F06", 9, 6},
        {"two keys stay on the row", 2, 3, "C4", 10, 5},
        {"a digit alone from the high digit", 1, 4, "8", 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoTo(0, 10);
        At(0, 10, 0) = PatternEvent{};
        editor->step = c.step;
        editor->SetCursorField(c.field);
        // Each character is passed as its own key code, widened from char.
        for (const char* key = c.keys; *key; ++key) EXPECT_TRUE(editor->KeyCode(static_cast<uint16_t>(*key)));
        EXPECT_EQ(GetRow(), c.row);
        EXPECT_EQ(editor->cursorField, c.fieldAfter);
    }
    GoTo(0, 10);
    editor->step = 1;
    editor->SetCursorField(3);
    for (const char key : {'0', '3', '7'}) editor->KeyCode(static_cast<uint16_t>(key));
    EXPECT_EQ(At(0, 10, 0).leftCommand, 0);
    EXPECT_EQ(At(0, 10, 0).leftParameter, 0x37) << "arpeggio 37 on one row";
    EXPECT_EQ(At(0, 11, 0).leftParameter, 0) << "nothing on the next";

    // Typed over the same command, the keys still walk the command and the
    // step still follows, leaving the row as it was.
    At(0, 10, 0) = PatternEvent{};
    // Right command 10 is what Shift+A enters on the right column, as the field test shows.
    At(0, 10, 0).rightCommand = 10;
    At(0, 10, 0).rightParameter = 0x02;
    GoTo(0, 10);
    editor->step = 2;
    editor->SetCursorField(6);
    for (const char key : {'A', '0', '2'}) EXPECT_TRUE(editor->KeyCode(static_cast<uint16_t>(key)));
    EXPECT_EQ(At(0, 10, 0).rightCommand, 10);
    EXPECT_EQ(At(0, 10, 0).rightParameter, 0x02) << "A02 typed over A02";
    // 10 plus step 2 gives 12, even though no byte of the row changed.
    EXPECT_EQ(GetRow(), 12);
    EXPECT_EQ(editor->cursorField, 6);
}

TEST_F(EditorTest, InstrumentDigitsSetTensAndUnits) {
    editor->step = 0;
    editor->SetCursorField(1);
    EXPECT_TRUE(editor->KeyCode('7'));
    editor->SetCursorField(2);
    EXPECT_TRUE(editor->KeyCode('5'));
    EXPECT_EQ(At(0, 0, 0).instrument, 75);

    // Field 1 replaces the tens digit and keeps the units. 123 becomes 53: the units 3 stay, the 5
    // goes in as tens, and the hundreds are dropped.
    At(0, 0, 0).instrument = 123;
    editor->SetCursorField(1);
    EXPECT_TRUE(editor->KeyCode('5'));
    EXPECT_EQ(At(0, 0, 0).instrument, 53);

    // Letters are no digits here: the key is not taken.
    EXPECT_FALSE(editor->KeyCode('x'));

    editor->step = 1;
    // The cursor is still on field 1, so '3' makes 53 into 33, and step 1 moves the row to 1.
    EXPECT_TRUE(editor->KeyCode('3'));
    EXPECT_EQ(At(0, 0, 0).instrument, 33);
    EXPECT_EQ(GetRow(), 1);
}

TEST_F(EditorTest, CommandAndParameterFieldsTakeTheirCharacters) {
    editor->step = 0;
    struct Case {
        const char* name;
        int field;
        uint16_t code;
        bool taken;
        // Pointer to the event byte each case checks, so one loop covers all the fields.
        uint8_t PatternEvent::*byte;
        int expected;
    };
    const Case cases[] = {
        {"Shift+D is command D too", 3, 'D' | kShift, true, &PatternEvent::leftCommand, 13},
        {"D is command D", 3, 'd', true, &PatternEvent::leftCommand, 13},
        {"Alt+D is command d", 3, kAltD, true, &PatternEvent::leftCommand, 36},
        {"Shift+A on the right column is command A", 6, 'A' | kShift, true, &PatternEvent::rightCommand, 10},
        {"Alt+A on the right column is command a", 6, kAltA, true, &PatternEvent::rightCommand, 40},
        {"Alt+B is no command", 6, 0x130, false, &PatternEvent::rightCommand, 40},
        {"Shift+B is command B", 6, 'B' | kShift, true, &PatternEvent::rightCommand, 11},
        {"Alt+A is no parameter digit", 7, kAltA, false, &PatternEvent::rightParameter, 0},
        {"high parameter digit", 4, 'c', true, &PatternEvent::leftParameter, 0xC0},
        {"low parameter digit keeps the high one", 5, '7', true, &PatternEvent::leftParameter, 0xC7},
        {"g is no hexadecimal digit", 8, 'g', false, &PatternEvent::rightParameter, 0},
        {"right low digit", 8, 'F', true, &PatternEvent::rightParameter, 0x0F},
    };
    // The event at row 0 is never cleared between cases. A rejected key therefore shows as the
    // previous case's value staying put: 40 after Alt+B, and 0xC0 becoming 0xC7 only through the
    // low digit.
    for (const Case& c : cases) {
        editor->SetCursorField(c.field);
        EXPECT_EQ(editor->KeyCode(c.code), c.taken) << c.name;
        EXPECT_EQ(At(0, 0, 0).*c.byte, c.expected) << c.name;
    }
}

TEST_F(EditorTest, FieldsAreNotWrittenOutsideEditModeOrOnLockedTracks) {
    editor->SetCursorField(1);
    // With editMode 0 the digit is refused. With it back on, locking track 0, the cursor's track,
    // refuses both the digit and a note.
    editor->editMode = 0;
    EXPECT_FALSE(editor->KeyCode('7'));
    editor->editMode = 1;
    patternEditorSettings.trackLocks[0] = 1;
    EXPECT_FALSE(editor->KeyCode('7'));
    editor->SetCursorField(0);
    editor->EditorNoteOn(48);
    EXPECT_TRUE(IsEmptyEvent(At(0, 0, 0)));
}

TEST_F(EditorTest, DeleteFieldClearsWhatTheFieldCovers) {
    const PatternEvent full = Event(48, 7, 3, 0x45, 14, 0xD2);
    const struct {
        int field;
        PatternEvent expected;
    } cases[] = {
        {0, Event(255, 0, 3, 0x45, 14, 0xD2)}, {2, Event(48, 0, 3, 0x45, 14, 0xD2)},
        {3, Event(48, 7, 0, 0, 14, 0xD2)},     {4, Event(48, 7, 3, 0, 14, 0xD2)},
        {6, Event(48, 7, 3, 0x45, 0, 0)},      {8, Event(48, 7, 3, 0x45, 14, 0)},
    };
    editor->step = 0;
    for (const auto& c : cases) {
        At(0, 0, 0) = full;
        editor->SetCursorField(c.field);
        EXPECT_TRUE(editor->KeyCode('.'));
        // The comparison is the fixture's byte-wise operator==.
        EXPECT_TRUE(At(0, 0, 0) == c.expected) << "field " << c.field;
    }
}

TEST_F(EditorTest, ChordsFillFreeUnlockedTracksAndAdvanceAfterTheLastRelease) {
    // Track 3 is locked, so the three chord notes fill tracks 2, 4 and 5. The row moves on only
    // when the last held note is released, and the cursor returns to track 2.
    patternEditorSettings.noteEntryMode = EntryChords;
    patternEditorSettings.trackLocks[3] = 1;
    editor->SetCursorTrack(2);
    GoTo(0, 5);
    for (int note : {48, 52, 55}) editor->EditorNoteOn(note);
    editor->ProcessNotes();
    EXPECT_EQ(At(0, 5, 2).note, 48);
    EXPECT_EQ(At(0, 5, 3).note, EventNone);
    EXPECT_EQ(At(0, 5, 4).note, 52);
    EXPECT_EQ(At(0, 5, 5).note, 55);
    EXPECT_EQ(GetRow(), 5);
    editor->EditorNoteOff(48);
    editor->EditorNoteOff(52);
    editor->ProcessNotes();
    EXPECT_EQ(GetRow(), 5);
    editor->EditorNoteOff(55);
    editor->ProcessNotes();
    EXPECT_EQ(GetRow(), 6);
    EXPECT_EQ(editor->cursorTrack, 2);
}

TEST_F(EditorTest, MultiModeMovesTheCursorToTheNextFreeTrack) {
    // After each note the cursor passes the locked track 1: from track 0 to 2, then from 2 to 3.
    patternEditorSettings.noteEntryMode = EntryMulti;
    patternEditorSettings.trackLocks[1] = 1;
    editor->SetCursorTrack(0);
    editor->EditorNoteOn(48);
    editor->ProcessNotes();
    EXPECT_EQ(At(0, 0, 0).note, 48);
    EXPECT_EQ(editor->cursorTrack, 2);
    editor->EditorNoteOn(50);
    editor->ProcessNotes();
    EXPECT_EQ(At(0, 0, 2).note, 50);
    EXPECT_EQ(editor->cursorTrack, 3);
}

TEST_F(EditorTest, RecordingWhilePlayingLandsOnTheRowOrDelaysWithTickQuantize) {
    // The fixture sets tickCountdown to 6 - 4 - 1 = 1, so the note comes late in row 10. Without
    // quantize it is written to row 11.
    PlayingAt(10, 4, 6);
    editor->EnterNote(0, 48);
    EXPECT_EQ(At(0, 11, 0).note, 48);
    EXPECT_EQ(At(0, 10, 0).note, EventNone);

    patternEditorSettings.tickQuantize = 1;
    PlayingAt(10, 4, 6);
    editor->EnterNote(1, 50);
    // With tickQuantize the note stays on row 10 and the right column gets command 14 with
    // parameter 0xD4, whose low digit matches tick 4.
    EXPECT_TRUE(At(0, 10, 1) == Event(50, 1, 0, 0, 14, 0xD4));

    // Early in the row the note stays on it, without a delay on tick 0.
    patternEditorSettings.tickQuantize = 0;
    PlayingAt(20, 0, 6);
    editor->EnterNote(2, 52);
    EXPECT_TRUE(At(0, 20, 2) == Event(52, 1));
    // The pattern's last row never passes on to the next one.
    PlayingAt(63, 5, 6);
    editor->EnterNote(3, 53);
    EXPECT_EQ(At(0, 63, 3).note, 53);
}

TEST_F(EditorTest, RecordVelocityWritesSetVolume) {
    patternEditorSettings.recordVelocity = 1;
    currentVelocity = 40;
    editor->step = 0;
    editor->EditorNoteOn(48);
    EXPECT_TRUE(At(0, 0, 0) == Event(48, 1, 12, 40));
    // Puts back the fixture's value of -1 so the velocity does not carry over.
    currentVelocity = -1;
}

TEST_F(EditorTest, KeyOffIsRecordedOnlyWhilePlaying) {
    patternEditorSettings.recordKeyOff = 1;
    GoTo(0, 4);
    // While stopped, a release with recordKeyOff writes nothing and leaves the row where it was.
    // While playing at row 4, tick 0, it writes EventKeyOff on row 4.
    editor->EditorNoteOff(48);
    editor->ProcessNotes();
    EXPECT_EQ(At(0, 4, 0).note, EventNone);
    EXPECT_EQ(GetRow(), 4);
    PlayingAt(4, 0, 6);
    editor->EditorNoteOff(48);
    EXPECT_EQ(At(0, 4, 0).note, EventKeyOff);
}

TEST_F(EditorTest, KeyOffActionWritesAKeyOffInEditMode) {
    editor->step = 0;
    At(0, 0, 0) = Event(48, 3);
    // Key code 13 replaces the note with EventKeyOff and clears the instrument 3 as well.
    EXPECT_TRUE(editor->KeyCode(13));
    EXPECT_TRUE(At(0, 0, 0) == Event(EventKeyOff, 0));
}

TEST_F(EditorTest, LineAndEventOperationsShiftRowsOfUnlockedTracks) {
    // Each event's note is its row number, so a shifted row shows up as a different note.
    for (int row = 0; row < 64; ++row)
        for (int track = 0; track < 8; ++track) At(0, row, track) = Event(row % 100, track + 1);
    patternEditorSettings.trackLocks[5] = 1;
    GoTo(0, 10);
    editor->SetCursorTrack(2);
    // The cursor is on track 2, yet track 0 shifts too: every unlocked track moves down from row
    // 10. Row 63's note falls off, row 63 now holds 62, and locked track 5 is left alone.
    EXPECT_TRUE(editor->KeyCode(0x1A2));  // Alt+Insert
    EXPECT_EQ(At(0, 10, 0).note, EventNone);
    EXPECT_EQ(At(0, 11, 0).note, 10);
    EXPECT_EQ(At(0, 63, 0).note, 62);
    EXPECT_EQ(At(0, 10, 5).note, 10) << "locked track";
    // The rows pull back up, row 10 holds 10 again, and the last row comes back empty.
    EXPECT_TRUE(editor->KeyCode(0x1A3));  // Alt+Delete gives it back
    EXPECT_EQ(At(0, 10, 0).note, 10);
    EXPECT_EQ(At(0, 63, 0).note, EventNone);
    EXPECT_EQ(At(0, 62, 0).note, 62);

    // Only track 2 pulls up, so row 10 there now holds 11 while track 1 still holds 10.
    EXPECT_TRUE(editor->KeyCode(0x153));  // Delete: the cursor track alone
    EXPECT_EQ(At(0, 10, 2).note, 11);
    EXPECT_EQ(At(0, 10, 1).note, 10);
    // The cursor moves to row 9 and the rows below pull up into it, so row 9 on track 2 now holds
    // the 11.
    EXPECT_TRUE(editor->KeyCode(0x008));  // Backspace: the row above
    EXPECT_EQ(GetRow(), 9);
    EXPECT_EQ(At(0, 9, 2).note, 11);
    GoTo(0, 0);
    std::vector<uint8_t> before = Bytes(0);
    EXPECT_TRUE(editor->KeyCode(0x10E));  // Alt+Backspace on row 0 does nothing
    // Bytes includes lastRow, so this checks both the events and the length.
    EXPECT_EQ(Bytes(0), before);
}

// Tab and Shift+Tab go to where a note is typed: the note field of the
// next and previous track, from whatever field the cursor was on.
TEST_F(EditorTest, TabGoesToTheNoteFieldOfTheNextOrPreviousTrack) {
    editor->SetCursorTrack(2);
    editor->SetCursorField(5);
    editor->KeyCode(9);  // Tab
    EXPECT_EQ(editor->cursorTrack, 3);
    EXPECT_EQ(editor->cursorField, 0);
    editor->SetCursorField(8);
    editor->KeyCode(0x10F | kShift);  // Shift+Tab
    EXPECT_EQ(editor->cursorTrack, 2);
    EXPECT_EQ(editor->cursorField, 0);
}

// The step is the editor's setting: a new editor window starts with the
// step the last one had.
TEST_F(EditorTest, TheStepOutlivesTheWindow) {
    editor->step = 4;
    delete editor;
    // A fresh window with the fixture's rectangle, to see whether the step outlives the editor
    // object.
    editor = new PatternEditor({0, 0, 639, 479});
    editor->editMode = 1;
    EXPECT_EQ(editor->step, 4);
    EXPECT_EQ(patternEditorSettings.editStep, 4);
}

TEST_F(EditorTest, TrackMovesSkipLockedTracksAndJumpsReachAllTenTracks) {
    song->trackCount = 8;
    patternEditorSettings.trackLocks[1] = 1;
    editor->SetCursorTrack(0);
    // Track 1 is locked, so Tab goes from track 0 to 2 and Shift+Tab goes back to 0. A second
    // Shift+Tab wraps to track 7.
    editor->KeyCode(9);  // Tab
    EXPECT_EQ(editor->cursorTrack, 2);
    editor->KeyCode(0x10F | kShift);  // Shift+Tab
    EXPECT_EQ(editor->cursorTrack, 0);
    editor->KeyCode(0x10F | kShift);
    EXPECT_EQ(editor->cursorTrack, 7) << "wraps";
    editor->KeyCode(0x147);  // Home
    EXPECT_EQ(editor->cursorTrack, 0);
    editor->KeyCode(0x14F);  // End
    EXPECT_EQ(editor->cursorTrack, 7);

    // Left from the note field goes to the last field of the track before.
    editor->SetCursorTrack(3);
    editor->SetCursorField(0);
    editor->KeyCode(0x14B);
    EXPECT_EQ(editor->cursorTrack, 2);
    EXPECT_EQ(editor->cursorField, 8);
    editor->KeyCode(0x14D);
    EXPECT_EQ(editor->cursorTrack, 3);
    EXPECT_EQ(editor->cursorField, 0);

    // Alt+1 .. Alt+0 (scan codes 0x78 .. 0x81) jump within the ten tracks.
    patternEditorSettings.trackLocks[1] = 0;
    song->trackCount = 32;
    // Sets both the field and the song's own track count, so that 32 tracks exist for the jumps.
    song->SetTrackCount(32);
    editor->SetCursorTrack(13);
    for (int k = 0; k < 10; ++k) {
        editor->SetCursorTrack(13);
        // From track 13 the jumps land in the group 10 to 19: Alt+1 gives track 10, and Alt+0, at
        // k = 9, gives track 19.
        EXPECT_TRUE(editor->KeyCode(static_cast<uint16_t>(0x178 + k)));
        EXPECT_EQ(editor->cursorTrack, 10 + k) << "Alt+" << (k + 1) % 10;
    }
    editor->SetCursorTrack(31);
    // From track 31 the group is 30 to 39, so Alt+0 would give 39 and is clamped to 31.
    editor->KeyCode(0x181);
    EXPECT_EQ(editor->cursorTrack, 31) << "clamped to the last track";
    editor->SetCursorTrack(5);
    // Alt+= moves ten tracks right, from 5 to 15. Alt+- moves ten left, from 15 back to 5, and
    // then stops at 0 rather than going below.
    editor->KeyCode(0x183);  // Alt+=
    EXPECT_EQ(editor->cursorTrack, 15);
    editor->KeyCode(0x182);  // Alt+-
    EXPECT_EQ(editor->cursorTrack, 5);
    editor->KeyCode(0x182);
    EXPECT_EQ(editor->cursorTrack, 0);
}

TEST_F(EditorTest, SoloByRightClickAndBack) {
    // Soloing track 3 disables every other channel, and soloing it again enables all 32. SoloLock
    // does the same with locks, leaving only track 2 unlocked and then unlocking everything.
    editor->SoloTrack(3);
    for (int t = 0; t < 32; ++t) EXPECT_EQ(IsChannelEnabled(t) != 0, t == 3) << t;
    editor->SoloTrack(3);
    for (int t = 0; t < 32; ++t) EXPECT_TRUE(IsChannelEnabled(t)) << t;

    editor->SoloLock(2);
    for (int t = 0; t < 32; ++t) EXPECT_EQ(TrackLocked(t), t != 2) << t;
    editor->SoloLock(2);
    for (int t = 0; t < 32; ++t) EXPECT_FALSE(TrackLocked(t)) << t;
}

TEST_F(EditorTest, SmallTracksCutTrackNamesToEight) {
    std::strcpy(song->trackNames[0], "Twelve chars");
    std::strcpy(song->trackNames[1], "Short");
    editor->SetWideTracks(true);
    EXPECT_STREQ(song->trackNames[0], "Twelve chars");
    EXPECT_EQ(editor->trackWidth, 118);
    // Going to small tracks shortens the song's own names to eight characters: "Twelve chars"
    // becomes "Twelve c", while "Short" is untouched. The width goes from 118 to 74.
    editor->SetWideTracks(false);
    EXPECT_STREQ(song->trackNames[0], "Twelve c");
    EXPECT_STREQ(song->trackNames[1], "Short");
    EXPECT_EQ(editor->trackWidth, 74);
}

TEST_F(EditorTest, LengthChangesKeepRowsAndPullTheCursorIn) {
    At(0, 63, 1) = Event(60, 2);
    EXPECT_TRUE(editor->SetPatternLength(80));
    EXPECT_EQ(PatternRows(*song, 0), 80);
    EXPECT_EQ(At(0, 63, 1).note, 60);
    for (int row = 64; row < 80; ++row)
        for (int track = 0; track < 8; ++track) EXPECT_TRUE(IsEmptyEvent(At(0, row, track)));
    GoTo(0, 40);
    // Shrinking to 32 rows with the cursor on row 40 pulls the cursor to 31 and the player's
    // lastRow to 31 as well. Lengths 0 and 1000 are refused.
    EXPECT_TRUE(editor->SetPatternLength(32));
    EXPECT_EQ(PatternRows(*song, 0), 32);
    EXPECT_EQ(GetRow(), 31);
    EXPECT_EQ(playState.lastRow, 31) << "the player follows the new length";
    EXPECT_FALSE(editor->SetPatternLength(0));
    EXPECT_FALSE(editor->SetPatternLength(1000));
}

TEST_F(EditorTest, PatternsWithRowsButNoEventsReadEmptyAndAllocateOnEntry) {
    // Pattern 1 keeps its row count but has no events. It reads as empty, copies 64 rows and takes
    // an inserted line, and the first note entered allocates its events.
    delete[] song->patterns[1].events;
    song->patterns[1].events = nullptr;
    GoTo(1, 3);
    EXPECT_TRUE(IsEmptyEvent(ReadEvent(*song, 1, 3, 0)));
    editor->Copy(OperationScope::Pattern);
    EXPECT_EQ(patternClipboard.height, 64);
    editor->InsertLine(true);
    editor->step = 0;
    editor->EditorNoteOn(50);
    ASSERT_NE(song->patterns[1].events, nullptr);
    EXPECT_EQ(At(1, 3, 0).note, 50);
}

TEST_F(EditorTest, UndoAndRedoGiveBackExactBytesAcrossMixedEdits) {
    // states[i] is pattern 0's bytes after edit i. Undo must reproduce each earlier snapshot
    // exactly, and redo each later one.
    std::vector<std::vector<uint8_t>> states{Bytes(0)};
    editor->step = 1;
    editor->EditorNoteOn(48);
    editor->ProcessNotes();
    states.push_back(Bytes(0));
    editor->SetCursorField(1);
    editor->KeyCode('4');
    states.push_back(Bytes(0));
    editor->SetCursorField(0);
    GoTo(0, 0);
    editor->KeyCode(0x1A2);  // insert line
    states.push_back(Bytes(0));
    EXPECT_TRUE(editor->SetPatternLength(80));
    states.push_back(Bytes(0));
    GoTo(0, 70);
    editor->step = 0;
    editor->EditorNoteOn(60);
    states.push_back(Bytes(0));
    editor->SetPatternLength(16);
    states.push_back(Bytes(0));

    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(editor->Undo()) << i;
        EXPECT_EQ(Bytes(0), states[i - 1]) << "undo to state " << i - 1;
    }
    EXPECT_FALSE(editor->Undo());
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(editor->Redo()) << i;
        EXPECT_EQ(Bytes(0), states[i]) << "redo to state " << i;
    }
    EXPECT_FALSE(editor->Redo());
    // Undo by the key map's key, redo by Ctrl+Y and Shift+Ctrl+Backspace.
    EXPECT_TRUE(editor->KeyCode(0x208));
    EXPECT_EQ(Bytes(0), states[states.size() - 2]);
    EXPECT_TRUE(editor->KeyCode(25));
    EXPECT_EQ(Bytes(0), states.back());
    editor->KeyCode(0x208);
    EXPECT_TRUE(editor->KeyCode(127 | kShift));
    EXPECT_EQ(Bytes(0), states.back());
}

TEST_F(EditorTest, UndoHistoryIsBoundedAndClearedWithTheSong) {
    editor->step = 0;
    // Alternating 48 and 50 makes every entry a real change on row 0. That gives 1100 levels to
    // record, more than the history is allowed to keep.
    for (int i = 0; i < 1100; ++i) editor->EnterNote(0, i % 2 ? 48 : 50);
    EXPECT_GE(editHistory.Levels(), 256u);
    EXPECT_LE(editHistory.Levels(), EditHistory::kMaxLevels);
    EXPECT_LT(editHistory.Bytes(), 1u << 20) << "one changed row per level";
    // The fixture bumps songGeneration when a song is replaced. Bumping it here empties the
    // history, so nothing is left to undo.
    ++songGeneration;
    EXPECT_FALSE(editor->Undo());
}

TEST_F(EditorTest, PitchBendAtSpeedOneWritesNoSlide) {
    patternEditorSettings.noteEntryMode = EntrySingleNote;
    // A note sounds with a bend already set, so each pass of the loop changes the bend.
    PlayNote(0, &song->instruments[0], 48);
    editor->SetBend(4000);
    for (int speed : {1, 6}) {
        At(0, 0, 0) = PatternEvent{};
        playState.playing = 1;
        playState.speed = speed;
        // The bend's sign alternates so that the speed-6 pass sees a new bend. At speed 1 no
        // command is written in either column, while at speed 6 a right-column command is.
        editor->SetBend(speed == 1 ? 4000 : -4000);
        editor->ProcessNotes();
        if (speed == 1) {
            EXPECT_EQ(At(0, 0, 0).rightCommand, 0) << "speed 1";
            EXPECT_EQ(At(0, 0, 0).leftCommand, 0) << "speed 1";
        } else {
            EXPECT_NE(At(0, 0, 0).rightCommand, 0) << "speed 6";
        }
    }
    playState.playing = 0;
}

}  // namespace

namespace {

TEST_F(EditorTest, AdjustSizeSnapsToWholeRowsAndTracks) {
    const struct {
        int width, height;
        int expectedWidth, expectedHeight, halfRows, visibleTracks, trackWidth;
    } cases[] = {
        // 8 tracks: wide once all of them fit at 118 pixels. The height
        // holds the rows and 137 pixels around them (the status line's 16
        // among them).
        {520, 302, 492, 291, 5, 6, 74},
        {640, 480, 640, 459, 11, 8, 74},
        {1000, 480, 992, 459, 11, 8, 118},
        {100, 100, 122, 151, 0, 1, 74},
    };
    for (const auto& c : cases) {
        int width = c.width, height = c.height;
        editor->AdjustSize(width, height);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(editor->halfRows, c.halfRows) << c.width << "x" << c.height;
        EXPECT_EQ(editor->visibleTracks, c.visibleTracks) << c.width << "x" << c.height;
        EXPECT_EQ(editor->trackWidth, c.trackWidth) << c.width << "x" << c.height;
        // The cursor line sits below halfRows rows of 14 pixels, plus 72. With 11 half-rows it is
        // 226.
        EXPECT_EQ(editor->cursorLine, c.halfRows * 14 + 72);
    }
}

TEST_F(EditorTest, ShorteningThePlayingPatternKeepsTheTickInside) {
    Play();
    // At speed 6, 300 ticks play 50 rows, which puts the row past 40.
    Tick(6 * 50);
    ASSERT_GT(GetRow(), 40);
    EXPECT_TRUE(editor->SetPatternLength(16));
    // After the pattern shrinks to 16 rows, playing 40 more rows must keep the row inside the
    // pattern.
    Tick(6 * 40);
    EXPECT_LT(GetRow(), 64);
    // The song plays on into the next pattern; the edit is pattern 0's.
    const int shortened = 0;
    // The undo is addressed by the editor's scope and pattern 0's key. Pattern 0 is the edited
    // one, even though playback has moved on.
    EXPECT_TRUE(editHistory.Undo({kPatternEditorScope, PatternKey(shortened)}));
    EXPECT_EQ(PatternRows(*song, shortened), 64);
    Tick(6 * 40);
    song->Stop();
}

TEST_F(EditorTest, ASongWithoutPatternsTakesKeysWithoutEffect) {
    // Removes every pattern, so each key, note entry, length change and Expand below must leave
    // patternCount at 0.
    for (int p = 0; p < song->patternCount; ++p) delete[] song->patterns[p].events;
    delete[] song->patterns;
    song->patterns = nullptr;
    song->patternCount = 0;
    for (uint16_t code : {uint16_t{0x150}, uint16_t{0x148}, uint16_t{0x151}, uint16_t{0x1A2}, uint16_t{0x153}, uint16_t{0x00C},
                          uint16_t{0x192}, uint16_t{0x352}, uint16_t{0x163}, uint16_t{13}})
        editor->KeyCode(code);
    editor->EditorNoteOn(48);
    editor->ProcessNotes();
    EXPECT_FALSE(editor->SetPatternLength(10));
    editor->Expand();
    EXPECT_EQ(song->patternCount, 0);
}

}  // namespace
