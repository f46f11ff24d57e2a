// The widgets of the configuration dialog and the sound dialogs, each on a
// page of a memory screen, driven as the user drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/device_settings.h"
#include "app/settings_hooks.h"
#include "gui/config_record.h"
#include "gui/dialog_box.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/window_fixture.h"
#include "midi/midi_output.h"
#include "platform/bios_keyboard.h"
#include "platform/conventional_memory.h"
#include "platform/dma_controller.h"
#include "platform/interrupt_controller.h"
#include "platform/mouse_driver.h"
#include "platform/sb_dsp.h"
#include "settings/configuration.h"
#include "settings/configuration_dialog.h"
#include "settings/key_map_config.h"
#include "settings/set_sound_device.h"
#include "settings/sound_setup.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/drivers/sound_machine.h"
#include "sound/mixer.h"
#include "sound/sound_device.h"
#include "sound/timer_service.h"

namespace {

// Walks the page's zone list from head through next and keeps the zones whose dynamic type is T,
// in list order.
template <typename T>
std::vector<T*> ZonesOf(gui::EventZoneManager& page) {
    std::vector<T*> found;
    for (gui::EventZone* zone = page.head; zone; zone = zone->next)
        if (auto* typed = dynamic_cast<T*>(zone)) found.push_back(typed);
    return found;
}

std::vector<std::string> TextsOf(gui::EventZoneManager& page) {
    std::vector<std::string> texts;
    // Each text goes in at the front, so the result is the reverse of the zone list's order.
    for (gui::Text* text : ZonesOf<gui::Text>(page)) texts.insert(texts.begin(), text->text);
    return texts;
}

// A page of the dialog on the screen, and the record and key map as a
// first start has them.
class SettingsPage : public WindowScreen {
protected:
    // Each test starts with the hooks connected and the default record and key map, with the
    // drawing origin set to (100, 100).
    void SetUp() override {
        WindowScreen::SetUp();
        ConnectSettingsHooks();  // as start-up does
        config = DefaultConfigRecord();
        ResetKeyMap();
        gui::drawingOrigin = {100, 100};
    }
    void TearDown() override {
        // The page's zones are deleted first, then the record and key map are reset again for the
        // next test.
        page.DeleteAll();
        config = DefaultConfigRecord();
        ResetKeyMap();
        WindowScreen::TearDown();
    }
    gui::EventZoneManager page;
};

// The sound panel over a device: the silent one, or an emulated Sound
// Blaster of some DSP version.
class SoundPanel : public SettingsPage {
protected:
    void SetUp() override {
        SettingsPage::SetUp();
        // With these variables unset, device detection sees only what a test sets up.
        unsetenv("BLASTER");
        unsetenv("ULTRASND");
        unsetenv("INTERWAVE");
        // The sound machine runs on the virtual clock member.
        PowerOnSoundMachine(&clock);
    }
    void TearDown() override {
        page.DeleteAll();
        // Output is stopped before the device is closed. VXAInit(0) then selects the silent
        // device, and each global the tests touch is reset.
        if (IsOutputRunning()) VXA.Stop();
        VXAClose();
        VXAInit(0);
        platform::UnplugSbCard();
        unsetenv("BLASTER");
        ResetTimerService();
        SetTimerClock(nullptr);
        ResetSoundHardwareSettings();
        platform::ResetDosMemory();
        SetDeviceMessage(nullptr);
        VXAError = VXANoError;
        SettingsPage::TearDown();
    }
    void UseSoundBlaster(uint16_t version) {
        // The version holds the DSP major number in its high byte (0x201 for DSP 2, 0x302 for DSP
        // 3). ApplySoundSettings then checks the stored record against what that card can do.
        platform::SbCardConfig card;
        card.version = version;
        ASSERT_TRUE(platform::PlugSbCard(card));
        setenv("BLASTER", "A220 I5 D1 H5 T6", 1);
        ASSERT_EQ(VXAInit(1), 0);
        ApplySoundSettings(config);
    }
    VirtualTimerClock clock;
};

TEST_F(SoundPanel, TheSilentDeviceShowsOnlyItsName) {
    ASSERT_EQ(VXAInit(0), 0);
    SoundSetup::Build(page);
    // The silent device shows only its label and name, with no tick boxes and no memory-size
    // zones.
    EXPECT_EQ(TextsOf(page), (std::vector<std::string>{"Sound Device :", "Silence"}));
    EXPECT_TRUE(ZonesOf<gui::TickBox>(page).empty());
    EXPECT_TRUE(ZonesOf<MemorySize>(page).empty());
}

TEST_F(SoundPanel, AMonoCardRefusesStereoInterpolationAndRamping) {
    UseSoundBlaster(0x201);
    SoundSetup* panel = SoundSetup::Build(page);
    ASSERT_NE(panel->ramps, nullptr);
    EXPECT_TRUE(panel->stereo->flags & gui::ZoneIgnoresMouse) << "stereo is shown disabled";
    EXPECT_TRUE(panel->accuracy->flags & gui::ZoneIgnoresMouse) << "no 16-bit output before DSP 4";
    // With interpolation off, a mono DSP 2 card refuses ramping: CanChange(true) fails and neither
    // the record nor the mixer changes.
    config.interpolation = 0;
    SetInterpolationMode(InterpolationNone);
    EXPECT_FALSE(panel->ramps->CanChange(true));
    EXPECT_EQ(config.interpolation, 0);
    EXPECT_EQ(mixer.interpolationMode, InterpolationNone);
    EXPECT_FALSE(panel->interpolation->CanChange(true));
}

TEST_F(SoundPanel, RampingTurnsInterpolationAndStereoOn) {
    UseSoundBlaster(0x302);
    config.stereo = 0;
    config.interpolation = 0;
    config.volumeRamping = 0;
    config.crossfade = 0;
    VXA.SetStereo(0);
    SetInterpolationMode(InterpolationNone);
    SoundSetup* panel = SoundSetup::Build(page);
    // Starting from everything off, ticking ramping also turns on interpolation and stereo and
    // sets the mixer to ramping.
    ASSERT_TRUE(panel->ramps->CanChange(true));
    EXPECT_EQ(config.interpolation, 1);
    EXPECT_EQ(config.stereo, 1);
    EXPECT_EQ(mixer.interpolationMode, InterpolationRamping);
    // Unticking ramping leaves interpolation on, so the mixer falls back to linear.
    EXPECT_TRUE(panel->ramps->CanChange(false));
    EXPECT_EQ(mixer.interpolationMode, InterpolationLinear);
}

// Crossfading is ramping's variant: ticking it ticks ramping (and what
// ramping needs), unticking ramping or interpolation unticks it.
TEST_F(SoundPanel, CrossfadeNotesNeedsRamping) {
    UseSoundBlaster(0x405);
    config.stereo = 0;
    config.interpolation = 0;
    config.volumeRamping = 0;
    config.crossfade = 0;
    VXA.SetStereo(0);
    SetInterpolationMode(InterpolationNone);
    SoundSetup* panel = SoundSetup::Build(page);
    ASSERT_NE(panel->crossfade, nullptr);
    ASSERT_TRUE(panel->crossfade->CanChange(true));
    // The test writes config.crossfade itself after CanChange agrees, standing for the tick box's
    // own store.
    config.crossfade = 1;
    EXPECT_EQ(config.volumeRamping, 1);
    EXPECT_EQ(config.interpolation, 1);
    EXPECT_EQ(mixer.interpolationMode, InterpolationCrossfade);
    ASSERT_TRUE(panel->crossfade->CanChange(false));
    config.crossfade = 0;
    // Unticking crossfade leaves ramping on.
    EXPECT_EQ(mixer.interpolationMode, InterpolationRamping);
    ASSERT_TRUE(panel->ramps->CanChange(true));
    ASSERT_TRUE(panel->crossfade->CanChange(true));
    config.crossfade = 1;
    ASSERT_TRUE(panel->ramps->CanChange(false));
    config.volumeRamping = 0;
    EXPECT_EQ(config.crossfade, 0);
    // Unticking ramping also clears crossfade and leaves linear interpolation.
    EXPECT_EQ(mixer.interpolationMode, InterpolationLinear);
    config.volumeRamping = 1;
    config.crossfade = 1;
    ASSERT_TRUE(panel->interpolation->CanChange(false));
    EXPECT_EQ(config.crossfade, 0);
    EXPECT_EQ(config.volumeRamping, 0);
    // Unticking interpolation clears both crossfade and ramping.
    EXPECT_EQ(mixer.interpolationMode, InterpolationNone);
}

TEST_F(SoundPanel, FrequencyAndAmplificationActOnTheDevice) {
    UseSoundBlaster(0x405);
    SoundSetup* panel = SoundSetup::Build(page);
    // SetValue takes kHz and Changed applies it. The card reaches only rates its time constant
    // allows, hence the 300 Hz tolerance.
    panel->mixingFrequency->SetValue(22);
    panel->mixingFrequency->Changed();
    EXPECT_NEAR(VXA.GetMixingFrequency(), 22000, 300) << "the rate the card's time constant gives";
    // The second field shows the rate actually reached.
    EXPECT_EQ(panel->realFrequency->GetValue(), VXA.GetMixingFrequency());
    panel->amplification->SetValue(64);
    panel->amplification->Changed();
    // The mixer holds the slider value × 8: 64 gives 512.
    EXPECT_EQ(mixer.amplification, 64 * 8);
}

TEST_F(SoundPanel, StoredSettingsTheDeviceCannotHonourAreCleared) {
    // On DSP 2.01 the settings that card cannot honour are cleared in the record.
    UseSoundBlaster(0x201);
    EXPECT_EQ(config.stereo, 0);
    EXPECT_EQ(config.outputFilter, 0) << "the filter exists on DSP 3.xx only";
    EXPECT_EQ(config.mixingFrequency, 45) << "0 is applied as 45 kHz";
    VXAClose();
    platform::UnplugSbCard();
    config = DefaultConfigRecord();
    // With a fresh default record, a DSP 3.02 card keeps stereo and the filter on.
    UseSoundBlaster(0x302);
    EXPECT_EQ(config.stereo, 1);
    EXPECT_EQ(config.outputFilter, 1);
}

// A card that can be closed and started again any number of times, in
// place of the Sound Blaster entry.
int testCardInits = 0;
// The last amplification the device was given, checked after a switch.
int32_t testCardAmplification = 0;
void TestCardStart() { SetOutputRunning(true); }
void TestCardAmplification(int32_t amplification) { testCardAmplification = amplification; }
void TestCardStop() { SetOutputRunning(false); }
// Counts inits and installs the test card's start, stop and amplification calls into VXA.
int InitTestCard() {
    ++testCardInits;
    VXA.Start = TestCardStart;
    VXA.Stop = TestCardStop;
    VXA.SetAmplification = TestCardAmplification;
    return 0;
}
// Returning 1 reports the card as found, with stereo and software mixing.
int DetectTestCard(DeviceInfo& info) {
    info.name = "Test card";
    info.init = InitTestCard;
    info.capabilities = CapStereo | CapSoftwareMixing;
    return 1;
}

// Puts the registry entry back however the test ends.
struct RegistryEntryReplaced {
    // The constructor saves the registry entry before replacing it, and the destructor puts it
    // back even when an ASSERT ends the test early.
    explicit RegistryEntryReplaced(int index, DeviceRegistryEntry entry) : index(index), saved(deviceRegistry[index]) {
        deviceRegistry[index] = entry;
    }
    ~RegistryEntryReplaced() { deviceRegistry[index] = saved; }
    int index;
    DeviceRegistryEntry saved;
};

TEST_F(SoundPanel, AFailedSwitchComesBackToThePreviousDevice) {
    // Held through unique_ptr so the real entry can be restored partway through with reset().
    auto testCard = std::make_unique<RegistryEntryReplaced>(1, DeviceRegistryEntry{"Test card", DetectTestCard});
    ASSERT_EQ(VXAInit(1), 0);
    VXA.Start();
    // The count is zeroed after the first init, so only the re-init after the failure counts.
    testCardInits = 0;
    std::string errorShown;
    // A script step for when the error box is on top. It records the box's title with the error
    // message.
    Then([&] {
        auto* box = dynamic_cast<gui::DialogBox*>(manager->top);
        if (box) errorShown = box->title + ": " + VXAGetErrorMessage();
    });
    // Switching to index 2 fails, so the test card is initialised once more and output restarts.
    EXPECT_FALSE(SwitchSoundDevice(2));
    EXPECT_EQ(errorShown, "Sound System: No such sound device");
    EXPECT_EQ(GetCurrentDeviceIndex(), 1);
    EXPECT_EQ(testCardInits, 1);
    EXPECT_TRUE(IsOutputRunning()) << "output runs again";

    // Without the previous device, the silent one takes over.
    testCard.reset();
    EXPECT_FALSE(SwitchSoundDevice(2));
    EXPECT_EQ(GetCurrentDeviceIndex(), 0);
}

TEST_F(SoundPanel, ASuccessfulSwitchClosesTheDialogAndRestartsOutput) {
    RegistryEntryReplaced testCard(1, DeviceRegistryEntry{"Test card", DetectTestCard});
    ASSERT_EQ(VXAInit(0), 0);
    // After the switch the stored 40 must reach the test card as 40 × 8 = 320.
    config.amplification = 40;
    Then([&] {
        auto* dialog = dynamic_cast<SetSoundDevice*>(manager->top);
        ASSERT_NE(dialog, nullptr);
        dialog->chosen = 1;
        // Presses each ValidButton of the dialog, standing for OK.
        for (ValidButton* ok : ZonesOf<ValidButton>(*dialog)) ok->Action();
    });
    EXPECT_TRUE(SetSoundDeviceDialog());
    EXPECT_EQ(GetCurrentDeviceIndex(), 1);
    EXPECT_STREQ(VXAGetDeviceName(), "Test card");
    EXPECT_TRUE(IsOutputRunning());
    EXPECT_EQ(testCardAmplification, 40 * 8) << "the stored settings apply to the new device";
}

TEST_F(SoundPanel, TheDeviceDialogStaysOpenAfterAFailure) {
    ASSERT_EQ(VXAInit(0), 0);
    bool stillOpen = false;
    // Three script steps in order: choose device 2 and press OK, close the error box, then check
    // that the device dialog is still on top.
    Then([&] {
        auto* dialog = dynamic_cast<SetSoundDevice*>(manager->top);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->chosen, 0);
        dialog->chosen = 2;
        for (ValidButton* ok : ZonesOf<ValidButton>(*dialog)) ok->Action();
    });
    Then([&] { manager->CloseTop(); });  // "OK" on the error box
    Then([&] { stillOpen = dynamic_cast<SetSoundDevice*>(manager->top) != nullptr; });
    // The dialog returns false, and the silent device stays current.
    EXPECT_FALSE(SetSoundDeviceDialog());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(GetCurrentDeviceIndex(), 0);
}

