// The instrument library on small directories: previews only of the entry
// the keys stop at, directories entered from the list, loads that replace
// the current instrument or sample only when the whole file was read,
// saves named after titles, and deletes that leave the parent alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit/edit_history.h"
#include "gui/config_record.h"
#include "gui/dialog_box.h"
#include "gui/frame.h"
#include "gui/text_field.h"
#include "gui/window_fixture.h"
#include "midi/note_routing.h"
#include "platform/file_status.h"
#include "player/sequencer.h"
#include "settings/instrument_library.h"
#include "settings/library_files.h"
#include "settings/load_dialog_box.h"
#include "song/formats/load_error.h"
#include "song/formats/stereo_sample.h"
#include "settings_fixture.h"
#include "song/song.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"
#include "test_support.h"

namespace {

// Extended key code that moves the list selection one entry down: from "[..]" at index 0, three
// presses in the first test stop at index 3, which is c.wav.
constexpr uint8_t kDownScan = 0x50;

// Writes the low 16 bits low byte first and drops anything higher; 60000 (0xEA60) becomes 0x60,
// then 0xEA.
void Put16(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}
// Copies the characters without the terminating NUL, so fixed-width fields are padded by the
// caller.
void PutText(std::vector<uint8_t>& bytes, const char* text) {
    for (const char* c = text; *c; ++c) bytes.push_back(static_cast<uint8_t>(*c));
}

// The head of an XI file; `samples` samples promised, nothing after.
std::vector<uint8_t> TruncatedXi(uint16_t samples) {
    // Layout: the 21-character text is padded with spaces to 66 bytes, 0x1A sits at offset 66,
    // zeros fill to 0x128 (296), and the count takes bytes 296 and 297, giving a 298-byte file
    // with no sample headers or data.
    std::vector<uint8_t> bytes;
    PutText(bytes, "Extended Instrument: ");
    bytes.resize(66, ' ');
    bytes.push_back(0x1A);
    bytes.resize(0x128, 0);
    Put16(bytes, samples);
    return bytes;
}

// Counts calls through askStereoChannel, so tests can tell a load that asked from a preview that
// mixed on its own.
int stereoQuestions = 0;
// Installed as askStereoChannel in SetUp; the returned 3 is the answer the loader receives, never
// a real prompt.
int AnswerMix() {
    ++stereoQuestions;
    return 3;
}

// Each test gets a fresh temporary library directory, a new empty song, default config and reset
// player globals; TearDown undoes all of it so globals do not leak between tests.
class InstrumentLibraryTest : public WindowScreen {
protected:
    void SetUp() override {
        WindowScreen::SetUp();
        // The player must start before its tables are reset and before any load or PlayNote;
        // TearDown closes it last.
        ASSERT_EQ(VXAInit(0), 0);
        ResetPlayerTables();
        root_ = MakeTempDirectory();
        ASSERT_FALSE(root_.empty());
        // The canonical form keeps music_ comparable with the directory strings the library
        // reports.
        music_ = platform::CanonicalDirectory(root_) + "/music";
        std::filesystem::create_directories(music_);
        std::filesystem::create_directories(root_ + "/cache");
        // The previous XDG_CACHE_HOME is kept so TearDown can restore it, or unset it if there was
        // none; meanwhile anything cached goes under root_ and is removed with it.
        const char* cache = std::getenv("XDG_CACHE_HOME");
        hadCache_ = cache != nullptr;
        if (cache) oldCache_ = cache;
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        config = DefaultConfigRecord();
        // snprintf cuts the path to the buffer size and always NUL-terminates it.
        std::snprintf(config.instrumentDirectory, sizeof config.instrumentDirectory, "%s", music_.c_str());
        currentSong = new Song;
        PrepareSong(currentSong);
        // currentInstrument 0 means no instrument is chosen, so a load appends one (see
        // LoadWithoutCurrentInstrumentAppendsOne).
        currentInstrument = 0;
        songModified = 0;
        libraryPreviewLoads = 0;
        stereoQuestions = 0;
        // Every load in these tests that meets a stereo file reaches AnswerMix instead of a
        // dialog.
        askStereoChannel = AnswerMix;
    }
    void TearDown() override {
        // The library is closed only if it is still the top window; a test may have left a dialog
        // above it.
        if (library && manager->top == library) manager->CloseTop();
        library = nullptr;
        previewInstrument = nullptr;
        askStereoChannel = nullptr;
        // Voices are ended before the song is deleted, because playing voices hold pointers to its
        // instruments and samples.
        EndEveryChannelAtOnce();
        // The history is global; without this, undo steps from one test would reach the next
        // test's song.
        editHistory.Clear();
        delete currentSong;
        currentSong = nullptr;
        config = DefaultConfigRecord();
        if (hadCache_) setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
        // Removes music_, cache and anything the tests created, including FIFOs and made
        // directories.
        std::filesystem::remove_all(root_);
        VXAClose();
        WindowScreen::TearDown();
    }

