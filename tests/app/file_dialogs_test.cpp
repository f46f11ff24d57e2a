// The module load and save dialogs, driven through the tracker with
// scripted steps: listing, filters, paths, the save checks, deleting, and
// loading with its error recovery.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/song_replacement.h"
#include "app/tracker.h"
#include "editors/pattern_editor.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/frame.h"
#include "gui/graphics.h"
#include "gui/widget_art.h"
#include "gui/tick_box.h"
#include "gui/window_manager.h"
#include "platform/dos_directory.h"
#include "player/sequencer.h"
#include "settings/disk_writer_dialog.h"
#include "settings/file_commands.h"
#include "settings/file_list.h"
#include "settings/load_dialog_box.h"
#include "settings/save_dialog_box.h"
#include "song/formats/module_loader.h"
#include "song/formats/it_file_builder.h"
#include "song/formats/module_saver.h"
#include "song/song.h"
#include "sound/sound_device.h"
#include "test_support.h"
#include "tracker_fixture.h"

namespace {

// Each test gets fresh temporary music and cache directories, and the tracker is started with its
// module directory pointed at the music directory. Steps queued with Then do not run at once: a
// command such as LoadModuleCommand or SaveAsCommand opens a dialog whose loop works through them.
// So a test queues all its steps first, then calls the command, then checks ScriptDone to see that
// every step was used.
class FileDialogs : public TrackerTest {
protected:
    // The module directory is set before Start, so the tracker and its first dialog use the
    // temporary directory and never the default one.
    void SetUp() override {
        TrackerTest::SetUp();
        music_ = MakeTempDirectory();
        cache_ = MakeTempDirectory();
        ASSERT_FALSE(music_.empty());
        // Listings keep their long names here, never in the user's cache.
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
        ModuleDirectory() = music_;
        ASSERT_EQ(Start(), kTrackerRunning);
    }
    // The default module directory and the environment are restored so that later tests see none
    // of this test's state. The error_code overloads of remove_all keep a failed removal from
    // throwing.
    void TearDown() override {
        TrackerTest::TearDown();
        ModuleDirectory() = DefaultModuleDirectory();
        std::error_code ignored;
        std::filesystem::remove_all(music_, ignored);
        std::filesystem::remove_all(cache_, ignored);
        unsetenv("XDG_CACHE_HOME");
    }
    // Plain concatenation, so a name may carry subdirectories, as in "sub/deep.mod".
    std::string PathOf(const std::string& name) const { return music_ + "/" + name; }
    // The default one-byte text is enough for a file to be listed. The temporary stream is closed
    // at the end of the statement, so the file is complete before the next line runs.
    void Put(const std::string& name, const std::string& text = "x") {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // This gives null when there is no window manager or when the top window is not a
    // LoadDialogBox, for example while a message box is open over the dialog.
    static LoadDialogBox* TopFileDialog() {
        return dynamic_cast<LoadDialogBox*>(gui::windowManager ? gui::windowManager->top : nullptr);
    }
    // A step: the name typed into the file dialog on top, then confirmed.
    static void Type(const std::string& name) {
        Then([name] {
            LoadDialogBox* dialog = TopFileDialog();
            if (!dialog) {
                ADD_FAILURE() << "no file dialog on top";
                return false;
            }
            dialog->nameField->text = name;
            dialog->Confirm();
            return true;
        });
    }
    // A step that looks at the file dialog on top.
    static void Look(std::function<void(LoadDialogBox&)> look) {
        Then([look] {
            LoadDialogBox* dialog = TopFileDialog();
            if (!dialog) {
                ADD_FAILURE() << "no file dialog on top";
                return false;
            }
            look(*dialog);
            return true;
        });
    }
    // The next message box must show this text; `answer` is pressed.
    static void ExpectMessage(const std::string& title, const std::string& text, const std::string& answer) {
        Then([title, text] {
            auto* box = dynamic_cast<gui::DialogBox*>(gui::windowManager->top);
            if (!box) {
                ADD_FAILURE() << "no message box for \"" << text << "\"";
                return false;
            }
            std::vector<std::string> lines;
            for (gui::EventZone* zone = box->tail; zone; zone = zone->prev)
                if (auto* line = dynamic_cast<gui::Text*>(zone)) lines.push_back(line->text);
            std::string shown;
            for (const std::string& line : lines) shown += (shown.empty() ? "" : "\n") + line;
            EXPECT_EQ(box->title, title);
            EXPECT_EQ(shown, text);
            return true;
        });
        AnswerDialog(answer);
    }
    // These are the entries' display strings; the tests show directories in brackets, for example
    // "[..]" and "[sub]".
    static std::vector<std::string> Shown(const LoadDialogBox& dialog) {
        std::vector<std::string> shown;
        for (const FileListEntry& entry : dialog.list->entries) shown.push_back(entry.Shown());
        return shown;
    }

    std::string music_;
    std::string cache_;
};

// A MOD whose one sample is cut short: the patterns are complete.
std::string DamagedMod() {
    // The size is a 1084-byte header, plus one 1024-byte pattern (64 rows of 4 channels of 4
    // bytes), plus 100 sample bytes. Sample 1 claims 500 words, which is 1000 bytes, so the sample
    // is 900 bytes short while the pattern is whole. The 30-byte sample records start at offset
    // 20; the length is big-endian at 42–43 (500 gives bytes 1 and 244) and the volume is at 45.
    // The song length is at 950, and the signature is at 1080.
    std::string bytes(1084 + 1024 + 100, '\0');
    std::memcpy(bytes.data(), "Damaged tune", 12);
    bytes[20 + 22] = static_cast<char>(500 >> 8);  // sample 1: 500 words
    bytes[20 + 23] = static_cast<char>(500 & 0xFF);
    bytes[20 + 25] = 64;
    bytes[950] = 1;  // one position
    std::memcpy(bytes.data() + 1080, "M.K.", 4);
    return bytes;
}

// The old order array is freed with delete[] before it is replaced. Every position plays pattern
// 0. A later test asserts that PrepareSong then leaves one pattern with its events allocated.
void GivePositions(Song& song, int positions) {
    delete[] song.orders;
    song.orders = new OrderEntry[positions];
    song.orderCount = static_cast<uint16_t>(positions);
    for (int i = 0; i < positions; ++i) song.orders[i].pattern = 0;
    PrepareSong(&song);
}

TEST_F(FileDialogs, LoadingThroughTheDialogReplacesTheSong) {
    {
        // The song lives in a block, so it is destroyed before the dialog opens and cannot be
        // mistaken for the loaded one.
        Song song;
        GivePositions(song, 2);
        std::strcpy(song.name, "Stored title");
        ASSERT_EQ(SaveModuleFile(PathOf("tune.qzm").c_str(), &song), 0);
    }
    ASSERT_EQ(::mkdir(PathOf("sub").c_str(), 0755), 0);
    // notes.txt is left out of the expected listing because the load filter does not match it; the
    // directory is listed whatever the filter.
    Put("notes.txt");
    Look([](LoadDialogBox& dialog) {
        EXPECT_EQ(dialog.title, "Load Module");
        EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"[..]", "[sub]", "tune.qzm"}));
        // The long name shown beside a module comes from the title stored inside the file.
        EXPECT_EQ(dialog.list->entries.back().longName, "Stored title");
        EXPECT_EQ(dialog.list->selected, -1);
    });
    Type("tune.qzm");
    // This is captured before the command, so the check after it can show that browsing and
    // loading left the process's working directory alone.
    const std::string here = platform::DosGetCurrentDirectory();
    LoadModuleCommand();
    EXPECT_TRUE(ScriptDone());
    ASSERT_NE(currentSong, nullptr);
    EXPECT_STREQ(currentSong->name, "Stored title");
    EXPECT_EQ(currentSongPath, PathOf("tune.qzm"));
    EXPECT_EQ(currentSongFormat, FormatNative);
    EXPECT_EQ(platform::DosGetCurrentDirectory(), here) << "the dialog never changes the working directory";
    EXPECT_EQ(TopFileDialog(), nullptr) << "the dialog closed";
}