// Key map page --------------------------------------------------------------------

class KeyMapPage : public SettingsPage {
protected:
    void SetUp() override {
        SettingsPage::SetUp();
        // KeyMapConfig builds the page's zones and returns the function list.
        list = KeyMapConfig(page);
    }
    // Selects a function of the shown class by name and starts capture.
    void WaitOn(const char* name) {
        // Selects each row with the given name. The ASSERT then checks that the name was found.
        for (int i = 0; i < list->tableLength; ++i)
            if (std::string(list->table[i].name) == name) list->Select(i);
        ASSERT_EQ(std::string(list->table[list->selected].name), name);
        list->Activate();
        ASSERT_TRUE(list->waiting);
    }
    // A step that answers the question on top.
    void Answer(const std::string& answer) {
        // The answer is captured by value because the step runs later. The step records the box's
        // title and presses the button labelled with the answer, and it reports a failure when no
        // button matches.
        Then([this, answer] {
            auto* box = dynamic_cast<gui::DialogBox*>(manager->top);
            ASSERT_NE(box, nullptr);
            question = box->title;
            for (gui::TextAnswerButton* button : ZonesOf<gui::TextAnswerButton>(*box))
                if (button->label == answer) return button->Action();
            ADD_FAILURE() << "no answer " << answer;
        });
    }
    KeyMapList* list = nullptr;
    std::string question;
};