    // The name may hold a subdirectory ("Sub Dir/inner.wav"), which must already exist; the
    // temporary stream is flushed and closed at the end of the statement, so the file is complete
    // on return.
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = music_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The library reads its directory on opening: the first test expects five entries before any
    // key.
    void OpenLibrary() {
        library = new InstrumentLibrary({221, 78, 538, 297});
        manager->Open(library);
    }
    // Linear search over the listed entries; -1 when the name is absent.
    int IndexOf(const std::string& name) const {
        for (size_t i = 0; i < library->list->entries.size(); ++i)
            if (library->list->entries[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // Sets the index directly, so EntrySelected is not called and no preview is loaded. A failed
    // ASSERT returns only from this helper.
    void SelectQuietly(const std::string& name) {
        const int index = IndexOf(name);
        ASSERT_GE(index, 0) << name;
        library->list->selected = index;
    }
    // Appends an instrument loaded from a mono WAV file; its number.
    int AddLoadedInstrument(const std::string& file, uint32_t frames) {
        Put(file, Wav(1, frames));
        currentInstrument = 0;
        // Rereads the directory so the file just written appears in the list.
        library->ReadList();
        SelectQuietly(file);
        library->LoadInstrument();
        return currentInstrument;
    }

    // The directory as MakeTempDirectory returned it; TearDown removes it.
    std::string root_;
    std::string music_;
    // Set by OpenLibrary; TearDown closes it and clears this pointer.
    InstrumentLibrary* library = nullptr;

private:
    // Meaningful only when hadCache_ is true.
    std::string oldCache_;
    bool hadCache_ = false;
};

TEST_F(InstrumentLibraryTest, QuickArrowPressesPreviewOnlyTheEntryTheyStopAt) {
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) Put(name, Wav(1, 100));
    OpenLibrary();
    ASSERT_EQ(library->list->itemCount, 5) << "[..] and four files";
    EXPECT_EQ(libraryPreviewLoads, 0u) << "opening previews nothing";
    for (int i = 0; i < 3; ++i) TypeExtended(kDownScan);
    // Keys are handled only when pumped, so the three presses arrive together and only the last
    // stop is previewed.
    Pump();
    EXPECT_EQ(library->list->selected, IndexOf("c.wav"));
    EXPECT_EQ(libraryPreviewLoads, 1u);
    ASSERT_NE(library->preview, nullptr);
    EXPECT_EQ(previewInstrument, library->preview);
    // A preview is a separate instrument, reached through previewInstrument, not one of the
    // song's.
    EXPECT_EQ(currentSong->instrumentCount, 0) << "a preview never changes the song";
    EXPECT_EQ(songModified, 0);

    // One press more: the old preview goes, the new entry is heard.
    TypeExtended(0x48);  // Up
    Pump();
    EXPECT_EQ(libraryPreviewLoads, 2u);
    // Deactivating the window drops the preview and clears the global pointer too.
    library->Activate(false);
    EXPECT_EQ(library->preview, nullptr);
    EXPECT_EQ(previewInstrument, nullptr);
}

TEST_F(InstrumentLibraryTest, KeysTypedWhileAPreviewLoadsAreDropped) {
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) Put(name, Wav(1, 100));
    OpenLibrary();
    // The key repeats while the file is read.
    afterPreviewRead = [] {
        TypeExtended(kDownScan);
        TypeExtended(kDownScan);
    };
    TypeExtended(kDownScan);
    Pump();
    // Cleared so the hook cannot fire in a later read.
    afterPreviewRead = nullptr;
    // The first press moved from "[..]" to a.wav (index 1); the two queued presses were discarded,
    // not carried out.
    EXPECT_EQ(library->list->selected, IndexOf("a.wav")) << "the list stops where the key was";
    EXPECT_EQ(libraryPreviewLoads, 1u);
    EXPECT_NE(library->preview, nullptr);
    // No key is left pending: the queued presses were consumed.
    EXPECT_FALSE(gui::KeyAvailable());
}

TEST_F(InstrumentLibraryTest, DirectoriesAreEnteredAndTheTitleFollows) {
    std::filesystem::create_directories(music_ + "/Sub Dir");
    Put("Sub Dir/inner.wav", Wav(1, 10));
    OpenLibrary();
    // Title is the fixed prefix plus the directory shortened by ShortenDirectory to 140.
    EXPECT_EQ(library->title, "Inst. library - " + ShortenDirectory(music_, 140));
    SelectQuietly("Sub Dir");
    // LoadInstrument on a directory entry enters it instead of loading.
    library->LoadInstrument();
    EXPECT_EQ(library->directory, music_ + "/Sub Dir") << "the real name, spaces and case kept";
    // Entering a directory puts the selection back on "[..]".
    EXPECT_EQ(library->list->selected, 0);
    ASSERT_EQ(library->list->entries.front().name, "..");
    EXPECT_GE(IndexOf("inner.wav"), 0);

    // Index 0 is still selected, so this goes up to music_.
    library->LoadInstrument();  // on "[..]"
    EXPECT_EQ(library->directory, music_);
    EXPECT_EQ(library->title, "Inst. library - " + ShortenDirectory(music_, 140));
    EXPECT_EQ(currentSong->instrumentCount, 0) << "entering directories loads nothing";

    // A place replaces the whole directory.
    library->places = {music_ + "/Sub Dir", music_ + "/missing"};
    // A place sets the directory outright rather than moving one level.
    library->ChoosePlace(0);
    EXPECT_EQ(library->directory, music_ + "/Sub Dir");
    // music_/missing does not exist, so the directory stays Sub Dir.
    library->ChoosePlace(1);
    EXPECT_EQ(library->directory, music_ + "/Sub Dir") << "a place that cannot be read changes nothing";
}

TEST_F(InstrumentLibraryTest, AnInstrumentUsedInPatternsIsReplacedOnlyWhenConfirmed) {
    OpenLibrary();
    AddLoadedInstrument("old.wav", 20);
    Put("new.wav", Wav(1, 90));
    library->ReadList();
    struct Case {
        uint8_t confirm;
        const char* answer;  // nullptr: no question expected
        uint32_t lengthAfter;
    };
    // Traces: confirm on, answer "No" keeps old.wav's 20 frames and the flag; confirm on, "Yes"
    // loads new.wav's 90 and clears the flag; confirm off asks nothing and loads 90.
    const Case cases[] = {{1, "No", 20}, {1, "Yes", 90}, {0, nullptr, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "not asked");
        Instrument& instrument = currentSong->instruments[0];
        // Set again on each pass, because a successful load clears it.
        instrument.usedInPattern = 1;
        config.confirmReplace = c.confirm;
        std::string question;
        // The step runs against the dialog on top; the zone walk prepends each text, turning the
        // reversed zone order back into reading order.
        Then([&] {
            // The box's zones come last first.
            for (gui::EventZone* zone = dynamic_cast<gui::DialogBox*>(manager->top)->head; zone; zone = zone->next)
                if (auto* text = dynamic_cast<gui::Text*>(zone)) question = text->text + "|" + question;
            // With no question expected nothing appears, and the step is left unused.
            Answer(c.answer ? c.answer : "Yes");
        });
        SelectQuietly("new.wav");
        library->LoadInstrument();
        // Discards a step that was never consumed (the case that asks nothing) so it cannot answer
        // a later box.
        script.clear();
        EXPECT_EQ(question, c.answer ? "Instrument 1 used|Replace ?|" : "");
        EXPECT_EQ(instrument.samples[0].length, c.lengthAfter);
        EXPECT_EQ(instrument.usedInPattern, c.lengthAfter == 90 ? 0 : 1) << "a load clears the flag";
    }
}

TEST_F(InstrumentLibraryTest, EveryCorpusSampleAndInstrumentPreviewsSafely) {
    const std::string corpus = CorpusDirectory();
    // Skipped, not failed, when no corpus directory is given.
    if (corpus.empty()) GTEST_SKIP() << "VEXO_CORPUS is not set";
    int heard = 0, files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus + "/samples")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        Instrument* preview = LoadPreviewInstrument(entry.path().string());
        if (!preview) continue;
        ++heard;
        EXPECT_GE(preview->sampleCount, 1) << entry.path();
        // A single-sample preview must be mono: stereo files are mixed down for previews.
        if (preview->sampleCount == 1) {
            EXPECT_EQ(preview->samples[0].flags & SampleStereo, 0) << entry.path();
        }
        // Each preview is released here, because none of them enters the song.
        ReleasePreviewInstrument(preview);
    }
    EXPECT_GT(files, 0);
    // Allows two files that give no preview.
    EXPECT_GE(heard, files - 2) << "all but the refused ADPCM file (and the manifest)";
    EXPECT_EQ(currentSong->instrumentCount, 0);
}

