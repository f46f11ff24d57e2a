// The sample editor's operations on a small song: view and zoom, the
// selection, the loop markers, the edits, their undo and their failures.
#include <functional>
#include <string>
#include <vector>

#include "gui/dialog_box.h"
#include "editors/waveform_view.h"
#include "gui/text_field.h"
#include "sample_editor_fixture.h"

namespace {

// Frame i is (i * 37) % 255 - 127, so every value lies in -127..127 and fits an 8-bit frame; for
// example i = 0 gives -127, i = 1 gives -90 and i = 7 gives 4 - 127 = -123. Neighbouring frames
// differ, so any edit of a stretch shows in the data.
std::vector<int32_t> Pattern8(int count) {
    std::vector<int32_t> frames(count);
    for (int i = 0; i < count; ++i) frames[i] = (i * 37) % 255 - 127;
    return frames;
}

using SampleEditorEdits = SampleEditorScreen;

// Opening a 1000-frame sample views and selects all of it and sets SampleShownInEditor on the
// sample; closing the top window clears that flag again.
TEST_F(SampleEditorEdits, OpeningShowsAndSelectsTheWholeSampleAndMarksIt) {
    MakeSong(Pattern8(1000), false);
    AnsweringSampleEditor* editor = Open();
    EXPECT_EQ(editor->viewStart, 0);
    EXPECT_EQ(editor->viewLength, 1000);
    EXPECT_EQ(editor->selectionStart, 0);
    EXPECT_EQ(editor->selectionLength, 1000);
    EXPECT_EQ(editor->title, "Sample editor - 1.0 Test");
    EXPECT_EQ(editor->layoutNumber, 14u);
    EXPECT_TRUE(TheSample().editorFlags & SampleShownInEditor);
    manager->CloseTop();
    EXPECT_FALSE(TheSample().editorFlags & SampleShownInEditor);
}

// On 1000 frames the centre is 500, so a 100-frame view starts at 500 - 50 = 450.
TEST_F(SampleEditorEdits, ZoomKeepsTheCentreAndStaysInsideTheSample) {
    MakeSong(Pattern8(1000), false);
    AnsweringSampleEditor* editor = Open();
    editor->SetViewLength(100);
    EXPECT_EQ(editor->viewStart, 450);
    EXPECT_EQ(editor->viewLength, 100);
    editor->ZoomIn();  // 66 frames around the same centre
    EXPECT_EQ(editor->viewLength, 66);
    // The centre stays at 450 + 50 = 500 and the 66-frame view starts 33 before it, at 467.
    EXPECT_EQ(editor->viewStart, 450 + 50 - 33);
    editor->SetSelection(990, 10);
    editor->ShowSelection();
    EXPECT_EQ(editor->viewStart, 990);
    // ShowSelection made the view the 10 selected frames at 990; zooming out to 15 would reach
    // 1005, past the 1000 frames, so the start is pulled back to 1000 - 15 = 985.
    editor->ZoomOut();  // 15 frames would pass the end: kept inside
    EXPECT_EQ(editor->viewLength, 15);
    EXPECT_EQ(editor->viewStart, 985);
    // A view longer than the sample is clamped to the whole sample, starting at 0.
    editor->SetViewLength(5000);
    EXPECT_EQ(editor->viewLength, 1000);
    EXPECT_EQ(editor->viewStart, 0);
    // One frame still zooms out.
    editor->SetViewLength(1);
    editor->ZoomOut();
    EXPECT_EQ(editor->viewLength, 2);
}

// The first ShowAll only widens the view and keeps the 50-frame selection; the second selects all
// 1000 frames.
TEST_F(SampleEditorEdits, AllTwiceShowsThenSelectsEverything) {
    MakeSong(Pattern8(1000), false);
    AnsweringSampleEditor* editor = Open();
    editor->SetSelection(100, 50);
    editor->ShowSelection();
    editor->ShowAll();
    EXPECT_EQ(editor->viewStart, 0);
    EXPECT_EQ(editor->viewLength, 1000);
    EXPECT_EQ(editor->selectionLength, 50) << "the first press only shows";
    editor->ShowAll();
    EXPECT_EQ(editor->selectionStart, 0);
    EXPECT_EQ(editor->selectionLength, 1000);
}

TEST_F(SampleEditorEdits, OneToOneShowsOneFramePerPixel) {
    struct Case {
        int frames;
        int selectionStart;
        int viewStart;
        int viewLength;
    };
    // The display is 500 pixels wide.
    for (Case c : {Case{100, 0, 0, 100}, Case{100, 50, 0, 100}, Case{2000, 700, 700, 500}, Case{2000, 1800, 1500, 500}}) {
        MakeSong(Pattern8(c.frames), false);
        // Opening at 512 gives a display 500 pixels wide; the ASSERT below stops the loop if that
        // changes.
        AnsweringSampleEditor* editor = Open(512);
        ASSERT_EQ(editor->displayWidth, 500);
        editor->SetSelection(c.selectionStart, 1);
        editor->ShowOneToOne();
        EXPECT_EQ(editor->viewStart, c.viewStart) << c.frames << " from " << c.selectionStart;
        EXPECT_EQ(editor->viewLength, c.viewLength) << c.frames << " from " << c.selectionStart;
        // This is 500 / 100 = 5 pixels per frame for the short sample and 1 for the long one, so
        // frame viewStart + 7 sits at pixel 35 or 7 and maps back to the same frame.
        int pixelsPerFrame = 500 / editor->viewLength;
        EXPECT_EQ(editor->PixelOfFrame(editor->viewStart + 7), 7 * pixelsPerFrame);
        EXPECT_EQ(editor->FrameAtPixel(7 * pixelsPerFrame), editor->viewStart + 7);
        manager->CloseTop();
    }
}

// On an empty sample the view length stays 1, so frame and pixel conversions have a nonzero length
// to divide by.
TEST_F(SampleEditorEdits, EmptySampleDividesByNothing) {
    MakeSong({}, true);
    AnsweringSampleEditor* editor = Open();
    EXPECT_EQ(editor->FrameCount(), 0u);
    EXPECT_EQ(editor->viewLength, 1);
    EXPECT_EQ(editor->FrameAtPixel(300), 0);
    EXPECT_EQ(editor->PixelOfFrame(0), 0);
    // Each parameterless operation is called on the empty sample through a member pointer;
    // afterwards the sample must still have no frames and the view length must still be 1.
    for (void (SampleEditor::*operation)() :
         {&SampleEditor::ZoomIn, &SampleEditor::ZoomOut, &SampleEditor::ShowAll, &SampleEditor::ShowSelection,
          &SampleEditor::ShowOneToOne, &SampleEditor::DeleteSelection, &SampleEditor::TrimToSelection,
          &SampleEditor::CopySelection, &SampleEditor::FixLoop, &SampleEditor::PlaySelection}) {
        (editor->*operation)();
    }
    editor->ApplyEffect(SampleEffect::Maximize);
    manager->RefreshDirty();
    EXPECT_EQ(TheSample().length, 0u);
    EXPECT_EQ(editor->viewLength, 1);
}

// Deleting the whole selection of a looped sample leaves no frames, an empty selection and both
// loop markers at 0; songModified counts one change.
TEST_F(SampleEditorEdits, DeletingEverythingLeavesAnEmptySample) {
    MakeSong(Pattern8(300), true, LoopForward, 10, 200);
    AnsweringSampleEditor* editor = Open();
    editor->DeleteSelection();
    EXPECT_EQ(TheSample().length, 0u);
    EXPECT_EQ(editor->selectionLength, 0);
    EXPECT_EQ(TheSample().loopStart, 0u);
    EXPECT_EQ(TheSample().loopEnd, 0u);
    EXPECT_EQ(songModified, 1);
    manager->RefreshDirty();
}

// Deleting frames 1 and 2 of {1..6} removes the values 2 and 3, and the selection then covers all
// four frames that remain.
TEST_F(SampleEditorEdits, DeleteTrimAndInsertMoveTheRightFrames) {
    MakeSong({1, 2, 3, 4, 5, 6}, false);
    AnsweringSampleEditor* editor = Open();
    editor->SetSelection(1, 2);
    editor->DeleteSelection();
    EXPECT_EQ(Frames(), (std::vector<int32_t>{1, 4, 5, 6}));
    EXPECT_EQ(editor->selectionLength, 4);
    editor->SetSelection(1, 2);
    // Trimming to frames 1 and 2 of {1, 4, 5, 6} keeps only 4 and 5.
    editor->TrimToSelection();
    EXPECT_EQ(Frames(), (std::vector<int32_t>{4, 5}));
    sampleDialogValues.silence = 3;
    editor->SetSelection(1, 1);
    // Three silent frames go in at the selection start, frame 1, and do not replace the selected
    // frame; the selection becomes the 3 inserted frames.
    editor->InsertSilence();
    EXPECT_EQ(Frames(), (std::vector<int32_t>{4, 0, 0, 0, 5}));
    EXPECT_EQ(editor->selectionStart, 1);
    EXPECT_EQ(editor->selectionLength, 3);
    // With answer false the dialog is cancelled, and the sample keeps its 5 frames.
    editor->answer = false;
    editor->InsertSilence();
    EXPECT_EQ(Frames().size(), 5u) << "cancelled";
}

TEST_F(SampleEditorEdits, PasteConvertsTheClipboardWidth) {
    struct Case {
        const char* name;
        bool clipboardSixteen;
        std::vector<int32_t> clipboard;
        bool sampleSixteen;
        std::vector<int32_t> expected;
    };
    // From 8 to 16 bits each value is multiplied by 256 (-2 becomes -512, 127 becomes 32512); from
    // 16 to 8 bits only the high byte is kept (256 becomes 1, 32767 becomes 127). Equal widths
    // copy the values unchanged.
    for (const Case& c : {Case{"8 into 16", false, {1, -2, 127}, true, {1000, 256, -512, 32512, 2000}},
                          Case{"16 into 8", true, {256, -512, 32767}, false, {10, 1, -2, 127, 20}},
                          Case{"8 into 8", false, {1, -2, 127}, false, {10, 1, -2, 127, 20}}}) {
        // The clipboard is taken from a song of its own width.
        MakeSong(c.clipboard, c.clipboardSixteen);
        AnsweringSampleEditor* source = Open();
        source->CopySelection();
        manager->CloseTop();
        ASSERT_FALSE(sampleClipboard.Empty());
        ASSERT_EQ(sampleClipboard.frames, 3u);

        MakeSong(c.sampleSixteen ? std::vector<int32_t>{1000, 2000} : std::vector<int32_t>{10, 20}, c.sampleSixteen);
        AnsweringSampleEditor* editor = Open();
        // An empty selection at frame 1 inserts the 3 clipboard frames between the two existing
        // frames without replacing any, and the selection becomes the pasted frames.
        editor->SetSelection(1, 0);
        editor->PasteClipboard();
        EXPECT_EQ(Frames(), c.expected) << c.name;
        EXPECT_EQ(editor->selectionStart, 1) << c.name;
        EXPECT_EQ(editor->selectionLength, 3) << c.name;
        manager->CloseTop();
    }
}

// Cutting frames 2 and 3 of {1, 2, 3, 4} puts 3 and 4 on the clipboard; pasting at frame 0 with an
// empty selection puts them in front of 1 and 2.
TEST_F(SampleEditorEdits, CutCopiesThenDeletes) {
    MakeSong({1, 2, 3, 4}, false);
    AnsweringSampleEditor* editor = Open();
    editor->SetSelection(2, 2);
    editor->CutSelection();
    EXPECT_EQ(Frames(), (std::vector<int32_t>{1, 2}));
    editor->SetSelection(0, 0);
    editor->PasteClipboard();
    EXPECT_EQ(Frames(), (std::vector<int32_t>{3, 4, 1, 2}));
}

// The clipboard holds the whole sample {10, 20, 30}. Mixed at 100 % from frame 2, its first frame
// adds to 30, giving 40, and its other two frames run past the end, so the sample grows by two
// frames holding 20 and 30.
TEST_F(SampleEditorEdits, MixExtendsTheSampleWhenTheClipboardReachesPastItsEnd) {
    MakeSong({10, 20, 30}, false);
    AnsweringSampleEditor* editor = Open();
    editor->CopySelection();
    sampleDialogValues.mixVolume = 100;
    editor->SetSelection(2, 1);
    editor->MixClipboard();
    EXPECT_EQ(Frames(), (std::vector<int32_t>{10, 20, 40, 20, 30}));
    // The selection afterwards covers all 3 mixed frames, including the two added at the end.
    EXPECT_EQ(editor->selectionStart, 2);
    EXPECT_EQ(editor->selectionLength, 3);
    editor->answer = false;
    editor->MixClipboard();
    EXPECT_EQ(Frames(), (std::vector<int32_t>{10, 20, 40, 20, 30})) << "cancelled";
}

// Invert and reverse change only the selected frames 1 and 2: 20 and 30 become -20 and -30, then
// swap places.
TEST_F(SampleEditorEdits, EffectsActOnTheSelectionOnly) {
    MakeSong({10, 20, 30, 40}, false);
    AnsweringSampleEditor* editor = Open();
    editor->SetSelection(1, 2);
    editor->ApplyEffect(SampleEffect::Invert);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{10, -20, -30, 40}));
    editor->ApplyEffect(SampleEffect::Reverse);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{10, -30, -20, 40}));
    // A cancelled effect dialog changes no frame and does not count as a change of the song.
    editor->answer = false;
    songModified = 0;
    editor->ApplyEffect(SampleEffect::Volume);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{10, -30, -20, 40})) << "cancelled";
    EXPECT_EQ(songModified, 0);
}

