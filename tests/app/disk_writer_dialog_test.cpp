// Saving in the WAV format: the "Disk writer" dialog, its mono warning, the
// progress window and its "Stop".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/control_bar.h"
#include "app/main_manager.h"
#include "app/song_replacement.h"
#include "app/tracker.h"
#include "gui/button.h"
#include "gui/frame.h"
#include "gui/graphics.h"
#include "gui/menu.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"
#include "gui/window_manager.h"
#include "player/sequencer.h"
#include "settings/disk_writer_dialog.h"
#include "settings/disk_writer_progress.h"
#include "settings/file_commands.h"
#include "render/render_format.h"
#include "settings/save_dialog_box.h"
#include "song/song.h"
#include "test_support.h"
#include "tracker_fixture.h"

namespace {

class DiskWriterDialog : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        // Each test gets fresh music and cache directories. XDG_CACHE_HOME points at the temporary
        // cache, and ModuleDirectory is where the save dialogs start.
        music_ = MakeTempDirectory();
        cache_ = MakeTempDirectory();
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
        ModuleDirectory() = music_;
        ASSERT_EQ(Start(), kTrackerRunning);
        // Three positions of one pattern.
        delete[] currentSong->orders;
        // The order list is replaced by three positions that all play pattern 0, and PrepareSong
        // runs after the change. With three positions, DefaultRenderSettings ends at position 2.
        currentSong->orders = new OrderEntry[3];
        currentSong->orderCount = 3;
        for (int i = 0; i < 3; ++i) currentSong->orders[i].pattern = 0;
        PrepareSong(currentSong);
    }
    void TearDown() override {
        // The base TearDown runs first. Then the module directory is restored and both temporary
        // trees are removed, ignoring any error.
        TrackerTest::TearDown();
        ModuleDirectory() = DefaultModuleDirectory();
        std::error_code ignored;
        std::filesystem::remove_all(music_, ignored);
        std::filesystem::remove_all(cache_, ignored);
        unsetenv("XDG_CACHE_HOME");
    }
    std::string PathOf(const std::string& name) const { return music_ + "/" + name; }
    static std::string Read(const std::string& path) {
        // Reads the whole file as bytes. A missing file gives an empty string, because the stream
        // fails and the two iterators compare equal.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Steps of the save dialog choosing WAV and the name.
    static void SaveAsWav(const std::string& name) {
        // Two queued steps: the first sets the WAV format on the save dialog, the second fills in
        // the name and confirms. Each step acts only when a save dialog is on top.
        Then([] {
            auto* dialog = dynamic_cast<SaveDialogBox*>(gui::windowManager->top);
            if (dialog) dialog->format = kFormatWav;
            return dialog != nullptr;
        });
        Then([name] {
            auto* dialog = dynamic_cast<SaveDialogBox*>(gui::windowManager->top);
            if (!dialog) return false;
            dialog->nameField->text = name;
            dialog->Confirm();
            return true;
        });
    }
    static gui::DialogBox* TopDialog(const char* title) {
        auto* dialog = dynamic_cast<gui::DialogBox*>(gui::windowManager->top);
        // Returns the top window only if it is a dialog box with exactly this title, otherwise
        // null.
        return dialog && dialog->title == title ? dialog : nullptr;
    }
    template <typename Zone>
    static Zone* FindZone(gui::EventZoneManager& holder, const std::function<bool(Zone&)>& wanted) {
        // Walks the zones from head and returns the first one of type Zone that wanted accepts, or
        // null.
        for (gui::EventZone* zone = holder.head; zone; zone = zone->next)
            if (auto* found = dynamic_cast<Zone*>(zone); found && wanted(*found)) return found;
        return nullptr;
    }

    std::string music_;
    std::string cache_;
};

TEST_F(DiskWriterDialog, CancelNeitherCreatesNorTouchesTheFile) {
    SaveAsWav("new");
    AnswerDialog("Cancel");  // the disk writer
    SaveAsCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Disk writer"});
    EXPECT_FALSE(std::filesystem::exists(PathOf("new.wav")));

    // An existing file is written here, so that accepting the overwrite warning and then
    // cancelling can be shown to leave its bytes untouched.
    std::ofstream(PathOf("old.wav")) << "old sound";
    DialogsSeen().clear();
    SaveAsWav("old.wav");
    AnswerDialog("OK");      // overwrite
    AnswerDialog("Cancel");  // the disk writer
    SaveAsCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(DialogsSeen(), (std::vector<std::string>{"Warning", "Disk writer"}));
    EXPECT_EQ(Read(PathOf("old.wav")), "old sound");
    EXPECT_EQ(currentSongPath, "") << "a rendering gives the song no name";
}

