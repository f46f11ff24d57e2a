// Block marking, the three clipboards and the block, track and pattern
// operations of the pattern editor, each one undo step.
#include <functional>

#include "editor_fixture.h"
#include "editors/optimizer.h"

namespace {

// Bit added to a key code for Shift; 512 is the same 0x200 that the main-keyboard transpose cases
// OR in to ask for an octave.
constexpr uint16_t kShift = 512;
// Cursor moves that, with kShift added, either grow the block from its corner or start a new one.
constexpr uint16_t kDown = 0x150, kRight = 0x14D;

// Adds a way to set the block mark directly, without going through the marking keys, so each test
// can place the block exactly.
class BlockTest : public EditorTest {
protected:
    // The corners are inclusive: MarkBlock(0, 0, 3, 15) gives a 4-track, 16-row block. The block
    // belongs to whichever pattern GetPattern returns at the time of the call.
    void MarkBlock(int firstTrack, int firstRow, int lastTrack, int lastRow) {
        editor->blockPattern = GetPattern();
        editor->blockFirstTrack = static_cast<int16_t>(firstTrack);
        editor->blockFirstRow = static_cast<int16_t>(firstRow);
        editor->blockLastTrack = static_cast<int16_t>(lastTrack);
        editor->blockLastRow = static_cast<int16_t>(lastRow);
    }
};

// A 4×16 block pasted at row 56, track 30 of a 32-track pattern only fits rows 56–63 and tracks
// 30–31 (56 + 16 = 72 > 64, 30 + 4 = 34 > 32); everything outside that corner must keep what
// Fill(1) wrote.
TEST_F(BlockTest, PasteIsCutAtTheTrackCountAndTheLastRow) {
    song->SetTrackCount(32);
    Fill(0);
    MarkBlock(0, 0, 3, 15);
    editor->Copy(OperationScope::Block);
    ASSERT_EQ(blockClipboard.width, 4);
    ASSERT_EQ(blockClipboard.height, 16);
    Fill(1);
    GoTo(1, 56);
    const std::vector<uint8_t> before = Bytes(1);
    editor->SetCursorTrack(30);
    editor->Paste(OperationScope::Block);
    for (int row = 0; row < 64; ++row)
        for (int track = 0; track < 32; ++track) {
            bool pasted = row >= 56 && track >= 30;
            // Inside the pasted corner, the event comes from pattern 0 shifted by the paste
            // origin. Elsewhere, it is what Fill wrote, expressed by the same formula, so this
            // also shows Fill's instrument is track + 1.
            PatternEvent expected = pasted ? ReadEvent(*song, 0, row - 56, track - 30) : Event((row + track) % 120, track + 1, 3, row, 4, (row * row) & 0xFF);
            EXPECT_TRUE(At(1, row, track) == expected) << "row " << row << " track " << track;
        }
    // The paste moves the cursor down by the block's height, but the cursor stops at the pattern's
    // last row, 63.
    EXPECT_EQ(GetRow(), 63);
    editor->Undo();
    EXPECT_EQ(Bytes(1), before);
}

// Only the note box is ticked. With transparency, a clipboard position holding no note leaves the
// pattern's note alone, and every unticked field keeps the pattern's value.
TEST_F(BlockTest, AdvancedPasteCopiesTickedFieldsAndKeepsWhatTheClipboardLacks) {
    PatternClipboard clipboard;
    clipboard.width = 1;
    clipboard.height = 3;
    clipboard.events = {Event(60, 9, 5, 5, 6, 6), Event(EventNone, 9, 5, 5, 6, 6), Event(EventKeyOff, 0)};
    for (int row = 0; row < 3; ++row) At(0, row, 2) = Event(40, 2, 1, 1, 2, 2);
    PasteOptions options;
    options.fieldByField = true;
    options.transparent = true;
    for (uint8_t& box : options.mask) box = 0;
    options.mask[PasteNote] = 1;
    // The clipboard's instrument 9 and its commands are ignored here because their boxes are
    // cleared, so every pasted row keeps instrument 2.
    EXPECT_TRUE(PasteBlock(*song, clipboard, 0, 2, 0, options));
    EXPECT_TRUE(At(0, 0, 2) == Event(60, 2, 1, 1, 2, 2));
    EXPECT_TRUE(At(0, 1, 2) == Event(40, 2, 1, 1, 2, 2)) << "no note in the clipboard: kept";
    EXPECT_TRUE(At(0, 2, 2) == Event(EventKeyOff, 2, 1, 1, 2, 2));

    // Without transparency an empty clipboard field is copied too.
    options.transparent = false;
    // Once the instrument box is ticked and transparency is off, row 2's instrument 0 in the
    // clipboard overwrites the pattern's 2.
    options.mask[PasteInstrument] = 1;
    PasteBlock(*song, clipboard, 0, 2, 0, options);
    EXPECT_TRUE(At(0, 2, 2) == Event(EventKeyOff, 0, 1, 1, 2, 2));
}

// Over rows 0–4, the left parameter goes from 0x00 to 0x40 in steps of 0x10, and the right
// parameter from 0x80 to 0x00 in steps of −0x20. Row 2's own command 3 is not replaced by the end
// rows' command 7.
TEST_F(BlockTest, InterpolateSpreadsParametersAndLeavesCommands) {
    At(0, 0, 1) = Event(EventNone, 0, 7, 0x00, 9, 0x80);
    At(0, 4, 1) = Event(EventNone, 0, 7, 0x40, 9, 0x00);
    At(0, 2, 1).leftCommand = 3;
    MarkBlock(1, 0, 1, 4);
    editor->Interpolate(OperationScope::Block, true);
    const int left[] = {0x00, 0x10, 0x20, 0x30, 0x40};
    for (int row = 0; row < 5; ++row) EXPECT_EQ(At(0, row, 1).leftParameter, left[row]) << row;
    EXPECT_EQ(At(0, 2, 1).leftCommand, 3);
    editor->Interpolate(OperationScope::Block, false);
    const int right[] = {0x80, 0x60, 0x40, 0x20, 0x00};
    for (int row = 0; row < 5; ++row) EXPECT_EQ(At(0, row, 1).rightParameter, right[row]) << row;
    // A one-row block stays as it is.
    MarkBlock(1, 2, 1, 2);
    const std::vector<uint8_t> before = Bytes(0);
    editor->Interpolate(OperationScope::Block, true);
    EXPECT_EQ(Bytes(0), before);
}

// Notes are held in the range 0–119. For example, 115 + 12 = 127 becomes 119, and 5 − 12 = −7
// becomes 0. Key-offs and empty notes are never shifted.
TEST_F(BlockTest, TransposeStaysInTheNoteRangeAndLeavesKeyOffs) {
    const struct {
        int note;
        int delta;
        int expected;
    } cases[] = {
        {119, 1, 119}, {0, -1, 0}, {60, 12, 72}, {115, 12, 119}, {5, -12, 0},
        {EventKeyOff, 1, EventKeyOff}, {EventNone, -12, EventNone}, {48, -1, 47},
    };
    for (const auto& c : cases) {
        At(0, 0, 0) = Event(c.note, 1);
        MarkBlock(0, 0, 0, 0);
        editor->Transpose(c.delta);
        EXPECT_EQ(At(0, 0, 0).note, c.expected) << c.note << " by " << c.delta;
    }
    // The keys: Ctrl+'+' and Ctrl+'*' (codes 0x190, 0x196) need edit mode.
    At(0, 0, 0) = Event(60, 1);
    // The key 0x196 raises the note an octave (60 to 72) in edit mode. With editMode 0, key 0x190
    // is still reported as handled, but the note stays at 72.
    EXPECT_TRUE(editor->KeyCode(0x196));
    EXPECT_EQ(At(0, 0, 0).note, 72);
    editor->editMode = 0;
    EXPECT_TRUE(editor->KeyCode(0x190));
    EXPECT_EQ(At(0, 0, 0).note, 72);
}

// The main keyboard transposes too: Ctrl+'=' and Ctrl+'-' a semitone,
// with Shift an octave.
TEST_F(BlockTest, TheMainKeyboardTransposes) {
    // The codes with the 0x200 Shift bit move the note by 12 instead of 1: 60 becomes 72 or 48.
    const struct {
        uint16_t code;
        int expected;
    } cases[] = {
        {kCtrlEqualsCode, 61}, {kCtrlMinusCode, 59}, {kCtrlEqualsCode | 0x200, 72}, {kCtrlMinusCode | 0x200, 48},
    };
    for (const auto& c : cases) {
        At(0, 0, 0) = Event(60, 1);
        MarkBlock(0, 0, 0, 0);
        EXPECT_TRUE(editor->KeyCode(c.code)) << std::hex << c.code;
        EXPECT_EQ(At(0, 0, 0).note, c.expected) << std::hex << c.code;
    }
}

// Expanding doubles 64 rows to 128, puts row r at 2r and leaves the odd rows empty. Row 126, track
// 5 therefore holds row 63's note, (63 + 5) % 120 = 68. Because the odd rows are empty,
// contracting gives back the same bytes, and the player's last row follows back to 63.
TEST_F(BlockTest, ExpandAndContractRoundTripWithoutAQuestion) {
    Fill(0);
    const std::vector<uint8_t> before = Bytes(0);
    editor->Expand();
    ASSERT_EQ(PatternRows(*song, 0), 128);
    for (int row = 0; row < 128; ++row) {
        if (row % 2) EXPECT_TRUE(IsEmptyEvent(At(0, row, 3))) << row;
        else EXPECT_TRUE(At(0, row, 3) == ReadEvent(*song, 0, row, 3)) << row;
    }
    EXPECT_EQ(At(0, 126, 5).note, (63 + 5) % 120);
    EXPECT_FALSE(ContractLosesData(*song, 0));
    editor->Contract();  // no question: with one, the test's missing answer would cancel it
    EXPECT_EQ(PatternRows(*song, 0), 64);
    EXPECT_EQ(Bytes(0), before);
    EXPECT_EQ(playState.lastRow, 63);

    // Expand refuses patterns past 499 rows.
    ASSERT_TRUE(ResizePatternRows(*song, 1, 500));
    EXPECT_EQ(ExpandPattern(*song, 1), ExpandTooLong);
    EXPECT_EQ(PatternRows(*song, 1), 500);
    ASSERT_TRUE(ResizePatternRows(*song, 1, 499));
    EXPECT_EQ(ExpandPattern(*song, 1), ExpandDone);
    EXPECT_EQ(PatternRows(*song, 1), 998);
}

// An event on an odd row would be dropped by contracting, so it counts as data loss. A 31-row
// pattern contracts to (31 + 1) / 2 = 16 rows, and its last row 30 moves to row 15.
TEST_F(BlockTest, ContractOfOddRowsAsksAndHalvesOddLengths) {
    At(2, 1, 0) = Event(50, 1);
    EXPECT_TRUE(ContractLosesData(*song, 2));
    At(2, 1, 0) = PatternEvent{};
    At(2, 30, 0) = Event(51, 1);
    ASSERT_TRUE(ResizePatternRows(*song, 2, 31));  // last row 30
    ContractPattern(*song, 2);
    EXPECT_EQ(PatternRows(*song, 2), 16);
    EXPECT_EQ(At(2, 15, 0).note, 51);
}

// A fake clock decides whether a press counts as a second one. 1332 is 332 ms after 1000, so the
// mark widens to all 8 tracks. 2000 starts again on the cursor track. 2333 is 333 ms after 2000,
// which is too late to widen. Every press marks all 64 rows.
TEST_F(BlockTest, MarkTrackOrPatternWidensOnASecondPressWithin332Ms) {
    // The variable is static so that the lambda, which captures nothing, can read it and still
    // convert to the plain function pointer that markClock holds.
    static uint32_t now = 0;
    uint32_t (*const realClock)() = PatternEditor::markClock;
    PatternEditor::markClock = [] { return now; };
    editor->SetCursorTrack(2);
    const struct {
        uint32_t at;
        int firstTrack, lastTrack;
    } presses[] = {{1000, 2, 2}, {1332, 0, 7}, {2000, 2, 2}, {2333, 2, 2}};
    for (const auto& press : presses) {
        now = press.at;
        EXPECT_TRUE(editor->KeyCode(0x00C));  // Ctrl+L
        EXPECT_EQ(editor->blockFirstTrack, press.firstTrack) << press.at;
        EXPECT_EQ(editor->blockLastTrack, press.lastTrack) << press.at;
        EXPECT_EQ(editor->blockFirstRow, 0);
        EXPECT_EQ(editor->blockLastRow, 63);
    }
    // The real clock is put back so that later tests do not read the frozen time; the EXPECTs
    // above do not abort, so this line is always reached.
    PatternEditor::markClock = realClock;
}

// Ctrl+B and Ctrl+E set the two corners from the cursor: row 4, track 1 and row 9, track 3.
TEST_F(BlockTest, MarkKeysAndShiftMovesShapeTheBlock) {
    GoTo(0, 4);
    editor->SetCursorTrack(1);
    EXPECT_TRUE(editor->KeyCode(0x002));  // Ctrl+B
    GoTo(0, 9);
    editor->SetCursorTrack(3);
    EXPECT_TRUE(editor->KeyCode(0x005));  // Ctrl+E
    EXPECT_EQ(editor->blockFirstTrack, 1);
    EXPECT_EQ(editor->blockFirstRow, 4);
    EXPECT_EQ(editor->blockLastTrack, 3);
    EXPECT_EQ(editor->blockLastRow, 9);
    // Shift with a move from the corner grows that corner.
    editor->KeyCode(kDown | kShift);
    editor->KeyCode(kRight | kShift);
    EXPECT_EQ(editor->blockLastRow, 10);
    EXPECT_EQ(editor->blockLastTrack, 4);
    // Starting outside the block, Shift starts a new one at the anchor.
    GoTo(0, 30);
    editor->SetCursorTrack(6);
    editor->KeyCode(kDown | kShift);
    EXPECT_EQ(editor->blockFirstRow, 30);
    EXPECT_EQ(editor->blockLastRow, 31);
    EXPECT_EQ(editor->blockFirstTrack, 6);
    EXPECT_EQ(editor->blockLastTrack, 6);
    EXPECT_TRUE(editor->KeyCode(13 | kShift));  // Shift+Enter
    EXPECT_FALSE(editor->HasBlock());
}

// Because track 2 is locked, the swap changes nothing in any pattern. Unlocked, tracks 0 and 2
// trade instruments 1 and 3 in every pattern, track 1 keeps 2, and pattern 2, which has no events,
// is skipped. One undo restores both patterns.
TEST_F(BlockTest, SwapTracksInAllPatternsUnlessOneIsLocked) {
    Fill(0);
    Fill(1);
    delete[] song->patterns[2].events;
    song->patterns[2].events = nullptr;  // a pattern without events is left alone
    std::vector<uint8_t> before0 = Bytes(0), before1 = Bytes(1);
    patternEditorSettings.trackLocks[2] = 1;
    editor->Swap(0, 2, true);
    EXPECT_EQ(Bytes(0), before0);
    EXPECT_EQ(Bytes(1), before1);
    patternEditorSettings.trackLocks[2] = 0;
    editor->Swap(0, 2, true);
    for (int pattern : {0, 1})
        for (int row = 0; row < 64; ++row) {
            EXPECT_EQ(At(pattern, row, 0).instrument, 3);
            EXPECT_EQ(At(pattern, row, 2).instrument, 1);
            EXPECT_EQ(At(pattern, row, 1).instrument, 2);
        }
    EXPECT_EQ(song->patterns[2].events, nullptr);
    editor->Undo();
    EXPECT_EQ(Bytes(0), before0);
    EXPECT_EQ(Bytes(1), before1);
    // Tracks outside the track count are never swapped.
    EXPECT_FALSE(SwapTracks(*song, -1, 0, 8));
}

// The block was marked rows 100–127 of a 128-row pattern, which is then cut to 64 rows. Every
// operation must then leave the bytes alone and put nothing in the clipboard.
TEST_F(BlockTest, ABlockKeptFromALongerPatternStaysInsideItsPattern) {
    ASSERT_TRUE(ResizePatternRows(*song, 0, 128));
    Fill(0);
    MarkBlock(2, 100, 9, 127);
    ASSERT_TRUE(ResizePatternRows(*song, 0, 64));
    GoTo(1, 0);  // the block stays with pattern 0 while another one is shown
    const std::vector<std::function<void()>> operations = {
        [&] { editor->Copy(OperationScope::Block); },
        [&] { editor->Clear(OperationScope::Block); },
        [&] { editor->Transpose(12); },
        [&] { editor->Interpolate(OperationScope::Block, true); },
        [&] { editor->Reverse(OperationScope::Block); },
        [&] { editor->Remap(OperationScope::Block, 3, 4); },
    };
    const std::vector<uint8_t> before = Bytes(0);
    for (const auto& operation : operations) operation();
    EXPECT_EQ(Bytes(0), before) << "every corner lies past the pattern's 64 rows";
    EXPECT_TRUE(blockClipboard.Empty());

    // A block partly inside is cut at the pattern's last row and track count.
    MarkBlock(6, 60, 12, 127);
    // MarkBlock took the shown pattern, 1, so the block is put back on pattern 0. It is then cut
    // to tracks 6–7 (of 8, width 2) and rows 60–63 (height 4).
    editor->blockPattern = 0;
    editor->Copy(OperationScope::Block);
    EXPECT_EQ(blockClipboard.width, 2);
    EXPECT_EQ(blockClipboard.height, 4);
    editor->Clear(OperationScope::Block);
    EXPECT_TRUE(IsEmptyEvent(At(0, 63, 7)));
    EXPECT_FALSE(IsEmptyEvent(At(0, 59, 7)));
}

// Each operation must change pattern 0, leave exactly one history level under the pattern editor's
// scope for pattern 0, and undo to the same bytes.
TEST_F(BlockTest, EveryOperationIsOneUndoStepBackToTheExactBytes) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"clear block", [&] { editor->Clear(OperationScope::Block); }},
        {"cut track", [&] { editor->Cut(OperationScope::Track); }},
        {"paste pattern", [&] {
             // Pattern 1 is empty, so pasting it over the filled pattern 0 really changes the
             // bytes.
             CopyBlock(*song, PatternScope(*song, 1), patternClipboard);  // an empty pattern
             editor->Paste(OperationScope::Pattern);
         }},
        {"paste block", [&] {
             editor->Copy(OperationScope::Block);
             GoTo(0, 40);
             editor->Paste(OperationScope::Block);
         }},
        {"transpose", [&] { editor->Transpose(-12); }},
        {"interpolate right", [&] { editor->Interpolate(OperationScope::Track, false); }},
        {"reverse", [&] { editor->Reverse(OperationScope::Pattern); }},
        {"remap", [&] { editor->Remap(OperationScope::Pattern, 2, 9); }},
        {"expand", [&] { editor->Expand(); }},
        {"contract", [&] { editor->Contract(false); }},
        {"swap", [&] { editor->Swap(1, 4, false); }},
    };
    for (const Case& c : cases) {
        Fill(0);
        GoTo(0, 0);
        editor->SetCursorTrack(1);
        MarkBlock(1, 3, 4, 20);
        // The history is cleared on every pass so that Levels counts only this operation's steps.
        editHistory.Clear();
        std::vector<uint8_t> before = Bytes(0);
        c.run();
        EXPECT_NE(Bytes(0), before) << c.name << " changed nothing";
        EXPECT_EQ(editHistory.Levels(), 1u) << c.name;
        EXPECT_TRUE(editHistory.CanUndo({kPatternEditorScope, PatternKey(0)})) << c.name;
        ASSERT_TRUE(editor->Undo()) << c.name;
        EXPECT_EQ(Bytes(0), before) << c.name;
    }
}

