// The pattern editor's undo in the one edit history: every kind of pattern
// edit is one step that undo takes back and redo makes again to the exact
// bytes of every pattern, through the song's door; steps that no longer
// fit the song go instead of writing into it.
#include <functional>
#include <string>
#include <vector>

#include "edit/edit_history.h"
#include "edit/song_door.h"
#include "editors/pattern_step.h"
#include "editor_fixture.h"

namespace {

class PatternStepTest : public EditorTest {
protected:
    std::vector<std::vector<uint8_t>> AllPatterns() const {
        std::vector<std::vector<uint8_t>> all;
        for (int p = 0; p < song->patternCount; ++p) all.push_back(Bytes(p));
        return all;
    }
    void MarkBlock(int firstTrack, int firstRow, int lastTrack, int lastRow) {
        editor->blockPattern = GetPattern();
        editor->blockFirstTrack = static_cast<int16_t>(firstTrack);
        editor->blockFirstRow = static_cast<int16_t>(firstRow);
        editor->blockLastTrack = static_cast<int16_t>(lastTrack);
        editor->blockLastRow = static_cast<int16_t>(lastRow);
    }
};

struct EditCase {
    std::string name;
    std::function<void(PatternEditor&)> run;
};

TEST_F(PatternStepTest, EveryEditIsOneStepThatUndoAndRedoTakeToTheExactBytes) {
    const std::vector<EditCase> cases = {
        {"note entry", [](PatternEditor& e) { e.EnterNote(2, 61); }},
        {"key off", [](PatternEditor& e) { e.KeyCode(activeKeyMap.codes[KeyKeyOff]); }},
        {"field entry", [](PatternEditor& e) {
             e.SetCursorField(3);
             e.KeyCode('F');
         }},
        {"delete field", [](PatternEditor& e) { e.DeleteField(); }},
        {"insert line", [](PatternEditor& e) { e.InsertLine(true); }},
        {"delete event", [](PatternEditor& e) { e.DeleteLine(false); }},
        {"clear block", [](PatternEditor& e) { e.Clear(OperationScope::Block); }},
        {"cut track", [](PatternEditor& e) { e.Cut(OperationScope::Track); }},
        {"paste", [](PatternEditor& e) {
             e.Copy(OperationScope::Block);
             e.MoveCursorTo(5, 30);
             e.Paste(OperationScope::Block);
         }},
        {"advanced paste", [](PatternEditor& e) {
             e.Copy(OperationScope::Block);
             e.MoveCursorTo(6, 40);
             PasteOptions options;
             options.fieldByField = true;
             options.mask[0] = 0;
             e.Paste(OperationScope::Block, options);
         }},
        {"transpose", [](PatternEditor& e) { e.Transpose(12); }},
        {"interpolate", [](PatternEditor& e) { e.Interpolate(OperationScope::Track, false); }},
        {"reverse", [](PatternEditor& e) { e.Reverse(OperationScope::Pattern); }},
        {"instrument remap", [](PatternEditor& e) { e.Remap(OperationScope::Pattern, 3, 17); }},
        {"longer", [](PatternEditor& e) { e.SetPatternLength(100); }},
        {"shorter", [](PatternEditor& e) { e.SetPatternLength(10); }},
        {"expand", [](PatternEditor& e) { e.Expand(); }},
        {"contract", [](PatternEditor& e) { e.Contract(false); }},
        {"swap tracks", [](PatternEditor& e) { e.Swap(0, 7, false); }},
        {"swap tracks in every pattern", [](PatternEditor& e) { e.Swap(1, 6, true); }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int p = 0; p < song->patternCount; ++p) {
            ASSERT_TRUE(ResizePatternRows(*song, p, p == 2 ? 32 : 64));
            Fill(p);
        }
        GoTo(0, 4);
        editor->SetCursorTrack(2);
        editor->SetCursorField(0);
        MarkBlock(1, 3, 4, 20);
        editHistory.Clear();
        const auto before = AllPatterns();
        songModified = 0;
        c.run(*editor);
        const auto after = AllPatterns();
        ASSERT_NE(after, before) << "the edit changed nothing";
        EXPECT_EQ(editHistory.Levels(), 1u);

        songModified = 0;
        const uint32_t generation = door::editGeneration;
        ASSERT_TRUE(editor->Undo());
        EXPECT_EQ(AllPatterns(), before);
        EXPECT_EQ(songModified, 1) << "undo changes the song through the door";
        EXPECT_NE(door::editGeneration, generation);
        ASSERT_TRUE(editor->Redo());
        EXPECT_EQ(AllPatterns(), after);
        ASSERT_TRUE(editor->Undo());
        EXPECT_EQ(AllPatterns(), before);
        EXPECT_FALSE(editor->Undo());
        EXPECT_EQ(editHistory.Levels(), 1u) << "the one step waits for redo";
    }
}

TEST_F(PatternStepTest, AnEditThatChangesNothingLeavesNoStep) {
    PatternEditRecord record;
    record.Begin(*song, 0);
    EXPECT_FALSE(record.Commit(*song));
    record.BeginAll(*song);
    EXPECT_FALSE(record.Commit(*song));
    EXPECT_EQ(editHistory.Levels(), 0u);
}

// A typed note keeps one row; a new length keeps the whole grid.
TEST_F(PatternStepTest, AStepCountsTheRowsItKeeps) {
    Fill(0);
    editor->EnterNote(0, 50);
    const size_t row = song->patternWidth * sizeof(PatternEvent);
    EXPECT_GE(editHistory.Bytes(), row);
    EXPECT_LT(editHistory.Bytes(), 4 * row + 256);
    editHistory.Clear();
    ASSERT_TRUE(editor->SetPatternLength(200));
    EXPECT_GE(editHistory.Bytes(), 64 * row) << "the 64-row grid it replaced";
}

// A step of a pattern changed since by another window is refused, with a
// message, instead of writing rows of another shape into the pattern; it
// leaves the history, and the edits of other patterns stay theirs.
TEST_F(PatternStepTest, AStepOfAPatternChangedSinceIsRefusedAndLeaves) {
    Fill(0);
    Fill(1);
    const auto beforeEdits = Bytes(1);
    GoTo(1, 0);
    editor->EnterNote(0, 40);  // pattern 1
    GoTo(0, 0);
    editor->EnterNote(0, 41);  // pattern 0
    // Another window's edit of pattern 0's length, outside the pattern
    // editor's history.
    ASSERT_TRUE(ResizePatternRows(*song, 0, 48));
    const auto resized = Bytes(0);
    EXPECT_FALSE(editor->Undo());
    EXPECT_EQ(Bytes(0), resized) << "the band of rows of a 64-row grid stayed out";
    EXPECT_EQ(editor->StatusLineText(), "Undo refused: pattern 0 has changed since note entry");
    EXPECT_FALSE(editor->Undo()) << "the refused step went";
    GoTo(1, 0);
    ASSERT_TRUE(editor->Undo());
    EXPECT_EQ(Bytes(1), beforeEdits);
}

TEST_F(PatternStepTest, StepsOfNarrowerGridsGoWhenTheTracksAreWidened) {
    Fill(0);
    editor->EnterNote(0, 40);
    song->SetTrackCount(12);
    ASSERT_EQ(song->patternWidth, 12);
    const auto widened = Bytes(0);
    EXPECT_FALSE(editor->Undo());
    EXPECT_EQ(Bytes(0), widened);
}

TEST_F(PatternStepTest, TheStepsStayWhenTheWindowClosesAndGoWithTheSong) {
    Fill(0);
    const auto before = Bytes(0);
    editor->EnterNote(0, 40);
    delete editor;
    editor = new PatternEditor({0, 0, 639, 479});
    EXPECT_TRUE(editHistory.CanUndo({kPatternEditorScope, PatternKey(0)}));
    ASSERT_TRUE(editor->Undo());
    EXPECT_EQ(Bytes(0), before);
}

}  // namespace

