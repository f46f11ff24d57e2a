// The whole tracker on SDL's dummy screen with the recording sound device:
// start-up as the program runs it, input injected through the mouse driver
// and the keyboard interrupt, and modal loops (dialogs, menus, held
// buttons) driven by a script of steps instead of waiting for a user.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../player/recording_device.h"
#include "app/command_line.h"
#include "gui/geometry.h"

class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the start-up with these arguments after the program name.
    int Start(std::vector<std::string> arguments = {}, int soundError = 0);

    // Script steps, run one per idle turn of a modal loop. An empty script
    // abandons the loop (a dialog then closes with answer 0).
    static void Then(std::function<bool()> step);
    // The next dialog box gets its title recorded and `answer` pressed.
    static void AnswerDialog(const std::string& answer);
    // The next modal loop sees Escape.
    static void PressEscape();
    static bool ScriptDone();

    // Injected input, handled by the next main loop turn.
    static void PressKey(uint16_t setOneCode);
    static void MoveMouse(gui::Point point);
    static void MouseButton(int button, bool pressed);
    // A left click on a point of the screen, handled at once.
    void Click(gui::Point point);
    // A left click on a widget of the control bar.
    void ClickBar(const void* widget);
    // Main loop turns; false once the tracker quit.
    bool Turn();

    // Titles of the dialog boxes the script has seen.
    static std::vector<std::string>& DialogsSeen();

    RecordingDevice device;

    // The settings directory's parent ($XDG_CONFIG_HOME) of this test.
    const std::string& SettingsHome() const { return settingsHome_; }

private:
    std::string settingsHome_;
    std::vector<std::string> arguments_;
    std::vector<char*> argv_;
    CommandLine commandLine_;
};
