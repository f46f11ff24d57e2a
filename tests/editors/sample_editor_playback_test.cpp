// Editing a sample while the song plays it on the running device (the real
// mixer with volume ramping, refilled between the edits) and while the
// selection preview sounds. Under the address sanitizer a voice reading a
// freed or moved buffer fails here; the output must come out the same on
// every run.
#include <vector>

#include "../sound/mixer_fixture.h"
#include "player/play_state.h"
#include "sample_editor_fixture.h"

namespace {

constexpr int kTracks = 4;
constexpr int kFrames = 20000;

class SampleEditorPlayback : public SampleEditorScreen {
protected:
    void TearDown() override {
        SampleEditorScreen::TearDown();
        ResetPlayerTables();
        InstallDefaultDeviceTable();
    }

    // Every track plays the looped sample.
    void StartSong() {
        ResetMixer(OutputStereo | Output16Bit, InterpolationRamping, kTracks);
        ResetPlayerTables();
        ResetResidentSampleList();
        std::vector<int32_t> frames(kFrames);
        for (int i = 0; i < kFrames; ++i) frames[i] = (i * 7) % 255 - 127;
        Sample& sample = MakeSong(frames, false, LoopForward, 1000, 15000);
        ComputeSampleTuning(sample);
        Song* song = currentSong;
        song->patternWidth = kTracks;
        song->trackCount = kTracks;
        song->patterns = new Pattern[1];
        song->patternCount = 1;
        song->patterns[0].lastRow = 63;
        song->patterns[0].events = AllocatePatternEvents(kTracks, 64);
        // A note on every track every other row, one row per tick, so
        // that the song sounds again soon after an edit ends its voices.
        song->initialSpeed = 1;
        for (int row = 0; row < 64; row += 2) {
            for (int track = 0; track < kTracks; ++track) {
                PatternEvent& event = song->patterns[0].events[row * kTracks + track];
                event.note = static_cast<uint8_t>(48 + track + row % 12);
                event.instrument = 1;
            }
        }
        song->orders = new OrderEntry[1];
        song->orders[0].pattern = 0;
        song->orderCount = 1;
        PrepareSong(song);
        mixer.samplesPerTick = 441;
        mixer.samplesUntilTick = 0;
        VXA.SetTickCallback(PlayerTick);
        song->Play();
    }

    void MixInto(std::vector<int16_t>& out, uint32_t values) {
        std::vector<int16_t> more = Mix16(values);
        out.insert(out.end(), more.begin(), more.end());
    }

    std::vector<int16_t> EditWhilePlaying() {
        StartSong();
        std::vector<int16_t> out;
        MixInto(out, 4096);
        AnsweringSampleEditor* editor = Open();
        auto preview = [&](int64_t start, int64_t length) {
            editor->SetSelection(start, length);
            if (!editor->PreviewPlaying()) editor->PlaySelection();
            EXPECT_TRUE(editor->PreviewPlaying());
            MixInto(out, 2048);
        };
        preview(100, 8000);
        editor->CopySelection();
        editor->SetSelection(50, 0);
        editor->PasteClipboard();  // the buffer grows and moves
        MixInto(out, 4096);
        preview(2000, 6000);
        editor->DeleteSelection();  // it shrinks
        MixInto(out, 4096);
        preview(500, 3000);
        editor->SetSelection(1000, 9000);
        editor->TrimToSelection();
        MixInto(out, 4096);
        preview(0, 5000);
        editor->Undo();  // back to the longer data
        MixInto(out, 4096);
        preview(300, 700);
        editor->ApplyEffect(SampleEffect::Reverse);
        editor->MoveLoopEnd(12000);
        MixInto(out, 4096);
        manager->RefreshDirty();
        manager->CloseTop();
        MixInto(out, 4096);
        currentSong->Stop();
        return out;
    }
};

TEST_F(SampleEditorPlayback, EditsWhileTheSongAndThePreviewPlayAreSafeAndDeterministic) {
    std::vector<int16_t> first = EditWhilePlaying();
    delete currentSong;
    currentSong = nullptr;
    std::vector<int16_t> second = EditWhilePlaying();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
    // The song went on sounding after the last edit.
    bool sounding = false;
    for (size_t i = first.size() - 8192; i < first.size(); ++i) sounding |= first[i] != 0;
    EXPECT_TRUE(sounding);
}

TEST_F(SampleEditorPlayback, PlayButtonTogglesThePreviewAndTheCursorFollowsIt) {
    StartSong();
    currentSong->Stop();
    EndEveryChannelAtOnce();
    AnsweringSampleEditor* editor = Open();
    editor->SetSelection(1000, 8000);
    editor->SetSelection(1000, 0);
    editor->PlaySelection();
    EXPECT_FALSE(editor->PreviewPlaying()) << "an empty selection plays nothing";
    editor->SetSelection(1000, 8000);
    editor->PlaySelection();
    ASSERT_TRUE(editor->PreviewPlaying());
    Mix16(4096);
    int cursor = editor->PlayCursorX();
    EXPECT_GT(cursor, editor->PixelOfFrame(1000));
    EXPECT_LT(cursor, editor->PixelOfFrame(9000));
    EXPECT_TRUE(editor->IsDirty());
    manager->RefreshDirty();
    // The button again stops it.
    editor->PlaySelection();
    Mix16(4096);
    EXPECT_FALSE(editor->PreviewPlaying());
    EXPECT_EQ(editor->PlayCursorX(), -1);
}

}  // namespace