// With an empty selection FixLoop leaves the frames as they were; with the whole sample selected
// it changes them so the frames at the loop start (100) and the loop end (300) hold the same
// value.
TEST_F(SampleEditorEdits, FixLoopWithoutSelectionChangesNothing) {
    std::vector<int32_t> frames = Pattern8(400);
    MakeSong(frames, false, LoopForward, 100, 300);
    AnsweringSampleEditor* editor = Open();
    editor->SetSelection(50, 0);
    editor->FixLoop();
    EXPECT_EQ(Frames(), frames);
    editor->SetSelection(0, 400);
    editor->FixLoop();
    std::vector<int32_t> fixed = Frames();
    EXPECT_NE(fixed, frames);
    EXPECT_EQ(fixed[100], fixed[300]);
}

// Every edit of a looped sample whose loop tail covers real frames, then
// undo: the exact bytes come back, the tail over them too.
TEST_F(SampleEditorEdits, UndoRestoresTheExactBytesAfterEachEdit) {
    struct Case {
        const char* name;
        std::function<void(SampleEditor&)> edit;
    };
    const std::vector<Case> cases = {
        {"volume", [](SampleEditor& e) { e.ApplyEffect(SampleEffect::Volume); }},
        {"maximize", [](SampleEditor& e) { e.ApplyEffect(SampleEffect::Maximize); }},
        {"fade", [](SampleEditor& e) { e.ApplyEffect(SampleEffect::Fade); }},
        {"silence", [](SampleEditor& e) { e.ApplyEffect(SampleEffect::Silence); }},
        {"reverse", [](SampleEditor& e) { e.ApplyEffect(SampleEffect::Reverse); }},
        {"echo", [](SampleEditor& e) { e.ApplyEffect(SampleEffect::Echo); }},
        {"invert", [](SampleEditor& e) { e.ApplyEffect(SampleEffect::Invert); }},
        {"fix loop", [](SampleEditor& e) { e.FixLoop(); }},
        {"delete", [](SampleEditor& e) { e.DeleteSelection(); }},
        {"trim", [](SampleEditor& e) { e.TrimToSelection(); }},
        {"insert silence", [](SampleEditor& e) { e.InsertSilence(); }},
        {"paste", [](SampleEditor& e) {
             e.CopySelection();
             e.PasteClipboard();
         }},
        {"mix", [](SampleEditor& e) {
             e.CopySelection();
             e.MixClipboard();
         }},
    };
    // A fade end of 0 makes the fade change the frames, and an echo delay of 10 lies well inside
    // the 300-frame selection.
    sampleDialogValues.fadeEnd = 0;
    sampleDialogValues.echoDelay = 10;
    for (bool sixteenBit : {false, true}) {
        for (const Case& c : cases) {
            // For 16 bits the pattern is multiplied by 200, so values reach up to 127 * 200 =
            // 25400 and still fit.
            std::vector<int32_t> frames = Pattern8(600);
            if (sixteenBit)
                for (int32_t& f : frames) f *= 200;
            // The loop runs from frame 50 to 150, so it holds 100 frames, the length compared at
            // the end of each case.
            Sample& sample = MakeSong(frames, sixteenBit, LoopForward, 50, 150);
            AnsweringSampleEditor* editor = Open();
            editor->SetSelection(40, 300);
            // Each case edits the frames 40 to 339, which overlap both loop markers.
            c.edit(*editor);
            const std::vector<int32_t> edited = Frames();
            editor->Undo();
            EXPECT_EQ(Frames(), frames) << c.name << (sixteenBit ? " 16-bit" : " 8-bit");
            // Undo must leave the width flag as the sample was made and no other flag bit set.
            EXPECT_EQ(sample.flags, sixteenBit ? Sample16Bit : 0) << c.name;
            // The same step redoes the edit and undoes it again.
            editor->Redo();
            EXPECT_EQ(Frames(), edited) << c.name;
            editor->Undo();
            EXPECT_EQ(Frames(), frames) << c.name;
            // After undo the whole sample, 600 frames, is selected.
            EXPECT_EQ(editor->selectionLength, 600) << c.name;
            // The loop tail is in place again for the mixer.
            uint32_t frameBytes = FrameBytes(sixteenBit);
            // The loop markers are byte offsets into data (the 16-bit cases elsewhere show them at
            // twice the frame), so this compares the 100 frames from the loop end with the loop's
            // first 100 frames, 100 * FrameBytes bytes.
            EXPECT_EQ(0, std::memcmp(sample.data + sample.loopEnd, sample.data + sample.loopStart, 100 * frameBytes)) << c.name;
            manager->CloseTop();
        }
    }
}

