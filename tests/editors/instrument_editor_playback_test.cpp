// Instrument edits while the song plays the instrument on the running
// device (the real mixer with volume ramping, refilled between the edits):
// samples added and removed, the played sample converted to 16 bits and
// back, envelope points inserted, moved and deleted. Under the address
// sanitizer a voice reading a freed sample array, sample buffer or
// envelope table fails here.
#include <vector>

#include "../sound/mixer_fixture.h"
#include "edit/instrument_edits.h"
#include "editors/instrument_editor.h"
#include "sample_editor_fixture.h"

namespace {

constexpr int kTracks = 4;

class AlwaysConverting : public InstrumentEditor {
public:
    using InstrumentEditor::InstrumentEditor;
    bool AskConvert() override { return true; }
};

class InstrumentEditorPlayback : public SampleEditorScreen {
protected:
    void TearDown() override {
        SampleEditorScreen::TearDown();
        currentInstrument = 0;
        ResetPlayerTables();
        InstallDefaultDeviceTable();
    }

    // Every track plays the instrument every other row, one row per tick;
    // the notes use both of its samples, the second one the most.
    void StartSong() {
        ResetMixer(OutputStereo | Output16Bit, InterpolationRamping, kTracks);
        ResetPlayerTables();
        ResetResidentSampleList();
        std::vector<int32_t> frames(6000);
        for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int32_t>(i * 5 % 255) - 127;
        MakeSong(frames, false, LoopForward, 500, 5000);
        Instrument& instrument = currentSong->instruments[0];
        ASSERT_EQ(AddInstrumentSample(instrument), 0);
        Sample& second = instrument.samples[1];
        ASSERT_EQ(AllocateSampleData(&second, 8000), 0);
        second.length = 8000;
        for (uint32_t i = 0; i < 8000; ++i) second.data[i] = static_cast<int8_t>((i * 3) & 0x7f);
        second.loopType = LoopForward;
        second.loopStart = 0;
        second.loopEnd = 8000;
        PrepareLoopTail(&second);
        RegisterSample(&second);
        MapNoteRange(instrument, 50, 119, 1);
        instrument.volumeEnvelope.flags = EnvelopeOn;
        instrument.volumeEnvelope.points[1] = {40, 64};
        BuildEnvelopeTable(instrument.volumeEnvelope);
        Song* song = currentSong;
        song->patternWidth = kTracks;
        song->trackCount = kTracks;
        song->initialSpeed = 1;
        song->patterns = new Pattern[1];
        song->patternCount = 1;
        song->patterns[0].lastRow = 63;
        song->patterns[0].events = AllocatePatternEvents(kTracks, 64);
        for (int row = 0; row < 64; row += 2) {
            for (int track = 0; track < kTracks; ++track) {
                PatternEvent& event = song->patterns[0].events[row * kTracks + track];
                event.note = static_cast<uint8_t>(46 + track * 3);
                event.instrument = 1;
            }
        }
        song->orders = new OrderEntry[1];
        song->orderCount = 1;
        PrepareSong(song);
        mixer.samplesPerTick = 441;
        mixer.samplesUntilTick = 0;
        VXA.SetTickCallback(PlayerTick);
        song->Play();
        currentInstrument = 1;
    }

    void MixSome() {
        std::vector<int16_t> more = Mix16(2048);
        out.insert(out.end(), more.begin(), more.end());
    }

    std::vector<int16_t> out;
};

TEST_F(InstrumentEditorPlayback, EditsWhileTheInstrumentPlays) {
    StartSong();
    auto* editor = new AlwaysConverting({0, 0, 465, 405});
    manager->Open(editor);
    manager->RefreshDirty();
    MixSome();
    for (int i = 0; i < 3; ++i) {
        editor->AddSample();  // the array of the playing samples moves
        MixSome();
    }
    editor->SubSample();
    editor->SubSample();
    editor->SubSample();
    editor->SubSample();  // the second sample, playing, goes
    MixSome();
    MixSome();
    editor->SelectSample(0);
    editor->values.quality = 1;
    editor->Store(InstrumentField::Quality);  // the first, playing, moves to a larger buffer
    EXPECT_TRUE(TheSample().flags & Sample16Bit);
    MixSome();
    editor->values.quality = 0;
    editor->Store(InstrumentField::Quality);
    MixSome();
    Envelope& envelope = currentSong->instruments[0].volumeEnvelope;
    for (int x = 5; x < 40; x += 6) {
        ASSERT_GE(InsertEnvelopePoint(envelope, x, 20 + x, false), 0);
        RebuildEnvelope(1, envelope);
        MixSome();
    }
    MoveEnvelopePoint(envelope, 2, 300, 128, false);
    RebuildEnvelope(1, envelope);
    MixSome();
    while (DeleteEnvelopePoint(envelope, 1) >= 0) {
        RebuildEnvelope(1, envelope);
        MixSome();
    }
    manager->RefreshDirty();
    MixSome();
    bool sounding = false;
    for (size_t i = out.size() - 4096; i < out.size(); ++i) sounding |= out[i] != 0;
    EXPECT_TRUE(sounding);
    currentSong->Stop();
}

}  // namespace