namespace {

// Undo and redo show what they changed: the cursor goes to the first row
// and track the step changed, which the view then shows, and the status
// line names the edit and where it was.
TEST_F(PatternStepTest, UndoAndRedoBringTheChangedRowIntoViewAndNameIt) {
    GoTo(0, 40);
    editor->EnterNote(2, 61);
    GoTo(0, 3);
    editor->SetCursorTrack(6);
    ASSERT_TRUE(editor->Undo());
    EXPECT_EQ(GetRow(), 40);
    EXPECT_EQ(editor->cursorTrack, 2);
    EXPECT_EQ(editor->StatusLineText(), "Undo: note entry, pattern 0 row 40");
    GoTo(0, 12);
    ASSERT_TRUE(editor->Redo());
    EXPECT_EQ(GetRow(), 40);
    EXPECT_EQ(editor->StatusLineText(), "Redo: note entry, pattern 0 row 40");
}

// Typing what a row already holds makes no undo step, yet the cursor moves
// on as for any typed note; a delete that clears nothing stays, so the next
// undo is the edit the user last saw.
TEST_F(PatternStepTest, AnEntryThatChangesNothingLeavesTheHistory) {
    GoTo(0, 10);
    editor->EditorNoteOn(61);
    editor->EditorNoteOff(61);
    editor->ProcessNotes();
    ASSERT_EQ(At(0, 10, 0).note, 61);
    const size_t levels = editHistory.Levels();
    GoTo(0, 10);
    editor->EditorNoteOn(61);
    editor->EditorNoteOff(61);
    editor->ProcessNotes();
    EXPECT_EQ(GetRow(), 11) << "a line typed again over itself walks on";
    EXPECT_EQ(editHistory.Levels(), levels);
    GoTo(0, 10);
    editor->SetCursorField(0);
    editor->DeleteField();
    editor->DeleteField();
    EXPECT_EQ(GetRow(), 11) << "the first delete moved on, the second changed nothing";
}

}  // namespace