// A 500-frame 16-bit sample, so every expected marker is twice its frame. Moving the start past
// the end stops it at the end, a start of -5 becomes 0, an end of frame 900 stops at 1000 (frame
// 500), and a start of 150 past the end at 120 stops at 240.
TEST_F(SampleEditorEdits, LoopMarkersStayInOrderInsideTheDataAndRemakeTheTail) {
    std::vector<int32_t> frames = Pattern8(500);
    Sample& sample = MakeSong(frames, true, LoopForward, 100, 200);
    AnsweringSampleEditor* editor = Open();
    struct Case {
        bool start;
        int64_t frame;
        uint32_t loopStart;
        uint32_t loopEnd;
    };
    for (Case c : {Case{true, 50, 100, 400}, Case{true, 300, 400, 400}, Case{true, -5, 0, 400},
                   Case{false, 900, 0, 1000}, Case{false, 120, 0, 240}, Case{true, 150, 240, 240},
                   Case{false, 10, 240, 480}}) {
        if (c.start) editor->MoveLoopStart(c.frame);
        else editor->MoveLoopEnd(c.frame);
        // Frame 10 is the last case: the end is tried left of the start at 240, then moved on to
        // frame 240, giving the expected byte 480.
        if (c.frame == 10) {
            // Loop end left of loop start goes no further than loop start.
            EXPECT_EQ(sample.loopEnd, sample.loopStart);
            editor->MoveLoopEnd(240);
        }
        EXPECT_EQ(sample.loopStart, c.loopStart) << c.frame;
        EXPECT_EQ(sample.loopEnd, c.loopEnd) << c.frame;
        if (sample.loopEnd > sample.loopStart) {
            // Two bytes are one 16-bit frame: the frame at the loop end must equal the one at the
            // loop start whenever the loop has frames.
            EXPECT_EQ(0, std::memcmp(sample.data + sample.loopEnd, sample.data + sample.loopStart, 2)) << c.frame;
        }
        EXPECT_EQ(Frames(), frames) << "moving a marker changes no frame";
    }
    // The test expects songModified to be 1 after all the moves.
    EXPECT_EQ(songModified, 1);
}