TEST_F(FileDialogs, TheSongKeepsItsWholeAbsolutePath) {
    // Deeper than any cut at 80 characters would leave whole.
    const std::string deep = std::string(60, 'd') + "/" + std::string(60, 'e');
    std::filesystem::create_directories(PathOf(deep));
    {
        Song song;
        GivePositions(song, 1);
        ASSERT_EQ(SaveModuleFile(PathOf(deep + "/tune.xm").c_str(), &song), 0);
    }
    Type(deep + "/tune.xm");
    LoadModuleCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(currentSongPath, PathOf(deep + "/tune.xm"));
    EXPECT_EQ(currentSongFormat, FormatXM);
    // A successful load moves the remembered module directory to the loaded file's directory.
    EXPECT_EQ(ModuleDirectory(), PathOf(deep)) << "the next dialog opens where the file is";
    // AbsolutePath resolves against the process's working directory, not the module directory,
    // which shows that the load did not chdir.
    EXPECT_EQ(AbsolutePath("tune.xm"), platform::DosGetCurrentDirectory() + "/tune.xm");
}

TEST_F(FileDialogs, PlacesStandForDrives) {
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // With HOME pointed at the music directory, the "~" place is music_, and the start directory
    // "sub" lies inside it.
    setenv("HOME", music_.c_str(), 1);
    ASSERT_EQ(::mkdir(PathOf("sub").c_str(), 0755), 0);
    ModuleDirectory() = PathOf("sub");
    // This walks the dialog's zones from head to find the radio button with this label, then
    // chooses it at the dialog's client origin, as a click would.
    auto choose = [](const std::string& label) {
        Then([label] {
            LoadDialogBox* dialog = TopFileDialog();
            if (!dialog) return false;
            for (gui::EventZone* zone = dialog->head; zone; zone = zone->next)
                if (auto* place = dynamic_cast<gui::TextRadioButton*>(zone); place && place->label == label)
                    place->Choose(dialog->ClientOrigin());
            return true;
        });
    };
    Look([this](LoadDialogBox& dialog) {
        ASSERT_GE(dialog.places.size(), 2u);
        EXPECT_EQ(dialog.places[0], "/");
        EXPECT_EQ(dialog.places[1], music_);
        EXPECT_EQ(dialog.placeIndex, 1) << "the home directory holds the dialog's directory";
    });
    choose("/");
    Look([](LoadDialogBox& dialog) {
        EXPECT_EQ(dialog.directory, "/");
        EXPECT_EQ(dialog.placeIndex, 0);
        // At the root there is no "..", so the listing has no entry to climb out of "/".
        for (const FileListEntry& entry : dialog.list->entries) EXPECT_NE(entry.name, "..") << "none above the root";
    });
    choose("~");
    Look([this](LoadDialogBox& dialog) {
        EXPECT_EQ(dialog.directory, music_);
        EXPECT_EQ(dialog.placeIndex, 1);
    });
    AnswerDialog("Cancel");
    LoadModuleCommand();
    EXPECT_TRUE(ScriptDone());
    setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(FileDialogs, TypedPatternsAndDirectoriesChangeWhatIsListedAndCancelKeepsEverything) {
    Put("song.xm");
    Put("other.mod");
    ASSERT_EQ(::mkdir(PathOf("sub").c_str(), 0755), 0);
    std::ofstream(PathOf("sub/deep.mod")) << "x";
    // The filter matches without regard to case: "*.XM" lists song.xm. The pattern also stays in
    // the name field.
    Type("*.XM");
    Look([this](LoadDialogBox& dialog) {
        EXPECT_EQ(dialog.filter, "*.XM");
        EXPECT_EQ(dialog.nameField->text, "*.XM");
        EXPECT_EQ(dialog.directory, music_);
        EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"[..]", "[sub]", "song.xm"}));
    });
    // Entering sub keeps the "*.XM" filter, so deep.mod is hidden and only "[..]" is left.
    Type("sub");
    Look([this](LoadDialogBox& dialog) {
        EXPECT_EQ(dialog.directory, PathOf("sub"));
        EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"[..]"}));
    });
    // A path with a pattern is resolved against the current directory: it goes up and back into
    // sub, and the new filter "*.mod" now shows deep.mod.
    Type("../sub/*.mod");
    Look([this](LoadDialogBox& dialog) {
        EXPECT_EQ(dialog.directory, PathOf("sub"));
        EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"[..]", "deep.mod"}));
    });
    Type("no-such-directory/");
    Look([this](LoadDialogBox& dialog) { EXPECT_EQ(dialog.directory, PathOf("sub")) << "unchanged"; });
    // Cancel closes the dialog. The checks that follow show that no directory the dialog visited
    // is remembered and that the song generation does not move.
    AnswerDialog("Cancel");
    const std::string here = platform::DosGetCurrentDirectory();
    const uint32_t generation = songGeneration;
    LoadModuleCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(ModuleDirectory(), music_) << "Cancel leaves the remembered directory";
    EXPECT_EQ(platform::DosGetCurrentDirectory(), here);
    EXPECT_EQ(songGeneration, generation) << "the song stays";
}

