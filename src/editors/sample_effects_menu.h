// The sample editor's "Effects" pull-down: it always shows its title, and
// each item runs one effect (or the loop crossfade) on the editor.
#pragma once

#include "editors/sample_effects.h"
#include "gui/menu.h"

class SampleEditor;

class SampleEffectItem : public gui::MenuItem {
public:
    SampleEffectItem(std::string text, SampleEditor* editor, SampleEffect effect)
        : gui::MenuItem(std::move(text)), editor(editor), effect(effect) {}
    void Execute() override;
    SampleEditor* editor;
    SampleEffect effect;
};

class FixLoopItem : public gui::MenuItem {
public:
    FixLoopItem(SampleEditor* editor) : gui::MenuItem("Fix loop"), editor(editor) {}
    void Execute() override;
    SampleEditor* editor;
};

class SampleEffectsMenu : public gui::PullDownMenu {
public:
    SampleEffectsMenu(gui::Rect rect, SampleEditor* editor);

protected:
    void Chose(gui::MenuItem* item) override;

private:
    gui::MenuItem title_{"Effects"};
};