TEST_F(SampleEditorEdits, DraggingSelectsAndMovesTheLoopEnd) {
    Sample& sample = MakeSong(Pattern8(600), false, LoopForward, 0, 600);
    // Opening at 612 gives 600 pixels for 600 frames, so pixel offsets from the corner are frame
    // numbers.
    AnsweringSampleEditor* editor = Open(612);  // 600 pixels: one frame per pixel
    gui::Point corner = editor->ClientOrigin() + editor->waveform->rect.TopLeft();
    // The row is below the marker strip, in the middle of the waveform's height.
    int middle = corner.y + WaveformView::kMarkerStrip + editor->displayHeight / 2;
    // A selection from frame 300 back to frame 100.
    MoveTo(corner.x + 300, middle);
    Press();
    Then([&] { MoveTo(corner.x + 100, middle); });
    Then([] { Release(); });
    Pump();
    EXPECT_EQ(editor->selectionStart, 100);
    // Pressing at 300 and releasing at 100 selects from 100 to 300 with both ends included, 201
    // frames.
    EXPECT_EQ(editor->selectionLength, 201);
    // The loop end marker sits on the strip below at frame 600.
    int strip = corner.y + WaveformView::kMarkerStrip + editor->displayHeight + 3;
    MoveTo(corner.x + 597, strip);
    Press();
    Then([&] { MoveTo(corner.x + 400, strip); });
    Then([] { Release(); });
    Pump();
    EXPECT_EQ(sample.loopEnd, 400u);
    // The loop starts at 0, so after the end moves to 400 the frame there must equal frame 0.
    EXPECT_EQ(sample.data[400], sample.data[0]) << "the tail follows the loop end";
    EXPECT_FALSE(editor->draggingLoopEnd);
}