TEST_F(KeyMapPage, CapturedKeysAreStoredAsTheirCodes) {
    WaitOn("Help");
    // Scan code 0x2A is Left Shift pressed and 0xAA, below, is its release, so Shift is held while
    // the key arrives.
    platform::RaiseKeyboardInterrupt(0x2A);  // left Shift held
    Answer("Yes");                           // Shift+F3 is the instrument editor's
    list->OnKey(gui::ExtendedKey(0x56));     // the BIOS code of Shift+F3
    platform::RaiseKeyboardInterrupt(0xAA);
    EXPECT_EQ(question, "Key map");
    // The captured Shift+F3 is stored as 0x356.
    EXPECT_EQ(activeKeyMap.codes[KeyHelp], 0x356);
    EXPECT_EQ(activeKeyMap.codes[KeyInstrumentEditor], 0) << "the duplicate is cleared";
    EXPECT_FALSE(list->waiting);

    WaitOn("Quit");
    // The right Ctrl key arrives in the upper 16 bits of the key value and is stored as 1024.
    list->OnKey(gui::kRightCtrlPosted << 16);
    EXPECT_EQ(activeKeyMap.codes[KeyQuit], 1024);
    EXPECT_EQ(KeyName(activeKeyMap.codes[KeyQuit]), "Right ctrl");
}

