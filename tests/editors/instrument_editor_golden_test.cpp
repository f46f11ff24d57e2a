// The instrument editor's look on an instrument of the demo song with its
// three envelopes on (the third steering the filter), a new-note action, a
// duplicate check, the filter's cutoff and random volume.
// VEXO_UPDATE_GOLDENS=1 rewrites the golden.
#include <cstdlib>
#include <string>

#include "edit/instrument_edits.h"
#include "editors/instrument_editor.h"
#include "sample_editor_fixture.h"
#include "song/formats/module_loader.h"

namespace {

using InstrumentEditorGolden = SampleEditorScreen;

TEST_F(InstrumentEditorGolden, DemoInstrumentWithItsEnvelopesAndVoices) {
    const char* build = std::getenv("VEXO_BUILD_DIR");
    // The demo song is read from the build directory, so without that directory, or without the
    // song in it, the test is skipped rather than failed.
    if (!build) GTEST_SKIP() << "VEXO_BUILD_DIR is not set";
    currentSong = LoadModule((std::string(build) + "/data/demo.qzm").c_str());
    if (!currentSong) GTEST_SKIP() << "no demo song";
    // currentInstrument counts from 1, with 0 meaning none, so 4 selects instruments[3], the
    // record edited below.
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
    // points[1] is written next, and an instrument can have no pitch envelope points at all, so
    // the pitch envelope gets its starting points first.
    GivePitchEnvelopePoints(instrument);
    Envelope& pitch = instrument.pitchEnvelope;
    pitch.points[0].y = 32;
    pitch.points[1] = {40, -16};
    InsertEnvelopePoint(pitch, 200, 0, EnvelopeKind::Pitch);
    pitch.flags = EnvelopeOn | EnvelopeFilter;
    instrument.newNoteAction = NewNoteOff;
    instrument.duplicateCheckType = DuplicateCheckNote;
    instrument.duplicateCheckAction = DuplicateNoteFade;
    // The set flag marks the cutoff as in use and is combined with its value, 100.
    instrument.filterCutoff = kFilterValueSet | 100;
    instrument.randomVolume = 25;
    // The envelopes' tables are rebuilt only after all the point, flag and loop edits, so each
    // table follows the finished envelope.
    RebuildEnvelope(4, volume);
    RebuildEnvelope(4, panning);
    RebuildEnvelope(4, pitch);
    MapNoteRange(instrument, 60, 71, 0);
    auto* editor = new InstrumentEditor({2, 0, 2 + kInstrumentEditorWidth - 1, kInstrumentEditorHeight - 1});
    manager->Open(editor);
    manager->RefreshDirty();
    ExpectGolden("instrument_editor_demo_instrument");
    // currentInstrument is a global, so it is put back to none and later tests do not start on
    // instrument 4.
    currentInstrument = 0;
}

}  // namespace