TEST_F(FileDialogs, ListsStopAtFourHundredEntriesWithDirectoriesFirst) {
    // The 5 directories plus ".." give 6 directory entries, which must come before the 420 files.
    // With the cap at 400, 394 files are kept, starting at song1000.xm.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(::mkdir(PathOf("dir" + std::to_string(i)).c_str(), 0755), 0);
    for (int i = 0; i < 420; ++i) Put("song" + std::to_string(1000 + i) + ".xm");
    std::vector<FileListEntry> entries;
    ASSERT_TRUE(ReadFileList(music_, kLoadModuleFilter, entries));
    ASSERT_EQ(entries.size(), 400u);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(entries[static_cast<size_t>(i)].IsDirectory()) << i;
    EXPECT_EQ(entries[0].name, "..");
    EXPECT_EQ(entries[6].name, "song1000.xm");
    EXPECT_FALSE(entries.back().IsDirectory());
}

// More files than the list holds: every matching name is read, the first
// in name order are kept whatever the directory's order and the filter's,
// and the list says how many were left out.
TEST_F(FileDialogs, ALargeDirectoryListsTheFirstNamesAndSaysHowManyWereLeftOut) {
    // The names are made in descending order, so the directory's creation order is the opposite of
    // name order. That tests that sorting happens before the cap.
    for (int i = 449; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d.qzm", i);
        Put(name);
    }
    Put("zz.xm");
    Put("b.xm");
    Put("a.s3m");
    std::vector<FileListEntry> entries;
    size_t leftOut = 0;
    ASSERT_TRUE(ReadFileList(music_, kLoadModuleFilter, entries, &leftOut));
    ASSERT_EQ(entries.size(), 400u);
    // The 450 f files, the 3 other modules and ".." make 454 entries, which is 54 over the cap of
    // 400.
    EXPECT_EQ(leftOut, 454u - 400u);
    EXPECT_EQ(entries[0].name, "..");
    EXPECT_EQ(entries[1].name, "a.s3m");
    EXPECT_EQ(entries[2].name, "b.xm");
    // After "..", a.s3m and b.xm, indices 3 through 399 hold f00000 to f00396, which is 397 files.
    // zz.xm sorts last and is one of those left out.
    EXPECT_EQ(entries[3].name, "f00000.qzm");
    EXPECT_EQ(entries[399].name, "f00396.qzm");

    // The note is the list's last row, never picked.
    FileList list(gui::Rect{0, 0, 431, kFileListRows * kFileListRowHeight - 1}, nullptr);
    list.entries = entries;
    list.leftOut = leftOut;
    list.itemCount = list.RowCount();
    EXPECT_EQ(list.itemCount, 401);
    list.Select(400);
    EXPECT_EQ(list.selected, 399);
    EXPECT_EQ(LeftOutNote(54), "... 54 more not listed");
}