TEST_F(DiskWriterDialog, MonoIsWarnedAboutOnceBeforeTheRendering) {
    SaveAsWav("mono");
    Then([] {
        gui::DialogBox* dialog = TopDialog("Disk writer");
        if (!dialog) return false;
        auto* mono = FindZone<gui::TextRadioButton>(*dialog, [](gui::TextRadioButton& b) { return b.label == "Mono"; });
        if (!mono) return false;
        mono->Choose(dialog->ClientOrigin());
        // Nothing is written before the warning.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ModuleDirectory()) / "mono.wav"));
        return true;
    });
    AnswerDialog("Write");
    Then([] {
        EXPECT_NE(TopDialog("Warning"), nullptr);
        return true;
    });
    AnswerDialog("OK");
    SaveAsCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(DialogsSeen(), (std::vector<std::string>{"Disk writer", "Warning"}));
    const std::string wav = Read(PathOf("mono.wav"));
    // The canonical WAV header is 44 bytes. Offset 22 holds the channel count, and offsets 24 and
    // 25 hold the low 16 bits of the little-endian sample rate, 44100 here.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(wav[22], 1) << "one channel";
    EXPECT_EQ(static_cast<uint8_t>(wav[24]) | static_cast<uint8_t>(wav[25]) << 8, 44100 & 0xFFFF);
}

TEST_F(DiskWriterDialog, CountersKeepTheirRanges) {
    Then([] {
        gui::DialogBox* dialog = TopDialog("Disk writer");
        if (!dialog) return false;
        std::vector<std::pair<int, int>> ranges;
        // Counters are collected from tail to head, so the expected ranges are in that order.
        for (gui::EventZone* zone = dialog->tail; zone; zone = zone->prev)
            if (auto* counter = dynamic_cast<gui::TextFieldCounter*>(zone))
                ranges.emplace_back(counter->minimum, counter->maximum);
        EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 2}, {0, 2}, {4000, 192000}}));
        auto* volume = FindZone<gui::HorizontalLiftCounter>(*dialog, [](gui::HorizontalLiftCounter&) { return true; });
        EXPECT_NE(volume, nullptr);
        if (volume) {
            EXPECT_EQ(volume->minimum, 1);
            EXPECT_EQ(volume->maximum, 64);
            EXPECT_EQ(volume->GetValue(), DiskWriterVolume());
        }
        return true;
    });
    AnswerDialog("Cancel");
    // The default end is position 2, the last of the three positions set up in SetUp.
    // AskRenderSettings gives 0 here because the dialog was cancelled.
    RenderSettings settings = DefaultRenderSettings();
    EXPECT_EQ(settings.endPosition, 2);
    EXPECT_EQ(AskRenderSettings(settings), 0);
    EXPECT_TRUE(ScriptDone());
}

// The format chosen in the dialog is the file's: "song.wav" chosen as FLAC
// at 24 bits is written as song.flac, and no WAV file appears.
TEST_F(DiskWriterDialog, TheChosenFormatNamesTheFile) {
    SaveAsWav("song.wav");
    Then([] {
        gui::DialogBox* dialog = TopDialog("Disk writer");
        if (!dialog) return false;
        for (const char* label : {"FLAC", "24"}) {
            auto* button = FindZone<gui::TextRadioButton>(*dialog, [label](gui::TextRadioButton& b) {
                return b.label == label;
            });
            EXPECT_NE(button, nullptr) << label;
            if (button) button->Choose(dialog->ClientOrigin());
        }
        // Only checks that a tick box exists; the message calls it "One file per track".
        auto* stems = FindZone<gui::TextTickBox>(*dialog, [](gui::TextTickBox&) { return true; });
        EXPECT_NE(stems, nullptr) << "no \"One file per track\"";
        return true;
    });
    AnswerDialog("Write");
    SaveAsCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Disk writer"});
    EXPECT_FALSE(std::filesystem::exists(PathOf("song.wav")));
    const std::string flac = Read(PathOf("song.flac"));
    ASSERT_GT(flac.size(), 42u);
    EXPECT_EQ(flac.compare(0, 4, "fLaC"), 0);
    // In a FLAC file, STREAMINFO starts at offset 8. Its bits-per-sample minus one takes five
    // bits: the lowest bit of byte 20, then the top four bits of byte 21. For 24 bits that gives
    // 23.
    EXPECT_EQ((static_cast<uint8_t>(flac[20]) & 1) << 4 | static_cast<uint8_t>(flac[21]) >> 4, 23) << "24 bits";
}

