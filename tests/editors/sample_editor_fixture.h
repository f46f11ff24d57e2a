// A memory screen with a window manager and a current song whose first
// instrument has one sample, its data allocated and registered through the
// device as a loaded module's is; sample editors opened on it answer their
// dialogs from the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../gui/window_fixture.h"
#include "edit/edit_history.h"
#include "editors/sample_clipboard.h"
#include "editors/sample_editor.h"
#include "editors/sample_effects.h"
#include "gui/palette.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

// Answers the dialogs without showing them.
class AnsweringSampleEditor : public SampleEditor {
public:
    using SampleEditor::SampleEditor;
    bool AskSilenceLength() override { return answer; }
    bool AskMixVolume() override { return answer; }
    bool AskEffectValues(SampleEffect) override { return answer; }
    bool answer = true;
};

class SampleEditorScreen : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        // No button stays held from a test before.
        Release(0);
        Release(1);
        gui::ResetMouseQueue();
        gui::SetColourScheme(gui::kDefaultColourScheme);
        InstallDefaultDeviceTable();
        ResetResidentSampleList();
        ResetPlayerTables();
        sampleClipboard.Clear();
        sampleDialogValues = SampleDialogValues{};
        editHistory.Clear();
        songModified = 0;
    }
    void TearDown() override {
        // The windows go first: they read the song as they close.
        WindowScreen::TearDown();
        delete currentSong;
        currentSong = nullptr;
        sampleClipboard.Clear();
        InstallDefaultDeviceTable();
        ResetResidentSampleList();
    }

    // A song of one instrument whose sample holds these frames.
    static Sample& MakeSong(const std::vector<int32_t>& frames, bool sixteenBit, int32_t loopType = LoopOff,
                            uint32_t loopStartFrame = 0, uint32_t loopEndFrame = 0) {
        editHistory.Clear();
        delete currentSong;
        currentSong = new Song;
        currentSong->instruments = new Instrument[1];
        currentSong->instrumentCount = 1;
        Instrument& instrument = currentSong->instruments[0];
        InitInstrument(instrument);
        EXPECT_TRUE(SetSampleCount(instrument, 1));
        Sample& sample = instrument.samples[0];
        InitSample(sample);
        std::strcpy(sample.name, "Test");
        uint32_t bytes = static_cast<uint32_t>(frames.size()) * FrameBytes(sixteenBit);
        EXPECT_EQ(AllocateSampleData(&sample, bytes), 0);
        sample.length = bytes;
        sample.flags = sixteenBit ? Sample16Bit : 0;
        for (size_t i = 0; i < frames.size(); ++i) WriteFrame(sample.data, sixteenBit, static_cast<uint32_t>(i), frames[i]);
        sample.loopType = loopType;
        sample.loopStart = loopStartFrame * FrameBytes(sixteenBit);
        sample.loopEnd = loopEndFrame * FrameBytes(sixteenBit);
        PrepareLoopTail(&sample);
        RegisterSample(&sample);
        return sample;
    }

    // An editor on the song's sample, open on the screen; the display is
    // width - 12 pixels wide.
    AnsweringSampleEditor* Open(int width = 612, int height = 300) {
        auto* editor = new AnsweringSampleEditor(
            {10, 10, static_cast<int16_t>(10 + width - 1), static_cast<int16_t>(10 + height - 1)}, 1, 0);
        manager->Open(editor);
        return editor;
    }

    static Sample& TheSample() { return currentSong->instruments[0].samples[0]; }

    // The frames as the sample really holds them (under the loop tail too).
    static std::vector<int32_t> Frames() {
        Sample& sample = TheSample();
        bool wide = sample.flags & Sample16Bit;
        RestoreLoopTail(&sample);
        std::vector<int32_t> frames(sample.length / FrameBytes(wide));
        for (size_t i = 0; i < frames.size(); ++i) frames[i] = ReadFrame(sample.data, wide, static_cast<uint32_t>(i));
        PrepareLoopTail(&sample);
        return frames;
    }

    static std::vector<int32_t> Ramp(int count, int step = 1, int from = 0) {
        std::vector<int32_t> frames(count);
        for (int i = 0; i < count; ++i) frames[i] = from + i * step;
        return frames;
    }
};
