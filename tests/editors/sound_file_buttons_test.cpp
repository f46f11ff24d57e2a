// The instrument and sample editors' file buttons reach the file dialog
// only through the table the application fills: each button asks for its
// own command with the instrument and sample asked when it is pressed, and
// an empty table leaves a press without effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/sound_file_buttons.h"
#include "gui/event_zone.h"

namespace {

std::vector<std::string> calls;

bool LoadInstrument(int number) {
    calls.push_back("load instrument " + std::to_string(number));
    return true;
}
bool SaveInstrument(int number) {
    calls.push_back("save instrument " + std::to_string(number));
    return true;
}
bool LoadSample(int number, int sampleIndex) {
    calls.push_back("load sample " + std::to_string(number) + "/" + std::to_string(sampleIndex));
    return true;
}
bool SaveSample(int number, int sampleIndex) {
    calls.push_back("save sample " + std::to_string(number) + "/" + std::to_string(sampleIndex));
    return true;
}

class SoundFileButtons : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = soundFileCommands;
        calls.clear();
        AddInstrumentFileButtons({0, 352, 453, 363}, [this](gui::EventZone* zone) { holder_.Add(zone); },
                                 [this] { return number_; }, [this] { return sample_; });
    }
    void TearDown() override { soundFileCommands = saved_; }

    // Presses the buttons in the row's order, left to right.
    void PressEach() {
        std::vector<SoundFileButton*> buttons;
        for (gui::EventZone* zone = holder_.tail; zone; zone = zone->prev)
            if (auto* button = dynamic_cast<SoundFileButton*>(zone)) buttons.push_back(button);
        ASSERT_EQ(buttons.size(), 4u);
        for (SoundFileButton* button : buttons) button->Action();
    }

    gui::EventZoneManager holder_;
    SoundFileCommands saved_;
    int number_ = 1, sample_ = 0;
};

TEST_F(SoundFileButtons, EachButtonAsksForItsCommandWithTheInstrumentAndSampleOfThePress) {
    soundFileCommands = {LoadInstrument, SaveInstrument, LoadSample, SaveSample};
    number_ = 3;
    sample_ = 2;
    PressEach();
    EXPECT_EQ(calls, (std::vector<std::string>{"load instrument 3", "save instrument 3", "load sample 3/2",
                                               "save sample 3/2"}));
}

TEST_F(SoundFileButtons, AnEmptyTableLeavesEveryPressWithoutEffect) {
    soundFileCommands = {};
    PressEach();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