TEST_F(KeyMapPage, EnterWhileWaitingIsCapturedNotANewCapture) {
    WaitOn("Stop");
    Answer("Yes");  // Enter is "Key off"'s
    list->OnKey(gui::KeyEnter);
    // Enter during a capture is stored as the key 0x00D.
    EXPECT_EQ(activeKeyMap.codes[KeyStop], 0x00D);
    EXPECT_FALSE(list->waiting);
    // Class 2 is shown to check Key off, which held Enter before.
    list->ShowClass(2);
    EXPECT_EQ(activeKeyMap.codes[KeyKeyOff], 0) << "Key off lost Enter";
    // Enter while not waiting starts a capture.
    list->OnKey(gui::KeyEnter);
    EXPECT_TRUE(list->waiting);
}

// Esc ends a capture and changes nothing; a key another function holds
// moves only after "Yes", and the question names both functions.
TEST_F(KeyMapPage, EscCancelsACaptureAndATakenKeyMovesOnlyWhenAgreed) {
    WaitOn("Play");
    list->OnKey(gui::KeyEscape);
    EXPECT_FALSE(list->waiting);
    // Play keeps its default 0x13F.
    EXPECT_EQ(activeKeyMap.codes[KeyPlay], 0x13F);
    EXPECT_EQ(activeKeyMap.codes[KeyMainMenu], 0x01B) << "Esc stays the main menu's";

    std::string text;
    // Gathers the question box's lines. Each line is put in front of the text gathered so far, so
    // the result reverses the zone order.
    Then([&] {
        auto* box = dynamic_cast<gui::DialogBox*>(manager->top);
        ASSERT_NE(box, nullptr);
        for (gui::Text* line : ZonesOf<gui::Text>(*box)) text = line->text + (text.empty() ? "" : "\n") + text;
    });
    // This step and the text step above are queued in order and both run on the one question box.
    Answer("No");
    WaitOn("Play");
    list->OnKey(0x11);  // Ctrl+Q, the key of "Quit"
    EXPECT_EQ(text, "Ctrl+'Q' is the key of \"Quit\".\nGive it to \"Play\" ?");
    // After "No" both keys stay where they were, and the capture still ends.
    EXPECT_EQ(activeKeyMap.codes[KeyPlay], 0x13F) << "No: nothing moved";
    EXPECT_EQ(activeKeyMap.codes[KeyQuit], 0x011);
    EXPECT_FALSE(list->waiting);

    Answer("Yes");
    WaitOn("Play");
    list->OnKey(0x11);
    EXPECT_EQ(activeKeyMap.codes[KeyPlay], 0x011);
    // After "Yes" the key moves and the other function is left with 0.
    EXPECT_EQ(activeKeyMap.codes[KeyQuit], 0) << "Yes: Quit lost its key";

    WaitOn("Stop");
    list->OnKey(0x02);  // Ctrl+B: "Mark block begin" in another class
    EXPECT_EQ(activeKeyMap.codes[KeyStop], 0x142) << "the abandoned question keeps the key";
    list->OnKey(gui::KeyEnter);  // a new capture...
    list->OnKey(0x07);           // ...of a key nobody holds, without a question
    EXPECT_EQ(activeKeyMap.codes[KeyStop], 0x007);
    // Every queued step was used.
    EXPECT_TRUE(script.empty());
}