// The sustain loop's markers move through the door, in order and inside
// the data; each drag is one step of the window's history, and its type
// goes off, forward, ping-pong and off again. Turned on with no frames in
// it, it takes the selection.
TEST_F(SampleEditorEdits, SustainLoopMarkersAndTypeAreUndoneInTheWindow) {
    // The sample is 16-bit, so sustain offsets are checked as frames times 2; the forward loop
    // stays at frames 100 to 500 throughout.
    Sample& sample = MakeSong(Pattern8(600), true, LoopForward, 100, 500);
    AnsweringSampleEditor* editor = Open();
    editor->SetSelection(50, 100);
    const std::vector<int32_t> frames = Frames();
    // The sustain loop starts off with no frames, so turning it on takes the selection, frames 50
    // to 150.
    editor->CycleSustainLoop();
    EXPECT_EQ(sample.sustainLoopType, LoopForward);
    EXPECT_EQ(sample.sustainLoopStart, 50u * 2);
    EXPECT_EQ(sample.sustainLoopEnd, 150u * 2);
    editor->CycleSustainLoop();
    EXPECT_EQ(sample.sustainLoopType, LoopPingPong);
    EXPECT_EQ(sample.sustainLoopEnd, 150u * 2) << "a loop with frames keeps them";
    struct Move {
        bool start;
        int64_t frame;
        uint32_t wantStart, wantEnd;
    };
    // The end goes to 400, then 900 stops at 600 frames; a start of 700 stops at the end, 600; a
    // start of -5 becomes 0; an end of 10 is then after the start and stays.
    for (Move m : {Move{false, 400, 50, 400}, Move{false, 900, 50, 600}, Move{true, 700, 600, 600},
                   Move{true, -5, 0, 600}, Move{false, 10, 0, 10}}) {
        if (m.start) editor->MoveSustainStart(m.frame);
        else editor->MoveSustainEnd(m.frame);
        EXPECT_EQ(sample.sustainLoopStart, m.wantStart * 2) << m.frame;
        EXPECT_EQ(sample.sustainLoopEnd, m.wantEnd * 2) << m.frame;
    }
    EXPECT_EQ(sample.loopStart, 200u) << "the loop is another";
    EXPECT_EQ(Frames(), frames) << "moving a marker changes no frame";
    EXPECT_EQ(songModified, 1);
    // Each move above was a step: undo walks them back to no sustain loop.
    for (int i = 0; i < 7 && editor->CanUndo(); ++i) editor->Undo();
    EXPECT_EQ(sample.sustainLoopType, LoopOff);
    EXPECT_EQ(sample.sustainLoopEnd, 0u);
    editor->SetSelection(50, 100);  // the undo selected everything
    editor->CycleSustainLoop();
    editor->CycleSustainLoop();
    // Three presses take off through forward and ping-pong back to off.
    editor->CycleSustainLoop();
    EXPECT_EQ(sample.sustainLoopType, LoopOff);
    EXPECT_EQ(sample.sustainLoopEnd, 150u * 2) << "its frames stay while it is off";
    // Nothing selected: the whole sample.
    sample.sustainLoopStart = sample.sustainLoopEnd = 0;
    editor->SetSelection(0, 0);
    editor->CycleSustainLoop();
    EXPECT_EQ(sample.sustainLoopEnd, 600u * 2);
}

