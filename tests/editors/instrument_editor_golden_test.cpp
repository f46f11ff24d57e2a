// The instrument editor's look on an instrument of the demo song with both
// envelopes on. VEXO_UPDATE_GOLDENS=1 rewrites the golden.
#include <cstdlib>
#include <string>

#include "edit/instrument_edits.h"
#include "editors/instrument_editor.h"
#include "sample_editor_fixture.h"
#include "song/formats/module_loader.h"

namespace {

using InstrumentEditorGolden = SampleEditorScreen;

TEST_F(InstrumentEditorGolden, DemoInstrumentWithBothEnvelopes) {
    const char* build = std::getenv("VEXO_BUILD_DIR");
    if (!build) GTEST_SKIP() << "VEXO_BUILD_DIR is not set";
    currentSong = LoadModule((std::string(build) + "/data/demo.qzm").c_str());
    if (!currentSong) GTEST_SKIP() << "no demo song";
    currentInstrument = 4;
    Instrument& instrument = currentSong->instruments[3];
    Envelope& volume = instrument.volumeEnvelope;
    volume.points[1] = {20, 96};
    InsertEnvelopePoint(volume, 120, 48, false);
    InsertEnvelopePoint(volume, 250, 0, false);
    volume.flags = EnvelopeOn | EnvelopeSustain;
    volume.sustainPoint = 1;
    Envelope& panning = instrument.panningEnvelope;
    panning.points[0].y = -32;
    panning.points[1] = {80, 32};
    InsertEnvelopePoint(panning, 160, -32, true);
    panning.flags = EnvelopeOn | EnvelopeLoop;
    panning.loopStart = 0;
    panning.loopEnd = 2;
    RebuildEnvelope(4, volume);
    RebuildEnvelope(4, panning);
    MapNoteRange(instrument, 60, 71, 0);
    auto* editor = new InstrumentEditor({20, 40, 485, 445});
    manager->Open(editor);
    manager->RefreshDirty();
    ExpectGolden("instrument_editor_demo_instrument");
    currentInstrument = 0;
}

}  // namespace