// The generation is bumped as if a new song had come in, but the track clipboard still pastes its
// first event at row 0, track 5 of pattern 1.
TEST_F(BlockTest, ClipboardsOutliveTheSong) {
    Fill(0);
    editor->Copy(OperationScope::Track);
    ASSERT_FALSE(trackClipboard.Empty());
    const PatternEvent first = trackClipboard.events[0];
    ++songGeneration;  // another song would come in; the clipboard stays
    editor->SetCursorTrack(5);
    GoTo(1, 0);
    editor->Paste(OperationScope::Track);
    EXPECT_TRUE(At(1, 0, 5) == first);
    EXPECT_EQ(GetRow(), 0) << "track pastes keep the cursor";
}

// The copied block covers tracks 2–3 and rows 4–5 (2×2). Pasting it at row 10, track 6 moves the
// cursor down by its height to row 12. Clearing the block empties its cell at row 5, track 3. The
// track clipboard holds 64 rows, and the pattern clipboard is 8 tracks wide.
TEST_F(BlockTest, DefaultKeysReachTheirScopes) {
    Fill(0);
    MarkBlock(2, 4, 3, 5);
    GoTo(0, 10);
    editor->SetCursorTrack(6);
    EXPECT_TRUE(editor->KeyCode(0x192));  // Ctrl+Insert: copy block
    EXPECT_EQ(blockClipboard.width, 2);
    EXPECT_EQ(blockClipboard.height, 2);
    EXPECT_TRUE(editor->KeyCode(0x352));  // Shift+Insert: paste block at the cursor
    EXPECT_TRUE(At(0, 10, 6) == ReadEvent(*song, 0, 4, 2));
    EXPECT_EQ(GetRow(), 12);
    EXPECT_TRUE(editor->KeyCode(0x193));  // Ctrl+Delete: clear block
    EXPECT_TRUE(IsEmptyEvent(At(0, 5, 3)));
    EXPECT_TRUE(editor->KeyCode(0x35A));  // Shift+F7: copy track
    EXPECT_EQ(trackClipboard.width, 1);
    EXPECT_EQ(trackClipboard.height, 64);
    EXPECT_TRUE(editor->KeyCode(0x164));  // Ctrl+F7: copy pattern
    EXPECT_EQ(patternClipboard.width, 8);
    EXPECT_TRUE(editor->KeyCode(0x163));  // Ctrl+F6: cut pattern
    for (int track = 0; track < 8; ++track) EXPECT_TRUE(IsEmptyEvent(At(0, 63, track)));
    EXPECT_TRUE(editor->KeyCode(0x165));  // Ctrl+F8: paste pattern
    EXPECT_EQ(At(0, 63, 7).instrument, 8);
    EXPECT_EQ(GetRow(), 12) << "pattern pastes keep the cursor";
    // Locked cursor track: keyboard operations do nothing.
    patternEditorSettings.trackLocks[6] = 1;
    const std::vector<uint8_t> before = Bytes(0);
    EXPECT_TRUE(editor->KeyCode(0x163));
    EXPECT_EQ(Bytes(0), before);
}

}  // namespace

