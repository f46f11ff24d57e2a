/*
 * Labels the sustain loop button from the current sample's sustain loop type, recomputed on every
 * paint, while a press runs SampleEditor::CycleSustainLoop.
 */
#include "editors/sustain_loop_button.h"

#include "editors/sample_editor.h"
#include "song/song.h"

namespace {

const char* LabelOf(const Sample* sample) {
    // With no sample, or with any type other than forward or ping-pong, the label reads "Sus off".
    const int32_t type = sample ? sample->sustainLoopType : LoopOff;
    return type == LoopForward ? "Sus ->" : type == LoopPingPong ? "Sus <->" : "Sus off";
}

}  // namespace

SustainLoopButton::SustainLoopButton(gui::Rect rect, SampleEditor* editor)
    : SampleButton(rect, LabelOf(nullptr), editor, &SampleEditor::CycleSustainLoop) {}

void SustainLoopButton::PaintContents(gui::Point origin, bool pressed) {
    label = LabelOf(editor ? editor->CurrentSample() : nullptr);
    SampleButton::PaintContents(origin, pressed);
}