TEST_F(InstrumentLibraryTest, StereoWavAsksOnLoadAndIsMixedForThePreview) {
    Put("stereo.wav", Wav(2, 200));
    OpenLibrary();
    const int number = AddLoadedInstrument("mono.wav", 50);
    ASSERT_EQ(number, 1);

    // EntrySelected is the path a key stop takes, so this previews.
    library->EntrySelected(IndexOf("stereo.wav"));
    ASSERT_NE(library->preview, nullptr);
    // The preview mixes stereo without calling askStereoChannel.
    EXPECT_EQ(stereoQuestions, 0) << "the preview mixes without asking";
    EXPECT_EQ(library->preview->samples[0].length, 200u);

    SelectQuietly("stereo.wav");
    // currentInstrument is 1 after the helper, so the sample of instrument 1 is replaced; this
    // load asks once.
    library->LoadSample();
    EXPECT_EQ(stereoQuestions, 1);
    EXPECT_EQ(library->preview, nullptr) << "a load ends the preview";
    const Instrument& instrument = currentSong->instruments[0];
    ASSERT_EQ(instrument.sampleCount, 1);
    EXPECT_EQ(instrument.samples[0].length, 200u);
    // The sample takes the file name.
    EXPECT_STREQ(instrument.samples[0].name, "stereo.wav");
}