// An edit that shortens the sample ends the sustain loop with the data,
// as it does the loop; the preview of the selection plays it once, with
// neither loop.
TEST_F(SampleEditorEdits, ShorteningKeepsTheSustainLoopInsideAndThePreviewHasNone) {
    // An 8-bit sample, so the sustain offsets set below are also frame numbers.
    Sample& sample = MakeSong(Pattern8(600), false);
    sample.sustainLoopType = LoopForward;
    sample.sustainLoopStart = 300;
    sample.sustainLoopEnd = 600;
    AnsweringSampleEditor* editor = Open();
    editor->SetSelection(0, 100);
    editor->PlaySelection();
    // The preview copy of the selection has its sustain loop off and emptied.
    EXPECT_EQ(editor->PreviewSample().sustainLoopType, LoopOff);
    EXPECT_EQ(editor->PreviewSample().sustainLoopEnd, 0u);
    editor->StopPreview();
    editor->SetSelection(400, 200);
    // Deleting frames 400 to 599 leaves 400 frames, so the sustain end at 600 is pulled back to
    // 400 and the start at 300 stays.
    editor->DeleteSelection();
    ASSERT_EQ(TheSample().length, 400u);
    EXPECT_EQ(TheSample().sustainLoopStart, 300u);
    EXPECT_EQ(TheSample().sustainLoopEnd, 400u);
    editor->SetSelection(0, 200);
    // Trimming to the first 200 frames puts both sustain markers at 200, the new end of the data.
    editor->TrimToSelection();
    EXPECT_EQ(TheSample().sustainLoopStart, 200u);
    EXPECT_EQ(TheSample().sustainLoopEnd, 200u);
    // Two undos undo the trim and then the delete, bringing back the sustain end at 600.
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(TheSample().sustainLoopEnd, 600u) << "undo brings back the record as it was";
}