TEST_F(KeyMapPage, ClassesShowTheirTablesFromTheTop) {
    // The first ListSelect on the page chooses the class.
    auto* classes = ZonesOf<ListSelect>(page).front();
    const int rows[] = {23, 9, 16, 13};
    for (int c = 0; c < 4; ++c) {
        // Selecting row 5 before each class switch shows that a switch goes back to the top.
        list->Select(5);
        classes->CanSelect(c);
        EXPECT_EQ(list->itemCount, rows[c]);
        EXPECT_EQ(list->selected, 0);
        EXPECT_EQ(list->firstVisible, 0);
        // Twelve rows are visible, so the lift's maximum is rows − 12, floored at 0: 23 rows give
        // 11, and 9 rows give 0.
        EXPECT_EQ(list->lift->maximum, std::max(rows[c] - 12, 0));
    }
}

TEST_F(KeyMapPage, DefaultKeyAndDefaultMap) {
    BindKey(KeyPlay, 0x41);
    WaitOn("Play");
    // Default key restores Play's 0x13F and ends the capture.
    ZonesOf<DefaultKeyButton>(page).front()->Action();
    EXPECT_EQ(activeKeyMap.codes[KeyPlay], 0x13F);
    EXPECT_FALSE(list->waiting);

    // An unchanged map asks nothing: a question would find no script step.
    auto* defaultMap = ZonesOf<DefaultMapButton>(page).front();
    bool asked = false;
    Then([&] { asked = true; });
    defaultMap->Action();
    EXPECT_FALSE(asked);
    // Drops the unused step so that later steps start from an empty script.
    script.clear();

    BindKey(KeyPlay, 0x41);
    std::string question;
    Then([&] {
        auto* box = dynamic_cast<gui::DialogBox*>(manager->top);
        ASSERT_NE(box, nullptr);
        question = box->title;
        for (auto* answer : ZonesOf<gui::TextAnswerButton>(*box))
            if (answer->label == "Yes") answer->Action();
    });
    // A changed map raises a "Warning" question, and "Yes" restores the default map.
    defaultMap->Action();
    EXPECT_EQ(question, "Warning");
    EXPECT_EQ(activeKeyMap.codes[KeyPlay], 0x13F);
}