TEST_F(InstrumentLibraryTest, LoadWithoutCurrentInstrumentAppendsOne) {
    OpenLibrary();
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        // Reset each pass so the check shows that this load alone set it.
        songModified = 0;
        const int number = AddLoadedInstrument("w" + std::to_string(n) + ".wav", 40);
        // Each load with no current instrument appends: first 1, then 2.
        EXPECT_EQ(number, n + 1);
        EXPECT_EQ(currentSong->instrumentCount, n + 1);
        EXPECT_EQ(songModified, 1);
        const Instrument& instrument = currentSong->instruments[n];
        EXPECT_EQ(std::string(instrument.name), "w" + std::to_string(n) + ".wav") << "a blank name is the entry's";
        EXPECT_EQ(instrument.sampleCount, 1);
    }
}

TEST_F(InstrumentLibraryTest, SavedFilesAreNamedAfterTheTitleAndReadBack) {
    OpenLibrary();
    const int number = AddLoadedInstrument("src.wav", 30);
    Instrument& instrument = currentSong->instruments[number - 1];
    std::snprintf(instrument.name, kNameSize, "Lead Synth");
    // The second save of the same title must not overwrite the first.
    library->SaveInstrument();
    library->SaveInstrument();
    // "Lead Synth" loses its space and is cut to eight characters: LeadSynt.
    EXPECT_GE(IndexOf("LeadSynt.qzi"), 0);
    // The clash is settled by a suffix inside the eight characters: LeadSy plus _2.
    EXPECT_GE(IndexOf("LeadSy_2.qzi"), 0);

    // Format 1 writes .xi; the name LeadSynt is free again for the new extension.
    library->instrumentFormat = 1;
    library->SaveInstrument();
    EXPECT_GE(IndexOf("LeadSynt.xi"), 0);
    std::snprintf(instrument.samples[0].name, kNameSize, "KICK");
    // Format 1 for samples writes .SMP.
    library->sampleFormat = 1;
    library->SaveSample();
    EXPECT_GE(IndexOf("KICK.SMP"), 0) << "an all-capital name gets a capital extension";

    for (const char* file : {"LeadSynt.qzi", "LeadSynt.xi"}) {
        SCOPED_TRACE(file);
        Song song;
        song.instruments = new Instrument[1];
        song.instrumentCount = 1;
        InitInstrument(song.instruments[0]);
        // Read back into a separate song; the file keeps the full title though the file name is
        // shortened.
        ASSERT_EQ(ReplaceInstrumentFromFile(song, 1, music_ + "/" + file, file), LoadOk);
        EXPECT_STREQ(song.instruments[0].name, "Lead Synth");
        ASSERT_EQ(song.instruments[0].sampleCount, 1);
        EXPECT_EQ(song.instruments[0].samples[0].length, 30u);
    }
}

