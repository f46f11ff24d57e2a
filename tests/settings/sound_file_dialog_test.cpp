// The instrument and sample editors' file dialog: only instrument and
// sample files listed with their long names, the selected one heard on the
// musical keyboard, loads into the instrument or sample through the
// library's functions, and saves in the format the name asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit/edit_history.h"
#include "edit/instrument_list_edits.h"
#include "edit/object_key.h"
#include "editors/sound_file_buttons.h"
#include "gui/config_record.h"
#include "gui/window_fixture.h"
#include "gui/window_manager.h"
#include "midi/note_routing.h"
#include "player/sequencer.h"
#include "settings/instrument_library.h"
#include "settings/sound_file_dialog.h"
#include "song/formats/load_error.h"
#include "song/formats/sample_file_loader.h"
#include "settings_fixture.h"
#include "song/song.h"
#include "sound/sound_device.h"
#include "test_support.h"

namespace {

// Reads up to `bytes` bytes from the start of the file in binary mode. The string is sized first
// and then cut to what was actually read, so a shorter file gives fewer characters: asking 21
// bytes of a 10-byte file gives 10, and a file that won't open gives an empty string.
std::string ReadHead(const std::string& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

// Each test starts with a fresh player and a temporary folder as the sound file directory. The
// song holds one instrument named "Bass", which is current, and is marked unmodified.
class SoundFileDialogTest : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        ASSERT_EQ(VXAInit(0), 0);
        ResetPlayerTables();
        music_ = MakeTempDirectory();
        ASSERT_FALSE(music_.empty());
        // SoundFileDirectory() is assigned through the reference it returns, so every dialog opens
        // in the temporary folder where Put writes its files.
        SoundFileDirectory() = music_;
        currentSong = new Song;
        PrepareSong(currentSong);
        ASSERT_TRUE(AddInstrument(*currentSong));
        std::snprintf(currentSong->instruments[0].name, sizeof currentSong->instruments[0].name, "%s", "Bass");
        // The name went into index 0 while the current instrument is 1. The dialog calls below
        // likewise take instrument 1 with sample 0 and then read instruments[0].samples[0].
        currentInstrument = 1;
        // Cleared so that the `songModified == 1` check sees only the test's own load.
        songModified = 0;
    }
    void TearDown() override {
        // Done before the song is deleted, so neither the preview nor a playing channel is left
        // referring to its instruments.
        previewInstrument = nullptr;
        EndEveryChannelAtOnce();
        delete currentSong;
        currentSong = nullptr;
        currentInstrument = 0;
        // Removes the folder together with every file a test wrote or saved into it.
        std::filesystem::remove_all(music_);
        VXAClose();
        WindowScreen::TearDown();
    }
    // The stream is a temporary, so the file is written, flushed and closed before the path is
    // returned. A file already there under that name is replaced.
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = music_ + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Returns null when the top window is not this dialog, for instance an error box or an
    // overwrite question.
    static SoundFileDialog* Dialog() { return dynamic_cast<SoundFileDialog*>(gui::windowManager->top); }
    // Exact, case-sensitive match on the listed name; returns -1 when the name is absent.
    static int IndexOf(SoundFileDialog* dialog, const std::string& name) {
        for (size_t i = 0; i < dialog->list->entries.size(); ++i)
            if (dialog->list->entries[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // A step that types `name` in the dialog on top and confirms it.
    static void ConfirmName(const std::string& name) {
        // The step runs later, while the next ...ThroughDialog call has its dialog open, so `name`
        // is captured by copy.
        Then([name] {
            SoundFileDialog* dialog = Dialog();
            ASSERT_NE(dialog, nullptr);
            dialog->nameField->text = name;
            dialog->Confirm();
        });
    }

    std::string music_;
};

// One dialog step checks the title, the listing, the preview on selection and the filled name
// field. The rest checks the state after the dialog has closed.
TEST_F(SoundFileDialogTest, ListsSoundFilesHearsTheSelectedOneAndLoadsItIntoTheSample) {
    Put("kick.wav", Wav(1, 300));
    Put("notes.txt", {'h', 'i'});
    // The uppercase extension and one-byte content show that listing goes by extension in any
    // case, not by reading the file.
    Put("lead.XI", {0});
    std::vector<std::string> listed;
    bool heard = false;
    Then([&] {
        SoundFileDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title, "Load sample");
        // Folder entries are skipped; only file names are compared.
        for (const FileListEntry& entry : dialog->list->entries)
            if (!entry.IsDirectory()) listed.push_back(entry.name);
        dialog->list->Select(IndexOf(dialog, "kick.wav"));
        // Read inside the step, because after Confirm the dialog is gone and previewInstrument is
        // null again, as checked below.
        heard = dialog->preview != nullptr && previewInstrument == dialog->preview;
        EXPECT_EQ(dialog->nameField->text, "kick.wav");
        dialog->Confirm();
    });
    // Opens the sample dialog for instrument 1, sample 0; the queued step runs inside it, and the
    // call returns true after a successful load.
    EXPECT_TRUE(LoadSampleThroughDialog(1, 0));
    EXPECT_EQ(listed, (std::vector<std::string>{"kick.wav", "lead.XI"})) << "only instrument and sample files";
    EXPECT_TRUE(heard) << "the selected file plays on the musical keyboard";
    EXPECT_EQ(previewInstrument, nullptr) << "the preview goes with the dialog";
    const Instrument& instrument = currentSong->instruments[0];
    ASSERT_EQ(instrument.sampleCount, 1);
    EXPECT_EQ(instrument.samples[0].length, 300);
    EXPECT_EQ(songModified, 1);
    EXPECT_EQ(SoundFileDirectory(), music_) << "the next dialog opens here";
}

// The dialog lists every file a sample or instrument reader takes by its
// extension, in any case, and nothing else.
TEST_F(SoundFileDialogTest, ListsEveryExtensionTheReadersTake) {
    std::vector<std::string> expected;
    // The first six names use the fixed extensions. The rest add one file for each extension
    // SampleFileExtensions() reports, lowercased, each with its own leading letter so no two names
    // clash; an extension ".FLAC" would give a name such as "h.flac".
    for (const char* name : {"a.qzi", "b.XI", "c.iti", "d.smp", "e.snd", "f.sam"}) expected.push_back(name);
    char letter = 'g';
    for (std::string extension : SampleFileExtensions()) {
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        expected.push_back(std::string(1, letter++) + extension);
    }
    for (const std::string& name : expected) Put(name, {0});
    // Neither .txt nor .xm may appear in the listing.
    Put("notes.txt", {0});
    Put("song.xm", {0});
    std::vector<std::string> listed;
    Then([&] {
        SoundFileDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        for (const FileListEntry& entry : dialog->list->entries)
            if (!entry.IsDirectory()) listed.push_back(entry.name);
        // Closing without confirming makes the load call below return false.
        gui::windowManager->CloseTop();
    });
    EXPECT_FALSE(LoadSampleThroughDialog(1, 0));
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    // These extensions must be listed whatever SampleFileExtensions() returns.
    for (const char* must : {".flac", ".ogg", ".opus", ".mp3", ".aiff", ".aif", ".wav"})
        EXPECT_NE(std::find_if(listed.begin(), listed.end(),
                               [must](const std::string& name) { return name.find(must) != std::string::npos; }),
                  listed.end())
            << must;
}

// A sample loaded into an instrument without a name names it; a named
// instrument keeps its name.
TEST_F(SoundFileDialogTest, AnUnnamedInstrumentTakesTheNameOfItsLoadedSample) {
    Put("kick.wav", Wav(1, 100));
    struct Case {
        const char* before;
        const char* after;
    };
    // A name of only spaces counts as unnamed, just like an empty one.
    for (const Case c : {Case{"", "kick.wav"}, Case{"  ", "kick.wav"}, Case{"Bass", "Bass"}}) {
        SCOPED_TRACE(c.before);
        std::snprintf(currentSong->instruments[0].name, kNameSize, "%s", c.before);
        ConfirmName("kick.wav");
        ASSERT_TRUE(LoadSampleThroughDialog(1, 0));
        EXPECT_STREQ(currentSong->instruments[0].name, c.after);
        EXPECT_STREQ(currentSong->instruments[0].samples[0].name, "kick.wav");
        // The name came with the load: one undo takes both back.
        ASSERT_TRUE(editHistory.Undo({kLibraryLayoutNumber, InstrumentKey(1)}));
        EXPECT_STREQ(currentSong->instruments[0].name, c.before);
    }
}

TEST_F(SoundFileDialogTest, AFileThatCannotBeReadLeavesTheInstrumentAsItWas) {
    // A RIFF header cut short after 8 bytes.
    Put("broken.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0});
    Put("good.wav", Wav(1, 120));
    ConfirmName("good.wav");
    ASSERT_TRUE(LoadInstrumentThroughDialog(1));
    ASSERT_EQ(currentSong->instruments[0].sampleCount, 1);
    // The pointer is kept so the failed load can be shown to leave the same sample array, not
    // merely equal content.
    const Sample* before = currentSong->instruments[0].samples;
    ConfirmName("broken.wav");
    // After the failed load an error box is on top; this step closes it so the call can return.
    Then([] { gui::windowManager->CloseTop(); });  // the error box
    EXPECT_FALSE(LoadInstrumentThroughDialog(1));
    EXPECT_EQ(currentSong->instruments[0].samples, before);
    EXPECT_EQ(currentSong->instruments[0].samples[0].length, 120);
}

TEST_F(SoundFileDialogTest, SavesInTheFormatTheNameAsksForStartingFromTheTitle) {
    Put("tone.wav", Wav(1, 200));
    ConfirmName("tone.wav");
    ASSERT_TRUE(LoadSampleThroughDialog(1, 0));
    std::string firstName;
    Then([&firstName] {
        // The name field's offered text is recorded before confirming; it must be the instrument's
        // name plus ".qzi".
        firstName = Dialog() ? Dialog()->nameField->text : "";
        Dialog()->Confirm();
    });
    EXPECT_TRUE(SaveInstrumentThroughDialog(1));
    EXPECT_EQ(firstName, "Bass.qzi");
    EXPECT_TRUE(std::filesystem::exists(music_ + "/Bass.qzi"));

    ConfirmName("lead.xi");
    EXPECT_TRUE(SaveInstrumentThroughDialog(1));
    // The start of the file written for the ".xi" name.
    EXPECT_EQ(ReadHead(music_ + "/lead.xi", 21), "Extended Instrument: ");

    ConfirmName("plain");
    EXPECT_TRUE(SaveSampleThroughDialog(1, 0));
    EXPECT_TRUE(std::filesystem::exists(music_ + "/plain.qzs")) << "a name without extension gets .qzs";
    ConfirmName("data.raw");
    EXPECT_TRUE(SaveSampleThroughDialog(1, 0));
    // The raw file's size must equal the sample's length of 200.
    EXPECT_EQ(std::filesystem::file_size(music_ + "/data.raw"), 200u) << "raw: the sample data alone";

    // An existing file is replaced only when the user agrees.
    ConfirmName("data.raw");
    // Closing the question counts as refusing, so nothing is saved and the call returns false.
    Then([] { gui::windowManager->CloseTop(); });  // the overwrite question, closed
    EXPECT_FALSE(SaveSampleThroughDialog(1, 0));
    // Sample 5 does not exist, so the call fails without opening a dialog and uses no queued step.
    EXPECT_FALSE(SaveSampleThroughDialog(1, 5)) << "no such sample: no dialog";
}

TEST_F(SoundFileDialogTest, TheInstrumentEditorsRowHasFourButtonsSideBySide) {
    gui::EventZoneManager holder;
    // The row spans x 0 to 453; the zones the buttons create are collected in `holder`.
    AddInstrumentFileButtons({0, 352, 453, 363}, [&holder](gui::EventZone* zone) { holder.Add(zone); },
                             [] { return 1; }, [] { return 0; });
    std::vector<std::string> labels;
    int previousRight = -1;
    // Walks from the tail through `prev`. In that order the labels must read as listed, and each
    // button must start right of the previous one and end within x 453.
    for (gui::EventZone* zone = holder.tail; zone; zone = zone->prev) {
        auto* button = dynamic_cast<SoundFileButton*>(zone);
        ASSERT_NE(button, nullptr);
        labels.push_back(button->label);
        EXPECT_GT(zone->rect.x1, previousRight);
        EXPECT_LE(zone->rect.x2, 453);
        previousRight = zone->rect.x2;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Load instr...", "Save instr...", "Load sample...", "Save sample..."}));
}

}  // namespace