// A press on a strip takes the nearer marker: the sustain loop's where it
// is nearer than the loop's, the loop's where both are as near.
TEST_F(SampleEditorEdits, DraggingMovesTheNearerOfTheTwoLoopsMarkers) {
    Sample& sample = MakeSong(Pattern8(600), false, LoopForward, 100, 500);
    sample.sustainLoopType = LoopForward;
    sample.sustainLoopStart = 300;
    sample.sustainLoopEnd = 500;
    AnsweringSampleEditor* editor = Open(612);  // one frame per pixel
    gui::Point corner = editor->ClientOrigin() + editor->waveform->rect.TopLeft();
    // The top row is 3 pixels into the marker strip above the waveform, the bottom row 3 pixels
    // into the strip below it; the cases drag start markers on the top row and end markers on the
    // bottom one.
    const int top = corner.y + 3;
    const int bottom = corner.y + WaveformView::kMarkerStrip + editor->displayHeight + 3;
    struct Drag {
        int y, from, to;
        uint32_t loopStart, loopEnd, sustainStart, sustainEnd;
    };
    // At 302 the sustain start at 300 is 2 pixels away and the loop start 202, so the sustain
    // start moves to 250. At 104 the loop start is 4 away and moves to 120. At 500 both ends are
    // equally near and the loop's moves to 450. At 499 the sustain end is 1 away, the loop end 49,
    // so the sustain end moves to 550.
    for (Drag d : {Drag{top, 302, 250, 100, 500, 250, 500}, Drag{top, 104, 120, 120, 500, 250, 500},
                   Drag{bottom, 500, 450, 120, 450, 250, 500}, Drag{bottom, 499, 550, 120, 450, 250, 550}}) {
        MoveTo(corner.x + d.from, d.y);
        Press();
        Then([&] { MoveTo(corner.x + d.to, d.y); });
        Then([] { Release(); });
        Pump();
        EXPECT_EQ(sample.loopStart, d.loopStart) << d.from;
        EXPECT_EQ(sample.loopEnd, d.loopEnd) << d.from;
        EXPECT_EQ(sample.sustainLoopStart, d.sustainStart) << d.from;
        EXPECT_EQ(sample.sustainLoopEnd, d.sustainEnd) << d.from;
    }
    // Every release must clear both sustain drag flags.
    EXPECT_FALSE(editor->draggingSustainStart || editor->draggingSustainEnd);
}

// Resizes fail when there is no memory: the message, and the sample
// and selection as they were.
void* NoMemory(size_t) { return nullptr; }