TEST_F(InstrumentLibraryTest, NamesMadeFromTitlesStayInTheDirectory) {
    struct Case {
        const char* title;
        const char* file;
    };
    // Traces: dots, slashes and backslashes are dropped ("../../etc/passwd" leaves etcpassw, eight
    // characters); control characters leave nothing, and nothing becomes untitled; "st-01:Bass
    // Drum" keeps only the text after the colon, without the space; an all-capital title gets QZI.
    const Case cases[] = {
        {"../../etc/passwd", "etcpassw.qzi"},
        {".hidden", "hidden.qzi"},
        {"a/b\\c", "abc.qzi"},
        {"\x01\x02\x7f", "untitled.qzi"},
        {"", "untitled.qzi"},
        {"st-01:Bass Drum", "BassDrum.qzi"},
        {"LOUD", "LOUD.QZI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(LibrarySavePath(music_, c.title, ".qzi"), music_ + "/" + c.file);
    }
}

TEST_F(InstrumentLibraryTest, MkdirMakesOneDirectoryInsideTheLibrary) {
    OpenLibrary();
    struct Case {
        const char* typed;
        bool made;
    };
    // Only a plain name is made; a parent step, ".." alone or an empty name is refused with an
    // error box.
    const Case cases[] = {{"Drums", true}, {"../outside", false}, {"..", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool reported = false;
        // First step: fill the "Make directory" field with the case's text and press OK.
        Then([&] {
            auto* dialog = dynamic_cast<gui::DialogBox*>(manager->top);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->title, "Make directory");
            for (gui::EventZone* zone = dialog->head; zone; zone = zone->next)
                if (auto* field = dynamic_cast<gui::TextField*>(zone)) field->text = c.typed;
            Answer("OK");
        });
        // Second step: runs only if an error box follows, and records it.
        Then([&] {
            reported = true;
            Answer("OK");
        });
        library->MakeDirectory();
        // Drops the second step when the directory was made and no box came.
        script.clear();
        EXPECT_EQ(reported, !c.made) << "Cannot create directory.";
        if (c.made) {
            EXPECT_TRUE(std::filesystem::is_directory(music_ + "/" + c.typed));
            EXPECT_GE(IndexOf(c.typed), 0);
        }
    }
    // "../outside" would have landed in root_, beside music_.
    EXPECT_FALSE(std::filesystem::exists(root_ + "/outside"));
}

TEST_F(InstrumentLibraryTest, DeleteLeavesTheParentEntryAlone) {
    Put("gone.wav", Wav(1, 10));
    OpenLibrary();
    bool asked = false;
    Then([&] {
        asked = true;
        Answer("Yes");
    });
    // "[..]" is at index 0; deleting it is refused without a question.
    SelectQuietly("..");
    library->DeleteSelected();
    EXPECT_FALSE(asked) << "no question for the parent";
    EXPECT_TRUE(std::filesystem::exists(music_));

    SelectQuietly("gone.wav");
    // The step queued above was never consumed, so it answers this question.
    library->DeleteSelected();  // answered "Yes" by the script
    EXPECT_TRUE(asked);
    EXPECT_FALSE(std::filesystem::exists(music_ + "/gone.wav"));
    // The list is reread after the delete.
    EXPECT_EQ(IndexOf("gone.wav"), -1);
}

TEST_F(InstrumentLibraryTest, AFailedLoadLeavesTheInstrumentAsItWas) {
    OpenLibrary();
    const int number = AddLoadedInstrument("good.wav", 64);
    ASSERT_EQ(number, 1);
    Instrument& live = currentSong->instruments[0];
    std::snprintf(live.name, kNameSize, "keep me");
    // Four ways to fail: one sample promised with no data, 60000 promised, a zero-byte file, and a
    // FIFO that must not be opened.
    Put("short.xi", TruncatedXi(1));
    Put("many.xi", TruncatedXi(60000));
    Put("empty.qzi", {});
    ASSERT_EQ(mkfifo((music_ + "/pipe.xi").c_str(), 0600), 0);
    library->ReadList();

    Instrument before;
    // A byte snapshot of the record; the cast to void* lets memcpy take a non-trivial type.
    std::memcpy(static_cast<void*>(&before), &live, sizeof before);
    // Sample data is copied separately, because the memcmp compares the data pointer and not what
    // it points to.
    const std::vector<int8_t> data(live.samples[0].data, live.samples[0].data + live.samples[0].length);
    for (const char* file : {"short.xi", "many.xi", "empty.qzi", "pipe.xi"}) {
        SCOPED_TRACE(file);
        bool reported = false;
        Then([&] {
            reported = true;
            Answer("OK");
        });
        songModified = 0;
        SelectQuietly(file);
        library->LoadInstrument();
        EXPECT_TRUE(reported) << "the error box";
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), &live, sizeof before), 0);
        EXPECT_EQ(std::vector<int8_t>(live.samples[0].data, live.samples[0].data + live.samples[0].length), data);
        EXPECT_EQ(songModified, 0);
        // Cleared so no answer is queued while the preview fails.
        script.clear();
        // The preview of such a file fails quietly, without blocking.
        library->EntrySelected(IndexOf(file));
        EXPECT_EQ(library->preview, nullptr);
    }
    EXPECT_EQ(currentSong->instrumentCount, 1);

    // "Load S" of a damaged sample keeps the sample that was there.
    std::vector<uint8_t> damaged = Wav(1, 1000);
    damaged.resize(60);
    Put("damaged.wav", damaged);
    library->ReadList();
    bool reported = false;
    Then([&] {
        reported = true;
        Answer("OK");
    });
    SelectQuietly("damaged.wav");
    library->LoadSample();
    EXPECT_TRUE(reported);
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), &live, sizeof before), 0);
    EXPECT_EQ(std::vector<int8_t>(live.samples[0].data, live.samples[0].data + live.samples[0].length), data);
}

