/*
 * Connects the Effects pull-down to the editor. Each item's Execute calls the editor's effect or
 * its loop crossfade, and it does nothing when there is no editor. The menu keeps showing its own
 * title item instead of the last choice.
 */
#include "editors/sample_effects_menu.h"

#include "editors/sample_editor.h"
#include "gui/draw.h"

void SampleEffectItem::Execute() {
    if (editor) editor->ApplyEffect(effect);
}

void FixLoopItem::Execute() {
    if (editor) editor->FixLoop();
}

namespace {

gui::Menu* EffectsMenu(SampleEditor* editor) {
    auto* menu = new gui::Menu;
    menu->Add(new SampleEffectItem("Volume...", editor, SampleEffect::Volume));
    menu->Add(new SampleEffectItem("Maximize", editor, SampleEffect::Maximize));
    menu->Add(new SampleEffectItem("Fade...", editor, SampleEffect::Fade));
    menu->Add(new SampleEffectItem("Silence", editor, SampleEffect::Silence));
    menu->AddSeparator();
    menu->Add(new SampleEffectItem("Reverse", editor, SampleEffect::Reverse));
    menu->Add(new SampleEffectItem("Echo...", editor, SampleEffect::Echo));
    menu->Add(new SampleEffectItem("Invert", editor, SampleEffect::Invert));
    menu->AddSeparator();
    menu->Add(new FixLoopItem(editor));
    return menu;
}

}  // namespace

SampleEffectsMenu::SampleEffectsMenu(gui::Rect rect, SampleEditor* editor)
    : gui::PullDownMenu(rect, EffectsMenu(editor)) {
    // chosen points at the private title item, so the frame shows "Effects" from the start.
    chosen = &title_;
}

void SampleEffectsMenu::Chose(gui::MenuItem* item) {
    // The frame keeps its title rather than the item chosen.
    chosen = &title_;
    // Repainting comes before Execute, so the title is back on screen before the item's work
    // starts.
    PaintFrame(gui::drawingOrigin + rect.TopLeft(), false);
    item->Execute();
}