// The clipboard holds {1, 2, 3, 4} before allocation fails, so paste has frames to insert.
TEST_F(SampleEditorEdits, FailedResizesLeaveSampleAndSelectionAsTheyWere) {
    std::vector<int32_t> frames = {1, 2, 3, 4};
    Sample& sample = MakeSong(frames, false);
    AnsweringSampleEditor* editor = Open();
    editor->CopySelection();
    editor->SetSelection(1, 2);
    // The data pointer is kept to show the sample's buffer is not replaced by a failed edit.
    const int8_t* data = sample.data;
    // From here on every allocation through the hooks returns nullptr.
    sampleMemoryHooks.allocate = NoMemory;
    std::vector<std::string> messages;
    // Queues a step that records the title of the top window if it is a dialog box, else "none",
    // and closes it; one is queued before each failing call.
    auto expectMessage = [&] {
        Then([&] {
            auto* box = dynamic_cast<gui::DialogBox*>(manager->top);
            messages.push_back(box ? box->title : "none");
            manager->CloseTop();
        });
    };
    for (void (SampleEditor::*operation)() : {&SampleEditor::PasteClipboard, &SampleEditor::InsertSilence}) {
        expectMessage();
        (editor->*operation)();
        EXPECT_EQ(Frames(), frames);
        EXPECT_EQ(sample.data, data);
        EXPECT_EQ(editor->selectionStart, 1);
        EXPECT_EQ(editor->selectionLength, 2);
    }
    // Every edit works on a copy (which then is the undo step): without
    // memory for it even a deletion changes nothing and says so.
    expectMessage();
    editor->DeleteSelection();
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(sample.data, data);
    // Each of the three failures showed one dialog titled Error.
    EXPECT_EQ(messages, (std::vector<std::string>{"Error", "Error", "Error"}));
    // The hook is cleared so later allocations in the fixture work again.
    sampleMemoryHooks.allocate = nullptr;
}

TEST_F(SampleEditorEdits, ZoomKeysAndButtons) {
    MakeSong(Pattern8(900), false);
    AnsweringSampleEditor* editor = Open();
    // Key returns true when the key was taken; '+' gives 600 of 900 frames, two thirds, and '-'
    // gives 900 again.
    EXPECT_TRUE(manager->Key('+'));
    EXPECT_EQ(editor->viewLength, 600);
    EXPECT_TRUE(manager->Key('-'));
    EXPECT_EQ(editor->viewLength, 900);
}

// A plain SampleEditor, not the answering one, so the Insert silence dialog is really shown and
// answered by clicking its OK button.
TEST_F(SampleEditorEdits, InsertSilenceDialogAnswersOk) {
    MakeSong({5, 6}, false);
    auto* editor = new SampleEditor({10, 10, 611, 309}, 1, 0);
    manager->Open(editor);
    editor->SetSelection(1, 0);
    sampleDialogValues.silence = 2;
    std::string title;
    Then([&] {
        auto* dialog = dynamic_cast<gui::DialogBox*>(manager->top);
        ASSERT_NE(dialog, nullptr);
        title = dialog->title;
        // Each OK button among the dialog's event zones is clicked 4 pixels inside its top left
        // corner.
        for (gui::EventZone* zone = dialog->head; zone; zone = zone->next) {
            if (!dynamic_cast<gui::OKButton*>(zone)) continue;
            gui::Point at = dialog->ClientOrigin() + zone->rect.TopLeft();
            Click(at.x + 4, at.y + 4);
        }
    });
    Idle(5);
    editor->InsertSilence();
    EXPECT_EQ(title, "Insert silence");
    // Two silent frames go in at frame 1, between 5 and 6.
    EXPECT_EQ(Frames(), (std::vector<int32_t>{5, 0, 0, 6}));
}

}  // namespace

namespace {

// One frame of 127 among 100000 zero frames; the view holds more frames than there are pixels, so
// many frames share each column.
TEST_F(SampleEditorEdits, ZoomedOutDisplayKeepsASingleFramePeak) {
    std::vector<int32_t> frames(100000, 0);
    frames[54321] = 127;
    MakeSong(frames, false);
    SampleEditor* editor = Open();
    manager->RefreshDirty();
    ASSERT_GT(editor->viewLength, editor->displayWidth);
    gui::Point corner = editor->ClientOrigin() + editor->waveform->rect.TopLeft();
    int x = editor->PixelOfFrame(54321);
    // The peak row is looked up with the value 127 times 256, the scale ValueY is given here.
    int peak = editor->waveform->ValueY(127 * 256);
    bool drawn = false;
    // The three columns around the peak's pixel are checked at the peak row for colour 2.
    for (int column = x - 1; column <= x + 1; ++column) drawn |= At(corner.x + column, corner.y + peak) == 2;
    EXPECT_TRUE(drawn) << "the peak's column reaches the top";
}

}  // namespace