TEST_F(InstrumentLibraryTest, LoadsAndPreviewsEndTheVoicesThatPlayWhatGoes) {
    for (const char* name : {"a.wav", "b.wav"}) Put(name, Wav(1, 4000));
    OpenLibrary();
    AddLoadedInstrument("a.wav", 4000);
    Instrument* live = &currentSong->instruments[0];
    // Voice 0 plays the song's instrument and voice 1 the preview, both at note 48.
    PlayNote(0, live, 48);
    library->EntrySelected(IndexOf("b.wav"));
    ASSERT_NE(library->preview, nullptr);
    PlayNote(1, library->preview, 48);
    // Ticks so both voices are running before the load.
    for (int i = 0; i < 3; ++i) PlayerTick();
    // Kept for comparison after the load replaces the instrument.
    const Sample* playedSample = live->samples;

    SelectQuietly("b.wav");
    library->LoadInstrument();
    // Voices 0 through 31 are checked; none may still point at the replaced samples or at the
    // dropped preview.
    for (int voice = 0; voice < 32; ++voice) {
        if (!GetVoiceSample(voice)) continue;
        EXPECT_NE(GetVoiceSample(voice), playedSample) << "voice " << voice;
        EXPECT_NE(GetVoiceInstrument(voice), library->preview);
    }
    for (int i = 0; i < 3; ++i) PlayerTick();
    // After more ticks the preview pointer stays cleared.
    EXPECT_EQ(previewInstrument, nullptr);
}