// Display, Misc and MIDI pages --------------------------------------------------------

TEST_F(SettingsPage, ColourSlidersShowAndStorePercentages) {
    struct Case {
        int byte;
        int percent;
    };
    // Percent is byte × 100 / 255 rounded: 128 gives 50.2 → 50 and 127 gives 49.8 → 50.
    for (Case c : {Case{255, 100}, Case{128, 50}, Case{0, 0}, Case{127, 50}}) EXPECT_EQ(ColourPercentOf(c.byte), c.percent);
    // Back from percent: 50 × 255 / 100 = 127.5, rounded to 128.
    EXPECT_EQ(ColourByteOf(50), 128);
    EXPECT_EQ(ColourByteOf(100), 255);

    BuildDisplayPage(page);
    auto sliders = ZonesOf<ColorSlider>(page);
    auto buttons = ZonesOf<ColorButton>(page);
    ASSERT_EQ(sliders.size(), 3u);
    ASSERT_EQ(buttons.size(), 12u);
    ColorButton* yellow = nullptr;
    for (ColorButton* button : buttons)
        if (button->index == 6) yellow = button;
    // Selects colour 6, whose sliders read 100, 100 and 0 for components 0, 1 and 2.
    ASSERT_TRUE(yellow->CanSwitch(true));
    for (ColorSlider* slider : sliders) {
        const int expected[] = {100, 100, 0};
        EXPECT_EQ(slider->GetValue(), expected[slider->component]);
    }
    // Finds the component-1 slider whatever the zone order.
    ColorSlider* green = sliders[0]->component == 1 ? sliders[0] : (sliders[1]->component == 1 ? sliders[1] : sliders[2]);
    green->SetValue(50);
    green->Changed();
    // Each colour has three bytes, so component 1 of colour 6 is byte 3 × 6 + 1 = 19.
    EXPECT_EQ(config.colours.bytes[3 * 6 + 1], 128);
    EXPECT_EQ(screen->palette[3 * 6 + 1], 128) << "the screen changes colour at once";
    EXPECT_FALSE(yellow->CanSwitch(false)) << "the selected colour stays on";
}

