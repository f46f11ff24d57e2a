// The sample editor's look on a sample of the demo song, with a selection,
// both loop markers and a ping-pong sustain loop's.
// VEXO_UPDATE_GOLDENS=1 rewrites the golden.
#include <cstdlib>
#include <string>

#include "sample_editor_fixture.h"
#include "song/formats/module_loader.h"

namespace {

using SampleEditorGolden = SampleEditorScreen;

TEST_F(SampleEditorGolden, DemoSampleWithSelectionLoopAndSustainLoopMarkers) {
    const char* build = std::getenv("VEXO_BUILD_DIR");
    if (!build) GTEST_SKIP() << "VEXO_BUILD_DIR is not set";
    currentSong = LoadModule((std::string(build) + "/data/demo.qzm").c_str());
    if (!currentSong) GTEST_SKIP() << "no demo song";
    Sample& kick = currentSong->instruments[0].samples[0];
    ASSERT_TRUE(kick.flags & Sample16Bit);
    uint32_t frames = kick.length / 2;
    RestoreLoopTail(&kick);
    kick.loopType = LoopForward;
    kick.loopStart = frames / 4 * 2;
    kick.loopEnd = frames * 3 / 4 * 2;
    kick.sustainLoopType = LoopPingPong;
    kick.sustainLoopStart = frames / 16 * 2;
    kick.sustainLoopEnd = frames / 2 * 2;
    PrepareLoopTail(&kick);
    auto* editor = new SampleEditor({20, 60, 619, 379}, 1, 0);
    manager->Open(editor);
    editor->SetSelection(frames / 8, frames / 4);
    manager->RefreshDirty();
    ExpectGolden("sample_editor_demo_sample");
}

}  // namespace
