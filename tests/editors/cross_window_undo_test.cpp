// Undo across windows: each window takes back its own edits of the object
// it shows, a step goes back only onto the version of its object it
// replaced, and one user action is one step whichever windows it touches.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "edit/edit_history.h"
#include "edit/instrument_edits.h"
#include "edit/instrument_list_edits.h"
#include "edit/property_undo.h"
#include "edit/song_door.h"
#include "editors/block_operations.h"
#include "editors/instrument_editor.h"
#include "editors/instrument_fields.h"
#include "editors/optimizer.h"
#include "editors/order_edits.h"
#include "editors/pattern_grid.h"
#include "editors/pattern_step.h"
#include "sample_editor_fixture.h"
#include "settings/instrument_library.h"
#include "settings/library_files.h"
#include "song/formats/byte_io.h"
#include "song/formats/native_module.h"
#include "test_support.h"

namespace {

constexpr uint32_t kCtrlZ = 26, kCtrlY = 25;

class AnsweringInstrumentEditor : public InstrumentEditor {
public:
    using InstrumentEditor::InstrumentEditor;
    bool AskConvert() override { return true; }
};

// An 8-bit mono WAV of `frames` frames in a folder of the test's own.
std::string WriteWav(uint32_t frames) {
    std::string wav = "RIFF";
    auto put = [&wav](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) wav.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(36 + frames, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(8000, 4), put(1, 2), put(8, 2);
    wav += "data";
    put(frames, 4);
    for (uint32_t i = 0; i < frames; ++i) wav.push_back(static_cast<char>(128 + (i * 5) % 100));
    const std::string file = MakeTempDirectory() + "/hat.wav";
    std::ofstream(file, std::ios::binary) << wav;
    return file;
}

class CrossWindowUndo : public SampleEditorScreen {
protected:
    void SetUp() override {
        SampleEditorScreen::SetUp();
        currentInstrument = 1;
    }
    void TearDown() override {
        SampleEditorScreen::TearDown();
        editHistory.Clear();
        currentInstrument = 0;
    }
    // A second instrument whose one sample holds `frames` 8-bit frames.
    static void AddSecondInstrument(const std::vector<int32_t>& frames) {
        Song& song = *currentSong;
        auto* instruments = new Instrument[2];
        instruments[0] = song.instruments[0];
        UpdateSampleAddress(&instruments[0].samples[0]);
        delete[] song.instruments;
        song.instruments = instruments;
        song.instrumentCount = 2;
        Instrument& second = song.instruments[1];
        InitInstrument(second);
        ASSERT_TRUE(SetSampleCount(second, 1));
        Sample& sample = second.samples[0];
        InitSample(sample);
        ASSERT_EQ(AllocateSampleData(&sample, static_cast<uint32_t>(frames.size())), 0);
        sample.length = static_cast<uint32_t>(frames.size());
        for (size_t i = 0; i < frames.size(); ++i) WriteFrame(sample.data, false, static_cast<uint32_t>(i), frames[i]);
        PrepareLoopTail(&sample);
        RegisterSample(&sample);
    }
    AnsweringSampleEditor* OpenSampleEditor(int number, int index) {
        auto* editor = new AnsweringSampleEditor({10, 10, 621, 309}, number, index);
        manager->Open(editor);
        return editor;
    }
    AnsweringInstrumentEditor* OpenInstrumentEditor() {
        auto* editor = new AnsweringInstrumentEditor({0, 0, 465, 405});
        manager->Open(editor);
        manager->RefreshDirty();
        return editor;
    }
    static std::vector<uint8_t> BytesOf(const Sample& sample) {
        Sample copy;
        EXPECT_TRUE(door::CopySampleForEdit(sample, copy));
        std::vector<uint8_t> bytes(copy.data, copy.data + copy.length);
        FreeSample(copy);
        return bytes;
    }
};

// Ctrl+Z in the window of one sample takes back that sample's edit, not
// the later one made in the window of another sample.
TEST_F(CrossWindowUndo, EachSampleEditorTakesBackTheEditsOfItsOwnSample) {
    MakeSong(Ramp(800), false);
    AddSecondInstrument(Ramp(600, 1, 10));
    AnsweringSampleEditor* first = OpenSampleEditor(1, 0);
    AnsweringSampleEditor* second = OpenSampleEditor(2, 0);
    const std::vector<uint8_t> firstBefore = BytesOf(currentSong->instruments[0].samples[0]);
    first->SetSelection(100, 200);
    first->DeleteSelection();
    second->SetSelection(0, 300);
    second->DeleteSelection();
    const std::vector<uint8_t> secondAfter = BytesOf(currentSong->instruments[1].samples[0]);
    ASSERT_EQ(secondAfter.size(), 300u);

    ASSERT_TRUE(first->Key(kCtrlZ));
    EXPECT_EQ(BytesOf(currentSong->instruments[0].samples[0]), firstBefore);
    EXPECT_EQ(BytesOf(currentSong->instruments[1].samples[0]), secondAfter);
}

// The instrument editor's conversion to 16 bits cannot be taken back once
// the sample editor deleted frames of the converted sample: the delete
// stays.
TEST_F(CrossWindowUndo, AConversionIsNotTakenBackOverALaterDeleteInTheSampleEditor) {
    MakeSong(Ramp(1000, 1, -100), false);
    InstrumentEditor* instrumentEditor = OpenInstrumentEditor();
    ASSERT_EQ(SetSampleQuality(TheSample(), true, true), 0);
    AnsweringSampleEditor* sampleEditor = OpenSampleEditor(1, 0);
    sampleEditor->SetSelection(0, 400);
    sampleEditor->DeleteSelection();
    const std::vector<uint8_t> afterDelete = BytesOf(TheSample());
    ASSERT_EQ(afterDelete.size(), 600u * 2);

    ASSERT_TRUE(instrumentEditor->Key(kCtrlZ));
    EXPECT_EQ(BytesOf(TheSample()), afterDelete);
    EXPECT_TRUE(TheSample().flags & Sample16Bit);
}

// "Load S" of the library is one action: the instrument editor's undo
// takes back its own loop change, not half of the load.
TEST_F(CrossWindowUndo, TheInstrumentEditorsUndoLeavesASampleTheLibraryLoaded) {
    MakeSong(Ramp(1000), false, LoopOff);
    InstrumentEditor* instrumentEditor = OpenInstrumentEditor();
    SetLoopType(TheSample(), LoopForward);
    ASSERT_EQ(ReplaceSampleFromFile(currentSong->instruments[0], 1, WriteWav(300), "hat"), 0);
    ASSERT_EQ(currentSong->instruments[0].sampleCount, 2);

    ASSERT_TRUE(instrumentEditor->Key(kCtrlZ));
    EXPECT_EQ(currentSong->instruments[0].sampleCount, 2);
    EXPECT_EQ(TheSample().loopType, LoopOff);
    EXPECT_EQ(currentSong->instruments[0].samples[1].length, 300u);
}

// Sequences across windows on one object: an edit in window A, an edit of
// the same object in window B, undo in A, undo in B, redo in B. A's undo
// would go onto a version it did not replace: it is refused and leaves the
// history, the song as B left it. B's undo and redo go back and forth
// between the exact songs before and after B's edit.
class CrossWindowSequences : public CrossWindowUndo {
public:
    using CrossWindowUndo::OpenSampleEditor;
    // As a user sets the fadeout of instrument `number` in its editor.
    void StoreFadeout(int number, int position) {
        currentInstrument = number;
        InstrumentEditor* editor = OpenInstrumentEditor();
        editor->values.fadeoutPosition = position;
        editor->Store(InstrumentField::Fadeout);
        currentInstrument = 1;
    }

protected:
    // Two instruments with a sample each, three patterns of distinct
    // events, the order list 0, 2 (pattern 1 unused).
    void MakeFullSong() {
        MakeSong(Ramp(1000, 1, -100), false, LoopOff);
        AddSecondInstrument(Ramp(200, 1, -50));
        Song& song = *currentSong;
        song.patternWidth = 4;
        song.trackCount = 4;
        song.patterns = new Pattern[3];
        song.patternCount = 3;
        for (int p = 0; p < 3; ++p) {
            song.patterns[p].lastRow = 15;
            song.patterns[p].events = AllocatePatternEvents(4, 16);
            for (int i = 0; i < 64; ++i) {
                song.patterns[p].events[i].note = static_cast<uint8_t>((p * 7 + i) % 96);
                song.patterns[p].events[i].instrument = static_cast<uint8_t>(1 + i % 2);
            }
        }
        song.orders = new OrderEntry[2];
        song.orderCount = 2;
        song.orders[1].pattern = 2;
        PrepareSong(currentSong);
        editHistory.Clear();
    }
    // The song as it would be saved.
    static std::vector<uint8_t> SongBytes() {
        ByteWriter writer;
        EXPECT_EQ(WriteNativeModule(writer, currentSong), 0);
        return writer.Data();
    }
};

struct WindowEdit {
    UndoScope scope;
    std::function<void(CrossWindowSequences&)> edit;
};

struct CrossWindowCase {
    const char* name;
    WindowEdit a, b;
};

const UndoScope kInstrumentOne{kInstrumentEditorScope, InstrumentKey(1)};
const UndoScope kSampleOne{kSampleEditorLayout, SampleKey(1, 0)};

TEST_F(CrossWindowSequences, AStepGoesBackOnlyOntoTheVersionItReplaced) {
    const std::string wav = WriteWav(300);
    const std::vector<CrossWindowCase> cases = {
        {"conversion in the instrument editor, delete in the sample editor",
         {kInstrumentOne, [](auto&) { ASSERT_EQ(SetSampleQuality(TheSample(), true, true), 0); }},
         {kSampleOne, [](auto& t) {
              AnsweringSampleEditor* editor = t.OpenSampleEditor(1, 0);
              editor->SetSelection(100, 400);
              editor->DeleteSelection();
          }}},
        {"delete in the sample editor, loop type in the instrument editor",
         {kSampleOne, [](auto& t) {
              AnsweringSampleEditor* editor = t.OpenSampleEditor(1, 0);
              editor->SetSelection(0, 300);
              editor->DeleteSelection();
          }},
         {kInstrumentOne, [](auto&) { SetLoopType(TheSample(), LoopPingPong); }}},
        {"fadeout in the instrument editor, instrument loaded by the library",
         {kInstrumentOne, [](auto& t) { t.StoreFadeout(1, 20); }},
         {{kLibraryLayoutNumber, InstrumentKey(1)},
          [&wav](auto&) { ASSERT_EQ(ReplaceInstrumentFromFile(*currentSong, 1, wav, "hat"), 0); }}},
        {"transpose in the pattern editor, the optimizer empties the unused pattern",
         {{kPatternEditorScope, PatternKey(1)},
          [](auto&) {
              PatternEditRecord record;
              record.Begin(*currentSong, 1, "transpose");
              ASSERT_TRUE(TransposeBlock(*currentSong, TrackScope(*currentSong, 1, 2), 1));
              record.Commit(*currentSong);
          }},
         {{kModuleVarsScope, SongVariablesKey()}, [](auto&) { ASSERT_TRUE(ClearUnusedPatterns(*currentSong)); }}},
        {"entry inserted in the order list, the optimizer rearranges the patterns",
         {{kOrderListScope, OrderListKey()}, [](auto&) { ASSERT_TRUE(InsertOrder(*currentSong, 0)); }},
         {{kModuleVarsScope, SongVariablesKey()}, [](auto&) { ASSERT_TRUE(RearrangePatterns(*currentSong)); }}},
        {"instrument cleared in the instrument list, its fadeout in the instrument editor",
         {{kInstrumentListScope, InstrumentListKey()}, [](auto&) { ASSERT_TRUE(ClearInstrument(*currentSong, 2)); }},
         {{kInstrumentEditorScope, InstrumentKey(2)}, [](auto& t) { t.StoreFadeout(2, 30); }}},
    };
    for (const CrossWindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        while (manager->CloseTop()) {
        }
        MakeFullSong();
        const std::vector<uint8_t> before = SongBytes();
        c.a.edit(*this);
        const std::vector<uint8_t> afterA = SongBytes();
        ASSERT_NE(afterA, before) << "A's edit changed the song";
        c.b.edit(*this);
        const std::vector<uint8_t> afterB = SongBytes();
        ASSERT_NE(afterB, afterA) << "B's edit changed the song";

        HistoryResult result = editHistory.Undo(c.a.scope);
        EXPECT_EQ(result.outcome, HistoryResult::Refused) << "undo in A: " << result.message;
        EXPECT_EQ(result.message.rfind("Undo refused: ", 0), 0u) << result.message;
        EXPECT_TRUE(SongBytes() == afterB) << "undo in A left the song as B made it";
        EXPECT_FALSE(editHistory.CanUndo(c.a.scope)) << "the refused entry left the history";

        result = editHistory.Undo(c.b.scope);
        EXPECT_EQ(result.outcome, HistoryResult::Done) << "undo in B: " << result.message;
        EXPECT_TRUE(SongBytes() == afterA) << "undo in B gives the song before B's edit";

        result = editHistory.Redo(c.b.scope);
        EXPECT_EQ(result.outcome, HistoryResult::Done) << "redo in B: " << result.message;
        EXPECT_TRUE(SongBytes() == afterB) << "redo in B gives the song after it";

        result = editHistory.Undo(c.a.scope);
        EXPECT_EQ(result.outcome, HistoryResult::Nothing) << "A has nothing left: " << result.message;
        EXPECT_TRUE(SongBytes() == afterB);
    }
}

}  // namespace