TEST_F(DiskWriterDialog, StopClosesTheProgressWindowAndItShowsTheShare) {
    // The hooks are driven by hand. handlePendingInput takes the amount written out of the
    // expected 1000, so 500 shows as "50 %".
    RenderProgressHooks hooks = DiskWriterProgressHooks(1000);
    hooks.open();
    ASSERT_TRUE(hooks.stillOpen());
    auto* window = dynamic_cast<gui::RealWindow*>(gui::windowManager->top);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title, "Disk writer");
    hooks.handlePendingInput(500);
    EXPECT_NE(FindZone<gui::Text>(*window, [](gui::Text& t) { return t.text == "50 %"; }), nullptr);
    auto* stop = FindZone<gui::TextButton>(*window, [](gui::TextButton& b) { return b.label == "Stop"; });
    ASSERT_NE(stop, nullptr);
    MoveMouse(window->ClientOrigin() + stop->rect.TopLeft() + gui::Point{4, 4});
    MouseButton(0, true);
    MouseButton(0, false);
    // The Stop click is noticed at the next handlePendingInput, which makes stillOpen false. close
    // then puts the control bar back on top.
    hooks.handlePendingInput(600);
    EXPECT_FALSE(hooks.stillOpen());
    hooks.close();
    EXPECT_EQ(gui::windowManager->top, controlBar);
}

// The lines of the message box on top.
std::vector<std::string> TopBoxLines() {
    // Text zones are read from tail to head, and the lines come back in that order.
    std::vector<std::string> lines;
    auto* box = dynamic_cast<gui::DialogBox*>(gui::windowManager->top);
    if (!box) return lines;
    for (gui::EventZone* zone = box->tail; zone; zone = zone->prev)
        if (auto* text = dynamic_cast<gui::Text*>(zone)) lines.push_back(text->text);
    return lines;
}

gui::MenuItem* MainMenuEntry(const std::string& text) {
    // Looks for an item whose text matches exactly; returns null when there is none.
    for (gui::MenuItem* item = mainManager->menu->first; item; item = item->next)
        if (item->text == text) return item;
    return nullptr;
}

TEST_F(DiskWriterDialog, TheMenuEntryRendersAndSaysWhereTheFileWent) {
    gui::MenuItem* entry = MainMenuEntry("Render to WAV...");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->previous ? entry->previous->text : "", "Save as...") << "beside the save entries";
    Then([] {
        auto* dialog = dynamic_cast<SaveDialogBox*>(gui::windowManager->top);
        if (!dialog) return false;
        EXPECT_EQ(dialog->title, "Render to WAV");
        EXPECT_EQ(dialog->format, kFormatWav);
        dialog->nameField->text = "tune";
        dialog->Confirm();
        return true;
    });
    AnswerDialog("Write");
    std::vector<std::string> said;
    Then([&said] {
        said = TopBoxLines();
        return true;
    });
    AnswerDialog("OK");
    entry->Execute();
    EXPECT_TRUE(ScriptDone());
    // Two "Disk writer" boxes appear: the options, then the message naming the folder and the file
    // on separate lines.
    EXPECT_EQ(DialogsSeen(), (std::vector<std::string>{"Disk writer", "Disk writer"}));
    EXPECT_EQ(said, (std::vector<std::string>{"Done. The song is in", music_ + "/", "tune.wav"}));
    EXPECT_EQ(Read(PathOf("tune.wav")).compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(currentSongPath, "") << "a rendering gives the song no name";
}

