/*
 * Gives the sample editor's play button its action, which hands off to the editor's PlaySelection,
 * and its face: a right arrow drawn one pixel down and right while pressed.
 */
#include "editors/play_sample_button.h"

#include "editors/sample_editor.h"
#include "gui/lift_button.h"
#include "gui/widget_art.h"

void PlaySampleButton::Action() {
    if (editor) editor->PlaySelection();
}

void PlaySampleButton::PaintContents(gui::Point origin, bool pressed) {
    gui::Point at = origin + gui::Point{static_cast<int16_t>(pressed ? 1 : 0), static_cast<int16_t>(pressed ? 1 : 0)};
    gui::DrawContext dc = gui::ContextAt(at, face, 0);
    gui::DrawArrow(dc, gui::RectWidth(rect), gui::RectHeight(rect), gui::ArrowDirection::Right, Disabled() ? 10 : 0);
}