TEST_F(FileDialogs, SaveChecksTheExtensionAndAsksBeforeOverwriting) {
    struct Case {
        const char* typed;
        int format;
        const char* saved;  // nullptr: nothing saved
        std::vector<std::pair<std::string, std::string>> questions;  // text, answer
    };
    const std::string extension = "Extension does not match with format.\nSave anyway ?";
    const std::string overwrite = "Overwrite existing file ?";
    Put("old.xm", "old contents");
    // From these cases: a name without an extension gets the format's extension, with its case
    // matched to the name's letters (LOUD gives .XM). An extension that differs only in case is
    // accepted. A wrong extension asks first, and "Yes" still writes the chosen format. An
    // existing file asks before it is overwritten.
    const Case cases[] = {
        {"plain", FormatXM, "plain.xm", {}},
        {"LOUD", FormatXM, "LOUD.XM", {}},
        {"with.Xm", FormatXM, "with.Xm", {}},
        {"tune.mod", FormatXM, nullptr, {{extension, "No"}}},
        {"tune2.mod", FormatXM, "tune2.mod", {{extension, "Yes"}}},
        {"old", FormatXM, nullptr, {{overwrite, "Cancel"}}},
        {"native", FormatNative, "native.qzm", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case first sets the format on the open save dialog. The step returns false if the
        // top window is not a save dialog.
        Then([format = c.format] {
            auto* dialog = dynamic_cast<SaveDialogBox*>(gui::windowManager->top);
            if (dialog) dialog->format = format;
            return dialog != nullptr;
        });
        Type(c.typed);
        for (const auto& [text, answer] : c.questions) ExpectMessage("Warning", text, answer);
        // After "No" or "Cancel" to a question, the save dialog is still open, so one more Cancel
        // is queued to end the command.
        if (!c.saved) AnswerDialog("Cancel");  // the dialog stays open after a refusal
        const std::string before = currentSongPath;
        SaveAsCommand();
        EXPECT_TRUE(ScriptDone());
        if (c.saved) {
            EXPECT_EQ(currentSongPath, PathOf(c.saved));
            EXPECT_EQ(currentSongFormat, c.format);
            int format = FormatNone;
            // Reading the file back detects its format from the contents, which shows that the
            // chosen format was written even when the extension disagrees.
            Song* loaded = LoadModule(PathOf(c.saved).c_str(), &format);
            EXPECT_NE(loaded, nullptr);
            EXPECT_EQ(format, c.format) << "written in the chosen format whatever the extension";
            delete loaded;
        } else {
            EXPECT_EQ(currentSongPath, before);
        }
    }
    EXPECT_EQ(Read(PathOf("old.xm")), "old contents");
}

TEST_F(FileDialogs, SaveWithoutANameAsksForOneAndThenSavesInPlace) {
    // Without a current path, SaveCommand opens the save dialog. The MOD format makes "first"
    // become first.mod.
    Then([] {
        auto* dialog = dynamic_cast<SaveDialogBox*>(gui::windowManager->top);
        if (dialog) dialog->format = FormatMOD;
        return dialog != nullptr;
    });
    Type("first");
    SaveCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(currentSongPath, PathOf("first.mod"));
    EXPECT_EQ(songModified, 0);
    songModified = 1;
    // Once the song has a path, SaveCommand writes it in place with no queued steps and clears the
    // modified flag again.
    SaveCommand();  // no dialog this time
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(songModified, 0);
}

TEST_F(FileDialogs, DeleteAsksAndReportsWhatCannotBeDeleted) {
    ASSERT_EQ(::mkdir(PathOf("full").c_str(), 0755), 0);
    std::ofstream(PathOf("full/inside.xm")) << "x";
    ASSERT_EQ(::mkdir(PathOf("empty").c_str(), 0755), 0);
    Put("song.xm");
    // Select fills the name field with the entry's name. DeleteSelected is called inside a step,
    // and its message boxes run nested loops that use the steps queued after this one.
    auto selectAndDelete = [](const std::string& name) {
        Then([name] {
            LoadDialogBox* dialog = TopFileDialog();
            if (!dialog) return false;
            for (size_t i = 0; i < dialog->list->entries.size(); ++i)
                if (dialog->list->entries[i].name == name) dialog->list->Select(static_cast<int>(i));
            EXPECT_EQ(dialog->nameField->text, name) << "a selection shows its name";
            // The press runs the questions in its own loop: pressed from a
            // step, they are answered by the steps after it.
            dialog->DeleteSelected();
            return true;
        });
    };
    selectAndDelete("full");
    ExpectMessage("Delete", "Delete directory full from disk ?", "Yes");
    // A directory that still holds a file is reported with this error. The test later checks that
    // it is still on disk.
    ExpectMessage("Error", "Access denied.\nDirectory not empty.", "OK");
    selectAndDelete("empty");
    ExpectMessage("Delete", "Delete directory empty from disk ?", "Yes");
    selectAndDelete("song.xm");
    ExpectMessage("Delete", "Delete file song.xm from disk ?", "No");
    Look([](LoadDialogBox& dialog) {
        // After the deletions the listing has been read again: "empty" is gone, and song.xm stays
        // because the answer was "No".
        EXPECT_EQ(Shown(dialog), (std::vector<std::string>{"[..]", "[full]", "song.xm"}));
    });
    AnswerDialog("Cancel");
    LoadModuleCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_TRUE(platform::DosDirectoryExists(PathOf("full").c_str()));
    EXPECT_FALSE(platform::DosDirectoryExists(PathOf("empty").c_str()));
    EXPECT_EQ(Read(PathOf("song.xm")), "x");
}

TEST_F(FileDialogs, ADamagedSampleOffersIgnoreWhichKeepsThePatterns) {
    Put("damaged.mod", DamagedMod());
    struct Case {
        const char* answer;
        bool keepsPatterns;
    };
    // Cancel first: it keeps the song in memory, which has no patterns yet.
    for (const Case c : {Case{"Cancel", false}, Case{"Ignore", true}}) {
        SCOPED_TRACE(c.answer);
        Type("damaged.mod");
        // The message gives the path, the reason, and what "Ignore" would keep: here the one
        // position, the one pattern and the 31 MOD sample slots.
        ExpectMessage("Error",
                      "Error while loading " + PathOf("damaged.mod") +
                          " :\nMOD: sample data truncated.\n\"Ignore\" keeps what was read: 1 position, 1 "
                          "pattern, 31 instruments.\nThe rest of the file is left out.",
                      c.answer);
        // The load dialog stays open after a failed load, so it is cancelled to end the command.
        AnswerDialog("Cancel");  // the load dialog stays open after a failed load
        LoadModuleCommand();
        EXPECT_TRUE(ScriptDone());
        // DialogsSeen records the titles of the boxes shown; it is cleared so the next case starts
        // with an empty record.
        ASSERT_FALSE(DialogsSeen().empty());
        EXPECT_EQ(DialogsSeen().front(), "Error");
        DialogsSeen().clear();
        ASSERT_NE(currentSong, nullptr);
        // Only "Ignore" takes the partly read song, which can be recognised by its title and by
        // having patterns.
        EXPECT_EQ(currentSong->patternCount > 0 && std::strcmp(currentSong->name, "Damaged tune") == 0, c.keepsPatterns);
        EXPECT_EQ(currentSongPath, "") << "a failed load gives no name to save under";
    }
}

// A load that fails leaves the song in memory as it was, whatever the user
// answers, unless "Ignore" takes a partly read song that can stand in for
// one; only such a song is offered.
TEST_F(FileDialogs, AFailedLoadKeepsTheSongInMemory) {
    {
        Song song;
        GivePositions(song, 3);
        std::strcpy(song.name, "Kept tune");
        ASSERT_EQ(SaveModuleFile(PathOf("kept.qzm").c_str(), &song), 0);
    }
    // These are pseudo-random bytes from a fixed seed, so the same 5000 bytes are produced on
    // every run.
    std::string noise(5000, '\0');
    uint32_t state = 99;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    Put("noise.mod", noise);
    Put("damaged.mod", DamagedMod());
    {
        // A whole file whose header names more patterns than it holds, and
        // one whose data size points past its end (nothing to play is read).
        Song song;
        GivePositions(song, 1);  // prepared: one pattern with its events
        std::strcpy(song.name, "Counted wrong");
        ASSERT_EQ(song.patternCount, 1);
        ASSERT_NE(song.patterns[0].events, nullptr);
        ASSERT_EQ(SaveModuleFile(PathOf("counts.qzm").c_str(), &song), 0);
        std::string bytes = Read(PathOf("counts.qzm"));
        std::string sized = bytes;
        // Byte 100 is the pattern count field; it is raised to 100 while the file holds one
        // pattern.
        bytes[42 + 58] = 100;  // patterns
        Put("counts.qzm", bytes);
        // Byte 136 is the data size field; it is set on a separate copy, so each file has exactly
        // one bad field.
        sized[42 + 94] = 0x7F;  // data size
        Put("sized.qzm", sized);
    }
    ASSERT_TRUE(LoadModuleByName(PathOf("kept.qzm")));
    struct Case {
        const char* file;
        const char* reason;   // the error's second line
        const char* answer;   // "OK" when nothing is offered
        const char* songAfter;
    };
    // Per case: noise and sized offer only "OK" because nothing usable was read; damaged offers
    // "Ignore" but is answered "Cancel"; counts is taken with "Ignore" and becomes the song.
    const Case cases[] = {
        {"noise.mod", "MOD: sample volume or finetune out of range.", "OK", "Kept tune"},
        {"sized.qzm", "QZM: the header's data size reaches past the end of the file.", "OK", "Kept tune"},
        {"damaged.mod", "MOD: sample data truncated.", "Cancel", "Kept tune"},
        {"counts.qzm", "QZM: the header names more patterns than the file holds.", "Ignore", "Counted wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string pathBefore = currentSongPath;
        Type(c.file);
        // While the error box is open, the step checks three things: that the reason follows the
        // first line's ":\n", that "Ignore" appears only when an answer other than OK is expected,
        // and that the earlier song is still in memory.
        Then([c, this] {
            auto* box = dynamic_cast<gui::DialogBox*>(gui::windowManager->top);
            EXPECT_NE(box, nullptr);
            std::string lines;
            for (gui::EventZone* zone = box ? box->tail : nullptr; zone; zone = zone->prev)
                if (auto* line = dynamic_cast<gui::Text*>(zone)) lines += line->text + "\n";
            EXPECT_NE(lines.find(std::string(":\n") + c.reason), std::string::npos) << lines;
            EXPECT_EQ(lines.find("Ignore") != std::string::npos, std::string(c.answer) != "OK") << lines;
            EXPECT_STREQ(currentSong->name, "Kept tune") << "replaced before an answer";
            return true;
        });
        AnswerDialog(c.answer);
        AnswerDialog("Cancel");  // the load dialog stays open after a failed load
        LoadModuleCommand();
        EXPECT_TRUE(ScriptDone());
        ASSERT_NE(currentSong, nullptr);
        EXPECT_STREQ(currentSong->name, c.songAfter);
        const bool kept = std::string(c.songAfter) == "Kept tune";
        // A kept song keeps its path and its 3 positions. A song taken with "Ignore" has no path
        // and only the one pattern the file really holds, not the 100 its header names.
        EXPECT_EQ(currentSongPath, kept ? pathBefore : std::string()) << "a partly read song has no file";
        if (kept) EXPECT_EQ(currentSong->orderCount, 3);
        else EXPECT_EQ(currentSong->patternCount, 1) << "the patterns the file lacks are not made up";
        DialogsSeen().clear();
    }
}

// The error box of a failed load runs its own loop, which repaints every
// window showing the song: the song must still be there, whatever closes
// the box.
TEST_F(FileDialogs, AFailedLoadKeepsASongForThePatternEditorWhileTheErrorBoxIsOpen) {
    std::string noise(5000, '\0');
    uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    Put("noise.mod", noise);
    // 0x3C is the key code used here for F2, which opens the pattern editor; the assert checks
    // that the editor exists before any load.
    constexpr uint16_t kF2 = 0x3C;
    PressKey(kF2);
    Turn();
    ASSERT_NE(patternEditor, nullptr);
    // The box is closed both by its button and by Escape. The song must exist while the box is
    // open, and after it closes, with either answer.
    for (const char* answer : {"OK", "Escape"}) {
        SCOPED_TRACE(answer);
        Type("noise.mod");
        Then([] {
            EXPECT_NE(currentSong, nullptr) << "no song while the error box is open";
            return true;
        });
        if (std::string(answer) == "Escape") PressEscape();
        else AnswerDialog(answer);
        AnswerDialog("Cancel");
        LoadModuleCommand();
        EXPECT_TRUE(ScriptDone());
        ASSERT_NE(currentSong, nullptr);
        EXPECT_EQ(currentSongPath, "");
        // After the failure the song has no path, and the editor must survive a repaint of
        // whatever song is current.
        Turn();  // the pattern editor repaints over the new, empty song
        EXPECT_NE(patternEditor, nullptr);
        DialogsSeen().clear();
    }
}

// A module the song cannot hold whole loads, and says once, as a warning,
// what was left out.
TEST_F(FileDialogs, AnItModulesLossesAreShownOnceAsAWarning) {
    it_test::ItFile file;
    file.title = "Lossy tune";
    // Bit 4 of the flags turns on instrument mode, and the single instrument carries a pitch-pan
    // separation that the song cannot store.
    file.flags |= 4;  // instruments
    it_test::InstrumentRecipe instrument;
    instrument.pitchPanSeparation = 8;  // one of what the song has no place for
    file.instruments.push_back(instrument);
    // There is one 64-row pattern, with a single event in the first row.
    file.patterns.push_back({64, it_test::Packer().Event(0, 1 | 2, {60, 1}).EndRow().bytes});
    const std::vector<uint8_t> bytes = file.Bytes();
    Put("lossy.it", std::string(bytes.begin(), bytes.end()));
    Type("lossy.it");
    ExpectMessage("Warning",
                  "Some of the file has no place in the song and was\nchanged or left out:\n"
                  "1 instrument setting; features: pitch-panning\nseparation.",
                  "OK");
    // This load succeeds, so the dialog closes after the warning is answered and no Cancel is
    // queued, unlike the failed loads above.
    LoadModuleCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(DialogsSeen(), (std::vector<std::string>{"Warning"}));
    ASSERT_NE(currentSong, nullptr);
    EXPECT_STREQ(currentSong->name, "Lossy tune");
    EXPECT_EQ(currentSongFormat, FormatIT);
    EXPECT_EQ(currentSongPath, PathOf("lossy.it"));
}

// A file name is shown whole, far past the twelve characters of a short
// name: the name column grows towards the longest name, leaving room for
// the long names, and a name without one runs on to the size column.
TEST_F(FileDialogs, LongFileNamesAreShownWhole) {
    const std::string longName = "a_first_song_with_a_rather_long_name.xm";
    Put(longName);
    Put("b.mod");
    int inkedPast12 = 0;
    int nameColumn = 0;
    std::string shown;
    Look([&](LoadDialogBox& dialog) {
        FileList& list = *dialog.list;
        nameColumn = list.nameColumn;
        int row = -1;
        for (size_t i = 0; i < list.entries.size(); ++i)
            if (list.entries[i].name == longName) row = static_cast<int>(i);
        ASSERT_GE(row, 0);
        // The width given to ElideText leaves 68 pixels on the right of the list. If the result
        // equals the name, the name was drawn without being cut.
        shown = ElideText(list.entries[static_cast<size_t>(row)].Shown(), gui::RectWidth(list.rect) - 68);
        // The row's pixels right of where twelve characters end.
        const gui::Point corner = dialog.ClientOrigin() + list.rect.TopLeft();
        // This is the pixel width of the name's first twelve characters in the list font; inked
        // pixels are counted from just past it to 70 pixels short of the list's right edge.
        const int twelve = gui::TextWidth(gui::Font8x16, gui::TextProportional, longName.substr(0, 12).c_str());
        for (int y = 0; y < kFileListRowHeight; ++y)
            for (int x = twelve + 4; x < gui::RectWidth(list.rect) - 70; ++x)
                inkedPast12 += gui::ScreenDC->GetPixel({static_cast<int16_t>(corner.x + x),
                                                        static_cast<int16_t>(corner.y + row * kFileListRowHeight + y)}) == 7;
    });
    AnswerDialog("Cancel");
    LoadModuleCommand();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(shown, longName) << "it fits whole";
    EXPECT_GT(inkedPast12, 100) << "the name is drawn past its twelfth character";
    EXPECT_GT(nameColumn, 120) << "the name column grew";
}

// On a larger screen the dialog is larger: wider for long names, taller
// for more rows; on a 640 x 480 screen it keeps its size.
TEST(FileDialogText, TheDialogGrowsWithTheScreen) {
    struct Case {
        int width, height;
        int dialogWidth, rows;
    };
    // 640 x 480 and 640 x 400 keep the base size of 464 pixels and 10 rows. Larger screens grow
    // it, up to 1024 pixels and 40 rows, which both 1920 x 1200 and 1280 x 1024 reach.
    const Case cases[] = {
        {640, 480, 464, 10},  {640, 400, 464, 10},   {800, 600, 624, 17},
        {1024, 768, 848, 28}, {1920, 1200, 1024, 40}, {1280, 1024, 1024, 40},
    };
    for (const Case& c : cases) {
        const FileDialogSize size = FileDialogSizeFor(c.width, c.height);
        EXPECT_EQ(size.width, c.dialogWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.rows, c.rows) << c.width << "x" << c.height;
    }
}

TEST(FileDialogText, LongDirectoriesLoseTheirLeadingPartsAndPathsResolve) {
    EXPECT_EQ(ShortenDirectory("/home/user/music", 372), "/home/user/music");
    const std::string deep = "/" + std::string(30, 'a') + "/" + std::string(30, 'b') + "/" + std::string(10, 'c');
    // At 372 pixels, the 74-character path starts with "/.../" and keeps its last part whole.
    const std::string shown = ShortenDirectory(deep, 372);
    EXPECT_EQ(shown.compare(0, 5, "/.../"), 0) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 10), std::string(10, 'c'));
    struct Case {
        const char* typed;
        const char* resolved;
    };
    // ResolvePath folds "..", "." and repeated slashes. Going up past the root stays at "/", and a
    // trailing slash is dropped.
    const Case cases[] = {
        {"song.xm", "/music/song.xm"}, {"../x", "/x"},           {"/abs//y/./z", "/abs/y/z"},
        {"../../..", "/"},             {"sub/", "/music/sub"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePath("/music", c.typed), c.resolved) << c.typed;
    const std::string longName(50, 'n');
    const std::string elided = ElideText(longName, 116);
    EXPECT_EQ(elided.substr(elided.size() - 3), "...");
    EXPECT_LE(gui::TextWidth(gui::Font8x16, gui::TextProportional, elided.c_str()), 116);
    EXPECT_EQ(ElideText("short.xm", 116), "short.xm");
    // The extension follows the name's letters: only a name whose letters are all upper case gets
    // ".XM". Mixed case, all lower case, or no letters at all give ".xm".
    EXPECT_EQ(ExtensionLike("name", ".xm"), ".xm");
    EXPECT_EQ(ExtensionLike("NAME2", ".xm"), ".XM");
    EXPECT_EQ(ExtensionLike("Name", ".xm"), ".xm");
    EXPECT_EQ(ExtensionLike("123", ".xm"), ".xm");
}

}  // namespace