// "Render to WAV..." offers the song's name, lists and takes every
// extension a rendering is written in without asking about it, and the
// disk writer's options follow with that format.
TEST_F(DiskWriterDialog, TheRenderDialogOffersTheSongsNameAndTakesEveryRenderExtension) {
    // snprintf cuts the name to the field's size and terminates it.
    std::snprintf(currentSong->name, sizeof currentSong->name, "%s", "Night drive");
    struct Case {
        const char* songPath;
        const char* offered;
    };
    // With no song path, the offered name comes from the song's name, with the space made an
    // underscore. With a path, the file's stem is kept as is, spaces included, and .wav is added.
    for (const Case c : {Case{"", "Night_drive.wav"}, Case{"/music/old tune.xm", "old tune.wav"}}) {
        currentSongPath = c.songPath;
        std::string offered, filter;
        Then([&] {
            auto* dialog = dynamic_cast<SaveDialogBox*>(gui::windowManager->top);
            if (!dialog) return false;
            offered = dialog->nameField->text;
            filter = dialog->filter;
            return false;  // closes it
        });
        RenderToWavCommand();
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(filter, RenderFilter());
    }
    currentSongPath.clear();
    EXPECT_NE(RenderFilter().find("*.FLAC"), std::string::npos);
    EXPECT_NE(RenderFilter().find("*.AIF"), std::string::npos);
    // The extension list is split on ", ". start jumps past each separator, and the last piece
    // runs to the end of the string.
    const std::string extensions = RenderExtensionList();
    size_t start = 0;
    while (start < extensions.size()) {
        size_t end = extensions.find(", ", start);
        if (end == std::string::npos) end = extensions.size();
        const std::string extension = extensions.substr(start, end - start);
        start = end + 2;
        SCOPED_TRACE(extension);
        Then([extension] {
            auto* dialog = dynamic_cast<SaveDialogBox*>(gui::windowManager->top);
            if (!dialog) return false;
            dialog->nameField->text = "tune." + extension;
            dialog->Confirm();
            return true;
        });
        std::string format;
        // Records the label of each selected radio button in the disk writer, then lets Cancel
        // close it.
        Then([&format] {
            gui::DialogBox* writer = TopDialog("Disk writer");
            if (!writer) return false;
            for (gui::EventZone* zone = writer->head; zone; zone = zone->next)
                if (auto* radio = dynamic_cast<gui::TextRadioButton*>(zone); radio && radio->group->selected == radio)
                    format += radio->label + " ";
            return true;
        });
        AnswerDialog("Cancel");
        RenderToWavCommand();
        EXPECT_TRUE(ScriptDone());
        EXPECT_EQ(DialogsSeen(), std::vector<std::string>{"Disk writer"}) << "no question about the extension";
        // A format's radio label is its extension in capitals, except "aif", whose label is
        // "AIFF".
        std::string upper = extension == "aif" ? "AIFF" : extension;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_NE(format.find(upper), std::string::npos) << format;
        DialogsSeen().clear();
    }
}

TEST_F(DiskWriterDialog, AStoppedRenderingSaysSoAndTheBarFollowsTheShare) {
    RenderProgressHooks hooks = DiskWriterProgressHooks(1000);
    hooks.open();
    auto* window = dynamic_cast<gui::RealWindow*>(gui::windowManager->top);
    ASSERT_NE(window, nullptr);
    hooks.handlePendingInput(250);
    // The bar's trough is filled a quarter of its inner width from the left.
    gui::EventZone* bar = nullptr;
    for (gui::EventZone* zone = window->head; zone; zone = zone->next)
        if (!dynamic_cast<gui::Text*>(zone) && !dynamic_cast<gui::TextButton*>(zone) && zone->rect.y1 >= 0) bar = zone;
    ASSERT_NE(bar, nullptr);
    const gui::Point inside = window->ClientOrigin() + bar->rect.TopLeft();
    const int innerWidth = bar->rect.x2 - bar->rect.x1 - 1;
    const uint8_t filled = gui::ScreenDC->GetPixel({static_cast<int16_t>(inside.x + 1), static_cast<int16_t>(inside.y + 5)});
    const uint8_t empty = gui::ScreenDC->GetPixel({static_cast<int16_t>(inside.x + innerWidth), static_cast<int16_t>(inside.y + 5)});
    EXPECT_NE(filled, empty);
    // At 250 of 1000, the pixel a quarter of the inner width in still has the fill colour, and the
    // one two pixels further on has the trough's colour.
    EXPECT_EQ(gui::ScreenDC->GetPixel({static_cast<int16_t>(inside.x + innerWidth / 4), static_cast<int16_t>(inside.y + 5)}), filled);
    EXPECT_EQ(gui::ScreenDC->GetPixel({static_cast<int16_t>(inside.x + innerWidth / 4 + 2), static_cast<int16_t>(inside.y + 5)}), empty);
    PressKey(0x01);  // Escape stops
    hooks.handlePendingInput(300);
    EXPECT_FALSE(hooks.stillOpen());
    hooks.close();
    // A stop is reported until new hooks replace these. A rendering that reaches 1000 of 1000 is
    // not counted as stopped.
    EXPECT_TRUE(RenderStoppedByUser());

    hooks = DiskWriterProgressHooks(1000);
    hooks.open();
    hooks.handlePendingInput(1000);
    hooks.close();
    EXPECT_FALSE(RenderStoppedByUser()) << "a rendering that reached its end";
}

TEST(RenderShare, PercentOfTheExpectedSize) {
    struct Case {
        uint64_t written, expected;
        int percent;
    };
    // The percent is capped at 100 when more was written than expected, and is 0 when expected is
    // 0 instead of dividing by zero.
    for (const Case c : {Case{0, 100, 0}, Case{50, 100, 50}, Case{99, 100, 99}, Case{150, 100, 100}, Case{5, 0, 0}})
        EXPECT_EQ(RenderPercent(c.written, c.expected), c.percent) << c.written << "/" << c.expected;
}

}  // namespace