namespace {

// The optimizer renumbers patterns: the pattern editor's undo steps and its
// block mark follow their patterns, and a step of a removed pattern goes
// instead of writing into whichever pattern now has its number.
TEST_F(BlockTest, UndoAndTheBlockMarkFollowTheirPatternsWhenTheOptimizerRenumbers) {
    // Patterns 0–3 exist, but the orders play only 0, 1 and 3. Rearranging removes pattern 2 and
    // renumbers pattern 3 to 2, leaving 3 patterns.
    ASSERT_TRUE(ResizePatternRows(*song, 2, 64));
    AddPattern(64);          // 3
    SetOrders({0, 1, 3});    // 2 is never played: it goes, and 3 becomes 2
    Fill(2);
    Fill(3);
    At(2, 5, 0) = Event(11);  // what a wrong undo would write into the new 2
    // Begin before the change and Commit after it record one undo step for that pattern.
    auto edit = [&](int pattern) {
        PatternEditRecord record;
        record.Begin(*song, pattern);
        At(pattern, 5, 1) = Event(77);
        record.Commit(*song);
    };
    const std::vector<uint8_t> third = Bytes(3);
    edit(2);
    edit(3);
    const std::vector<uint8_t> thirdEdited = Bytes(3);
    // Order position 2 shows pattern 3 here, as the assertion on blockPattern confirms, so the
    // block is marked on pattern 3.
    GoTo(2, 0);
    MarkBlock(0, 0, 1, 3);
    ASSERT_EQ(editor->blockPattern, 3);

    ASSERT_TRUE(RearrangePatterns(*song));
    ASSERT_EQ(song->patternCount, 3);
    EXPECT_EQ(Bytes(2), thirdEdited);
    EXPECT_EQ(editor->blockPattern, 2);
    // The first undo reverts the edit of the old pattern 3, now numbered 2. The second undo finds
    // only the removed pattern's step, which was dropped, so it returns false and leaves the new
    // pattern 2 as it is.
    ASSERT_TRUE(editor->Undo());
    EXPECT_EQ(Bytes(2), third) << "the step followed its pattern";
    EXPECT_FALSE(editor->Undo()) << "the removed pattern's step went with it";
    EXPECT_EQ(Bytes(2), third);
}

}  // namespace
