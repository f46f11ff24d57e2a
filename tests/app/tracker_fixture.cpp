/*
 * Implements TrackerTest, which starts the whole tracker under test control and feeds it input.
 * Modal loops are driven by a process-wide queue of steps: SetUp installs RunScript as the modal
 * idle hook, Then appends steps, and each idle turn of a modal loop pops and runs one. Input is
 * injected at the platform layer as key events and host mouse moves and buttons, and takes effect
 * on a later main-loop turn or idle step. SetUp and TearDown reset the shared globals, including
 * configuration, key map, clock, screen size, input queues, player tables and song state, so one
 * test sees nothing left by another.
 */
#include "tracker_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/control_bar.h"
#include "app/main_manager.h"
#include "app/song_replacement.h"
#include "app/tracker.h"
#include "gui/config_record.h"
#include "gui/dialog_box.h"
#include "gui/graphics.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/window_manager.h"
#include "platform/bios_keyboard.h"
#include "platform/bios_ticks.h"
#include "platform/mouse_driver.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "test_support.h"

namespace {

// A function-local static, so the queue exists on first use and is shared by the static helpers
// and the idle hook, which has no fixture object to reach.
std::deque<std::function<bool()>>& Script() {
    static std::deque<std::function<bool()>> script;
    return script;
}

// Returns false when no step is left, which abandons the modal loop. Otherwise it removes the
// front step before calling it, so a step can queue further steps without being run again, and
// returns that step's result.
bool RunScript() {
    if (Script().empty()) return false;
    std::function<bool()> step = std::move(Script().front());
    Script().pop_front();
    return step();
}

// The clock stands still: held buttons never repeat on their own.
int64_t FrozenClock() { return 0; }

constexpr uint16_t kEscapeCode = 0x01;

}  // namespace

// Static for the same reason as the script: steps are plain lambdas that record titles here
// without a fixture object.
std::vector<std::string>& TrackerTest::DialogsSeen() {
    static std::vector<std::string> seen;
    return seen;
}

void TrackerTest::SetUp() {
    // Without an X display, SDL is pointed at its dummy video driver; the 1 passed to setenv
    // overwrites any value already set.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Every test starts like a first start, and never touches the user's
    // settings.
    settingsHome_ = MakeTempDirectory();
    // Settings are read from and written under a fresh temporary directory, which TearDown
    // deletes.
    setenv("XDG_CONFIG_HOME", settingsHome_.c_str(), 1);
    config = DefaultConfigRecord();
    ResetKeyMap();
    // Frozen for the whole test; TearDown passes null back to the platform.
    platform::SetMonotonicClock(&FrozenClock);
    // A small host screen unless a test says otherwise: a first start on it
    // opens the 640 x 480 desktop the tests' coordinates are made for.
    platform::SetHostScreenSizeForTest(640, 480);
    // From here on, every modal loop's idle turn runs one script step. The queue and the recorded
    // titles are emptied so no step or title from an earlier test carries over.
    gui::SetModalIdleHook(&RunScript);
    Script().clear();
    DialogsSeen().clear();
    platform::BiosResetKeyboard();
    gui::ResetMouseQueue();
    platform::ClearHostQuitRequest();
    // Player and editing state are globals that outlive a test, so they are put back to a
    // first-start state: no repeated pattern, octave 4, instrument 0, nothing modified and no song
    // file.
    ResetPlayerTables();
    SetRepeatPattern(0);
    gui::editingOctave = 4;
    currentInstrument = 0;
    songModified = 0;
    currentSongPath.clear();
}

// Shuts down only if start-up got as far as making the main manager; a failed start, such as a
// sound error, leaves it null.
void TrackerTest::TearDown() {
    if (mainManager) ShutdownTracker();
    Script().clear();
    gui::SetModalIdleHook(nullptr);
    platform::SetMonotonicClock(nullptr);
    platform::SetHostScreenSizeForTest(0, 0);
    // Both host mouse buttons are released so a button a test left held cannot reach the next
    // test.
    platform::MouseHostButton(0, false);
    platform::MouseHostButton(1, false);
    gui::ResetMouseQueue();
    platform::BiosResetKeyboard();
    std::filesystem::remove_all(settingsHome_);
    config = DefaultConfigRecord();
    ResetKeyMap();
}

