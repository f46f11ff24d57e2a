// Undo across windows: each window takes back its own edits of the object
// it shows, a step goes back only onto the version of its object it
// replaced, and one user action is one step whichever windows it touches.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "edit/edit_history.h"
#include "edit/instrument_edits.h"
#include "edit/song_door.h"
#include "editors/instrument_editor.h"
#include "sample_editor_fixture.h"
#include "settings/library_files.h"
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

}  // namespace
