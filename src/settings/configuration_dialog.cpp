/*
 * Builds the configuration dialog's five tab pages and runs it from `ConfigurationDialog`. Before
 * the run, `ConfigurationFromClients` fills `config` with each client's current values;
 * afterwards, `ConfigurationToClients` gives them the edited record. While the key map list waits,
 * keys are diverted to it. When `soundSetupStale` is set, `Update` rebuilds the sound page.
 * Closing saves the key map and the configuration, and restarts MIDI when the interface or port
 * changed.
 */
#include "settings/configuration_dialog.h"

#include "gui/config_record.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/settings_source.h"
#include "player/sequencer.h"
#include "settings/application_hooks.h"
#include "settings/configuration.h"
#include "settings/key_map_config.h"
#include "settings/sound_setup.h"

namespace {

using gui::Rect;

constexpr int kClientWidth = 408;
constexpr int kClientHeight = 229;
// Channels 0 to 31 are stopped before MIDI restarts.
constexpr int kStoppedChannels = 32;

}  // namespace

EnvSetup::EnvSetup() : gui::DialogBox("Configuration") {
    // The pages are added before the tabs, and the tabs sit in the row above the pages' top edge
    // at 17.
    pages = new gui::Container({0, 17, 407, 208});
    soundTab = new gui::Thumb({0, 0, 47, 16}, "Sound", pages);
    auto* displayTab = new gui::Thumb({48, 0, 111, 16}, "Display", pages);
    auto* miscTab = new gui::Thumb({112, 0, 159, 16}, "Misc", pages);
    keyMapTab = new gui::Thumb({160, 0, 223, 16}, "Key map", pages);
    auto* midiTab = new gui::Thumb({224, 0, 263, 16}, "MIDI", pages);
    SoundSetup::Build(*soundTab->page);
    BuildDisplayPage(*displayTab->page);
    BuildMiscPage(*miscTab->page);
    keyMapList = KeyMapConfig(*keyMapTab->page);
    BuildMidiPage(*midiTab->page);
    Add(pages);
    for (gui::Thumb* tab : {soundTab, displayTab, miscTab, keyMapTab, midiTab}) Add(tab);
    Add(new gui::TextAnswerButton({344, 209, 407, 228}, "Close", 1, this));
    // Starts cleared; `Update` rebuilds the sound page only after this is set.
    soundSetupStale = false;
}

bool EnvSetup::Key(uint32_t key) {
    if (keyMapList && keyMapList->waiting && pages->currentTab == keyMapTab) {
        gui::Point saved = gui::drawingOrigin;
        // The drawing origin is moved to the page's inset corner while `Capture` draws, then
        // restored, so the dialog's own drawing is unaffected.
        gui::drawingOrigin = ClientOrigin() + pages->rect.TopLeft() +
                             gui::Point{gui::Container::kPageInset, gui::Container::kPageInset};
        keyMapList->Capture(gui::KeyMapCode(key));
        gui::drawingOrigin = saved;
        return true;
    }
    return gui::DialogBox::Key(key);
}

// A pending rebuild of the sound page counts as a change.
bool EnvSetup::IsDirty() { return soundSetupStale || gui::DialogBox::IsDirty(); }

void EnvSetup::Update() {
    if (soundSetupStale) {
        soundSetupStale = false;
        // The old controls are deleted first, so that `Build` does not stack a second set on the
        // page.
        soundTab->page->DeleteAll();
        SoundSetup::Build(*soundTab->page);
        if (pages->currentTab == soundTab) {
            gui::Point origin = ClientOrigin() + pages->rect.TopLeft();
            // Repainted only when the sound tab is showing; the rectangle is relative to `pages`
            // and covers all of it.
            pages->Paint(origin, {0, 0, static_cast<int16_t>(pages->rect.x2 - pages->rect.x1),
                                  static_cast<int16_t>(pages->rect.y2 - pages->rect.y1)});
        }
    }
    gui::DialogBox::Update();
}

void ConfigurationDialog() {
    // Kept to compare with the values after the dialog closes.
    int32_t midiInterface = config.midiInterface;
    int32_t midiPort = config.midiPort;
    gui::MusicalKeyboardQuiet keyboard;
    // The musical keyboard is silenced while the dialog runs and restored only after the files are
    // saved.
    keyboard.Silence();

    ConfigurationFromClients();
    auto* dialog = new EnvSetup;
    dialog->Run(kClientWidth, kClientHeight);
    ConfigurationToClients();

    // Closing the dialog saves the settings, the files included.
    SettingsSavedByUser();
    SaveKeyMap();
    SaveConfiguration();
    keyboard.Restore();
    if (config.midiInterface != midiInterface || config.midiPort != midiPort) {
        for (int channel = 0; channel < kStoppedChannels; ++channel) StopChannel(channel);
        RestartMidi();
    }
}
