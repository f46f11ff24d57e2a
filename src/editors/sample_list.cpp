/*
 * Draws and selects the rows of the instrument editor's sample list and stores edited sample names
 * through the InstrumentEditor pointer, which the methods that use it check for null first.
 */
#include "editors/sample_list.h"

#include <cstdio>

#include "editors/instrument_editor.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "song/song.h"

void SampleList::Select(int index) {
    int previous = selected;
    gui::VerticalScrollList::Select(index);
    // The editor is told only when the base class actually moved the selection, so choosing the
    // same row again does not rebind the widgets.
    if (selected != previous && editor) editor->SelectSample(selected);
}

void SampleList::DrawItem(gui::Point origin, int index) {
    const Instrument* instrument = editor ? editor->CurrentInstrumentRecord() : nullptr;
    // Rows past the instrument's sample count stay blank, and the 48-byte buffer cuts off a long
    // name.
    if (!instrument || index >= instrument->sampleCount) return;
    gui::DrawContext dc;
    dc.origin = origin;
    dc.pen = 7;
    char text[48];
    std::snprintf(text, sizeof text, "%02i %s", index, instrument->samples[index].name);
    gui::DrawText(dc, 2, 3, gui::Font8x8, text);
}

SampleNameField::SampleNameField(gui::Rect rect, InstrumentEditor* editor)
    : gui::QuietTextField(rect, "", kNameSize - 1, 0, gui::Font8x8), editor(editor) {}

void SampleNameField::Validate() {
    if (editor) editor->StoreSampleName(text);
}

void SampleNameField::Paint(gui::Point origin, gui::Rect localRect) {
    // Nothing shows where no sample is selected.
    if (flags & gui::ZoneIgnoresMouse) return;
    gui::QuietTextField::Paint(origin, localRect);
}

void SampleNameField::EndEdit() {
    gui::QuietTextField::EndEdit();
    // Both Validate and leaving the field store the text, so what was typed is kept either way.
    if (editor) editor->StoreSampleName(text);
}