// "Load S" loads into a record of its own: the resident list must end up
// holding the song's record (where the device finds the new data), never
// the loader's. The library's undo key takes the load back, and a loaded
// instrument too.
TEST_F(InstrumentLibraryTest, LoadedSamplesAreRegisteredWhereTheSongHoldsThemAndCanBeUndone) {
    OpenLibrary();
    const int number = AddLoadedInstrument("old.wav", 30);
    ASSERT_EQ(number, 1);
    Put("new.wav", Wav(2, 50));  // stereo: reduced after loading
    Put("other.wav", Wav(1, 70));
    library->ReadList();
    Sample& live = currentSong->instruments[0].samples[0];
    const int8_t* oldData = live.data;
    // Slot 0 is unused; every slot from 1 to count must point into instrument 1's samples and
    // store its own index, and live must be registered under its index.
    auto registeredInTheSong = [&] {
        for (int i = 1; i <= residentSamples.count; ++i) {
            const Instrument& instrument = currentSong->instruments[0];
            const Sample* entry = residentSamples.entries[i];
            if (entry < instrument.samples || entry >= instrument.samples + instrument.sampleCount) return false;
            if (entry->registryIndex != i) return false;
        }
        return live.registryIndex > 0 && residentSamples.entries[live.registryIndex] == &live;
    };
    ASSERT_TRUE(registeredInTheSong());

    SelectQuietly("new.wav");
    library->LoadSample();
    EXPECT_EQ(live.length, 50u);
    EXPECT_TRUE(registeredInTheSong());
    // 26 is the control code of Ctrl+Z; the undo returns the old data pointer and 30 frames.
    ASSERT_TRUE(library->Key(26)) << "Ctrl+Z";
    EXPECT_EQ(live.data, oldData);
    EXPECT_EQ(live.length, 30u);
    EXPECT_TRUE(registeredInTheSong());
    // 25 (Ctrl+Y) redoes the load, back to 50 frames.
    ASSERT_TRUE(library->Key(25)) << "Ctrl+Y";
    EXPECT_EQ(live.length, 50u);
    EXPECT_TRUE(registeredInTheSong());

    SelectQuietly("other.wav");
    library->LoadInstrument();
    EXPECT_EQ(currentSong->instruments[0].samples[0].length, 70u);
    // The instrument load is undone through the history key of instrument 1 in the library layout;
    // it returns to the 50-frame sample from before.
    ASSERT_TRUE(editHistory.Undo({kLibraryLayoutNumber, InstrumentKey(1)}));
    ASSERT_EQ(currentSong->instruments[0].sampleCount, 1);
    EXPECT_EQ(currentSong->instruments[0].samples[0].length, 50u);
    EXPECT_TRUE(registeredInTheSong());
}

// A directory or a FIFO named as a sample or an instrument (dropped on the
// window, chosen in a dialog) is said to be no file, never "File does not
// exist", and is never opened (a FIFO's open would wait for a writer).
TEST(LibraryFiles, ADirectoryOrAFifoIsSaidToBeNoFile) {
    // A plain test without the fixture, so it cleans up its own directory at the end.
    const std::string directory = MakeTempDirectory();
    ASSERT_EQ(mkdir((directory + "/folder.wav").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((directory + "/pipe.wav").c_str(), 0644), 0);
    const struct {
        const char* name;
        int error;
        const char* where;
    } cases[] = {
        {"folder.wav", LoadNotSupported, "a directory, not a file"},
        {"pipe.wav", LoadNotSupported, "not a regular file (a device or a pipe)"},
        {"missing.wav", LoadNoFile, ""},
    };
    Song song;
    song.instruments = new Instrument[1];
    song.instrumentCount = 1;
    InitInstrument(song.instruments[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory + "/" + c.name;
        // Set before each call so a stale value cannot pass; the missing file must reset it to
        // empty.
        LoadErrorWhere = "stale";
        EXPECT_EQ(ReplaceSampleFromFile(song.instruments[0], 0, path, c.name), c.error);
        EXPECT_STREQ(LoadErrorWhere, c.where);
        LoadErrorWhere = "stale";
        EXPECT_EQ(ReplaceInstrumentFromFile(song, 1, path, c.name), c.error);
        EXPECT_STREQ(LoadErrorWhere, c.where);
    }
    // No failed call added a sample.
    EXPECT_EQ(song.instruments[0].sampleCount, 0);
    std::filesystem::remove_all(directory);
}

}  // namespace