TEST_F(SettingsPage, SensitivityEndsGiveRatiosFortyAndOne) {
    BuildMiscPage(page);
    Sensitivity* lift = ZonesOf<Sensitivity>(page).front();
    int horizontal = 0, vertical = 0;
    // Each slider value gives the ratio −value: −1 gives 1, −40 gives 40 and −8 gives 8. Only the
    // horizontal ratio is checked.
    for (auto [value, ratio] : {std::pair{-1, 1}, std::pair{-40, 40}, std::pair{-8, 8}}) {
        lift->SetValue(value);
        lift->Changed();
        platform::MouseGetRatio(horizontal, vertical);
        EXPECT_EQ(horizontal, ratio) << value;
    }
}

// The screen's choices go to the record at once (the screen follows at the
// next turn; this page has no adapter behind it).
TEST_F(SettingsPage, ScreenChoicesAndScaleAreStoredAtOnce) {
    config.desktopFollowsWindow = 1;
    config.desktopScale = 2;
    BuildDisplayPage(page);
    FormatFrame* format = ZonesOf<FormatFrame>(page).front();
    EXPECT_EQ(format->choice, kWindowDesktopChoice) << "the desktop follows the window";
    struct Case {
        int choice;
        uint8_t followsWindow;
        int32_t videoMode;
    };
    const Case cases[] = {{0x105, 0, 0x105}, {0x100, 0, 0x100}, {kWindowDesktopChoice, 1, 0x100}};
    // Each CanSelect writes the record at once. The window choice sets followsWindow and keeps the
    // video mode of the choice before it, 0x100. The test then sets choice itself, as the frame
    // would.
    for (const Case& c : cases) {
        EXPECT_TRUE(format->CanSelect(c.choice));
        EXPECT_EQ(config.desktopFollowsWindow, c.followsWindow) << c.choice;
        EXPECT_EQ(config.videoMode, c.videoMode) << c.choice;
        format->choice = c.choice;
    }
    DesktopScaleCounter* scale = ZonesOf<DesktopScaleCounter>(page).front();
    EXPECT_EQ(scale->ShownText(), "x2");
    // A scale of 0 is shown as "Auto", and any other value as "x" with the number.
    for (auto [value, shown] : {std::pair{0, "Auto"}, std::pair{8, "x8"}, std::pair{1, "x1"}}) {
        scale->SetValue(value);
        scale->Changed();
        EXPECT_EQ(config.desktopScale, value);
        EXPECT_EQ(scale->ShownText(), shown);
    }
}