// Returns StartTracker's result, which tests compare with kTrackerRunning or an exit code.
int TrackerTest::Start(std::vector<std::string> arguments, int soundError) {
    arguments_ = {"vexo"};
    arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
    argv_.clear();
    // argv_ is built only after arguments_ is complete, because inserting into arguments_ can move
    // the strings and invalidate earlier data() pointers. Both are members, so the pointers stay
    // valid as long as commandLine_ may use them; the trailing null ends the list like a real
    // argv.
    for (std::string& argument : arguments_) argv_.push_back(argument.data());
    argv_.push_back(nullptr);
    commandLine_ = MakeCommandLine(static_cast<int>(arguments_.size()), argv_.data());
    return StartTracker(commandLine_, soundError);
}

// Steps run in the order they were queued.
void TrackerTest::Then(std::function<bool()> step) { Script().push_back(std::move(step)); }

bool TrackerTest::ScriptDone() { return Script().empty(); }

// Queues two steps. The first expects a DialogBox in front, records its title, finds the
// TextAnswerButton labelled answer and presses the left button 4 pixels inside its top-left
// corner. The second releases it, so the button sees a full click. A missing dialog or label fails
// the test and returns false, abandoning the loop.
void TrackerTest::AnswerDialog(const std::string& answer) {
    auto point = std::make_shared<gui::Point>();
    Then([answer, point] {
        auto* dialog = dynamic_cast<gui::DialogBox*>(gui::windowManager ? gui::windowManager->top : nullptr);
        if (!dialog) {
            ADD_FAILURE() << "no dialog box on top";
            return false;
        }
        DialogsSeen().push_back(dialog->title);
        for (gui::EventZone* zone = dialog->head; zone; zone = zone->next) {
            auto* button = dynamic_cast<gui::TextAnswerButton*>(zone);
            if (!button || button->label != answer) continue;
            *point = dialog->ClientOrigin() + button->rect.TopLeft() + gui::Point{4, 4};
            MoveMouse(*point);
            MouseButton(0, true);
            return true;
        }
        ADD_FAILURE() << "no answer \"" << answer << "\" in \"" << dialog->title << "\"";
        return false;
    });
    Then([] {
        MouseButton(0, false);
        return true;
    });
}

// Queued rather than pressed at once, so Escape arrives inside the next modal loop instead of the
// main loop.
void TrackerTest::PressEscape() {
    Then([] {
        PressKey(kEscapeCode);
        return true;
    });
}

// Sends a press, with false, then a release, with true, of one set-1 scan code.
void TrackerTest::PressKey(uint16_t setOneCode) {
    platform::RaiseKeyEvent(setOneCode, false);
    platform::RaiseKeyEvent(setOneCode, true);
}

void TrackerTest::MoveMouse(gui::Point point) { platform::MouseHostMove(point.x, point.y); }

void TrackerTest::MouseButton(int button, bool pressed) { platform::MouseHostButton(button, pressed); }

// Presses the left button, queues its release as a script step and runs one main-loop turn. A
// widget that holds the button in a modal loop consumes the release step from that loop's idle
// turn.
void TrackerTest::Click(gui::Point point) {
    MoveMouse(point);
    MouseButton(0, true);
    Then([] {
        MouseButton(0, false);
        return true;
    });
    Turn();
    // A step still queued means no modal loop ran during the turn.
    if (!ScriptDone()) {
        // The widget acted on the press without following the button (a
        // switch): the button is let go outside any modal loop.
        Script().clear();
        MouseButton(0, false);
        Turn();
    }
}

// Takes a void pointer so any widget pointer of the bar can be passed. It is compared by address
// with each zone, and the click lands 3 pixels inside that zone's top-left corner, converted to
// screen coordinates through the bar's origin.
void TrackerTest::ClickBar(const void* widget) {
    // Inside a void function the assertion returns at once when there is no control bar.
    ASSERT_NE(controlBar, nullptr);
    for (gui::EventZone* zone = controlBar->head; zone; zone = zone->next) {
        if (zone != widget) continue;
        Click(controlBar->origin + zone->rect.TopLeft() + gui::Point{3, 3});
        return;
    }
    // Reached only when no zone of the bar has the given address.
    FAIL() << "not a widget of the control bar";
}

// One turn of the program's main loop, passing on its result.
bool TrackerTest::Turn() { return MainLoopTurn(); }
