// Who the musical keyboard's notes reach in the running tracker: an open
// dialog box or menu owns the keyboard (nothing reaches the pattern
// editor behind it, key repeats included), and a file dialog's preview
// plays the selected file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/main_manager.h"
#include "app/tracker.h"
#include "edit/song_door.h"
#include "editors/pattern_editor.h"
#include "editors/pattern_grid.h"
#include "gui/config_record.h"
#include "gui/dialog_box.h"
#include "gui/modal_loop.h"
#include "gui/window_manager.h"
#include "midi/note_routing.h"
#include "platform/bios_keyboard.h"
#include "platform/bios_ticks.h"
#include "player/sequencer.h"
#include "settings/file_commands.h"
#include "settings/sound_file_dialog.h"
#include "song/song.h"
#include "test_support.h"
#include "tracker_fixture.h"

namespace {

constexpr uint16_t kF2 = 0x3C, kSpace = 0x39, kEscape = 0x01;
constexpr uint8_t kZ = 0x2C;  // C of the editing octave on the musical keyboard

// A clock the test moves: key repeats come over time.
int64_t nowNanoseconds = 0;
int64_t TestClock() { return nowNanoseconds; }

// A key held down with the keyboard's own repeats, then let go.
void HoldWithRepeats(uint8_t make, int repeats) {
    platform::RaiseKeyEvent(make, false);
    for (int i = 0; i < repeats; ++i) {
        nowNanoseconds += 50'000'000;  // 50 ms, well past the first repeat
        platform::RaiseKeyEvent(make, false);
    }
}

// An 8-bit mono WAV of `frames` frames.
std::string Wav(uint32_t frames) {
    std::string bytes = "RIFF";
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    };
    auto le16 = [&](uint16_t v) {
        bytes += static_cast<char>(v);
        bytes += static_cast<char>(v >> 8);
    };
    le32(36 + frames);
    bytes += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(1);
    le32(8363);
    le32(8363);
    le16(1);
    le16(8);
    bytes += "data";
    le32(frames);
    for (uint32_t i = 0; i < frames; ++i) bytes += static_cast<char>(i & 64 ? 0xF0 : 0x10);
    return bytes;
}

class KeyboardOwnership : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        nowNanoseconds = 0;
        platform::SetMonotonicClock(&TestClock);
        ASSERT_EQ(Start(), kTrackerRunning);
        PressKey(kF2);
        Turn();
        ASSERT_NE(patternEditor, nullptr);
        PressKey(kSpace);
        Turn();
        ASSERT_TRUE(patternEditor->editMode);
        row_ = GetRow();
    }
    // Notes written on the cursor's track of the current pattern.
    static int NotesInPattern() {
        const Song& song = *door::SongForReading();
        int notes = 0;
        for (int row = 0; row < PatternRows(song, GetPattern()); ++row)
            if (const PatternEvent* event = EventAt(song, GetPattern(), row, 0); event && event->note != EventNone)
                ++notes;
        return notes;
    }
    int row_ = 0;
};

// Keys pressed, held and repeated while a dialog box or a menu is open
// never reach the pattern behind it.
TEST_F(KeyboardOwnership, AnOpenDialogOrMenuKeepsNotesFromThePattern) {
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"load dialog", [] { LoadModuleCommand(); }},
        {"message box", [] { gui::MessageBox("Note", "A box", "OK"); }},
        {"main menu", [] { mainManager->ShowMainMenu({300, 200}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool owned = false;
        Then([&owned] {
            owned = modalKeyboardOwners > 0;
            HoldWithRepeats(kZ, 8);
            return true;
        });
        Then([] {
            gui::RefreshWindows();  // the editor's own updates run meanwhile
            platform::RaiseKeyEvent(kZ, true);
            return true;
        });
        Then([] {
            PressKey(kEscape);
            return true;
        });
        c.open();
        EXPECT_TRUE(ScriptDone());
        EXPECT_TRUE(owned);
        Turn();
        EXPECT_EQ(modalKeyboardOwners, 0);
        EXPECT_EQ(NotesInPattern(), 0);
        EXPECT_EQ(GetRow(), row_);
    }
    // And once it is gone the editor takes notes again.
    PressKey(kZ);
    Turn();
    EXPECT_EQ(NotesInPattern(), 1);
}

// In the sample dialog, the selected file plays on the musical keyboard,
// with the pattern editor open behind it.
TEST_F(KeyboardOwnership, TheSampleDialogPlaysTheSelectedFile) {
    const std::string directory = MakeTempDirectory();
    std::ofstream(directory + "/tone.wav", std::ios::binary) << Wav(400);
    SoundFileDirectory() = directory;
    const void* played = nullptr;
    const void* selected = nullptr;
    Then([&] {
        auto* dialog = dynamic_cast<SoundFileDialog*>(gui::windowManager->top);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return false;
        for (size_t i = 0; i < dialog->list->entries.size(); ++i)
            if (dialog->list->entries[i].name == "tone.wav") dialog->list->Select(static_cast<int>(i));
        EXPECT_NE(dialog->preview, nullptr);
        if (!dialog->preview) return false;
        selected = &dialog->preview->samples[0];
        device.Clear();
        platform::RaiseKeyEvent(kZ, false);
        for (const DeviceCall& call : device.CallsTo(SlotStartVoice)) played = call.item;
        platform::RaiseKeyEvent(kZ, true);
        return true;
    });
    std::string chosen;
    EXPECT_EQ((new SoundFileDialog("Load sample", true, &chosen))->RunDialog(), 0);
    EXPECT_NE(selected, nullptr);
    EXPECT_EQ(played, selected) << "the note plays the selected file";
    EXPECT_EQ(NotesInPattern(), 0);
    SoundFileDirectory() = config.instrumentDirectory;
    std::filesystem::remove_all(directory);
}

}  // namespace