TEST_F(SettingsPage, RecordChannelShowsAllAndRefusesSeventeen) {
    BuildMidiPage(page);
    MIDIChannel* channel = ZonesOf<MIDIChannel>(page).front();
    EXPECT_EQ(channel->ShownText(), "All");
    for (const char* typed : {"17", "5"}) {
        // A left press at (2, 2) starts editing, and Leave commits the typed text. "17" is refused
        // and "5" is kept.
        channel->Mouse(true, {2, 2}, static_cast<uint32_t>(gui::EventLeftPressed) << 16, {284, 180});
        channel->text = typed;
        channel->Leave({100, 100});
    }
    EXPECT_EQ(config.recordMidiChannel, 5);
    channel->Mouse(true, {2, 2}, static_cast<uint32_t>(gui::EventLeftPressed) << 16, {284, 180});
    channel->text = "17";
    channel->Leave({100, 100});
    EXPECT_EQ(config.recordMidiChannel, 5) << "17 keeps the old value";
}

// A synthesizer that stopped taking bytes shows in the MIDI setup: the
// messages its port's full queue dropped.
TEST_F(SettingsPage, TheMidiPageShowsTheDroppedMessages) {
    class Port : public MIDIInterface {
        // A port whose writes go nowhere. Only its dropped-message count matters here.
        void WriteData(uint8_t) override {}
    } port;
    port.droppedMessages = 12;
    midiInterface = &port;
    BuildMidiPage(page);
    // The global is cleared right after the build so that it never points at this local port once
    // the test ends.
    midiInterface = nullptr;
    const std::vector<std::string> texts = TextsOf(page);
    const auto label = std::find(texts.begin(), texts.end(), "Dropped messages :");
    ASSERT_NE(label, texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "12"), texts.end());
}

TEST_F(SettingsPage, MidiPortChoicesSetTheirAddress) {
    BuildMidiPage(page);
    MIDIRadioButtonFrame* port = ZonesOf<MIDIRadioButtonFrame>(page).front();
    config.midiInterface = 0;
    config.midiPort = 0x123;
    devicePort = 0xFFFF;
    struct Case {
        int choice;
        uint16_t soundPort;
        int address;
    };
    // devicePort is the sound device's port used by each case. With 0x240, choice 2 gives 0x340
    // instead of 0x320.
    const Case cases[] = {{2, 0xFFFF, 0x320}, {1, 0xFFFF, 0x330}, {0, 0xFFFF, 0x330}, {2, 0x240, 0x340}};
    for (const Case& c : cases) {
        devicePort = c.soundPort;
        port->CanSelect(c.choice);
        // The test stores the choice itself after CanSelect agrees, as the frame would.
        config.midiInterface = c.choice;
        EXPECT_EQ(config.midiPort, c.address) << c.choice;
    }
    EXPECT_EQ(port->address->ShownText(), "340");
    // Resets the global for later tests.
    devicePort = 0xFFFF;
}

TEST_F(SettingsPage, ADirectoryTooLongForTheRecordIsNotKept) {
    BuildMiscPage(page);
    // The last DirectoryField on the page edits config.moduleDirectory.
    DirectoryField* modules = ZonesOf<DirectoryField>(page).back();
    ASSERT_EQ(modules->field, config.moduleDirectory);
    modules->text = "/music/mods";
    modules->Validate();
    EXPECT_STREQ(config.moduleDirectory, "/music/mods");
    // A 100-character directory is refused, and the stored one is cleared to "".
    EXPECT_FALSE(StoreModuleDirectory(std::string(100, 'd')));
    EXPECT_STREQ(config.moduleDirectory, "");
    modules->text = "";
    // With the field empty, it shows a "too long" notice.
    EXPECT_NE(modules->ShownText().find("too long"), std::string::npos);
    // Clears the global flag so later tests start without the notice.
    moduleDirectoryTooLong = false;
}

}  // namespace
