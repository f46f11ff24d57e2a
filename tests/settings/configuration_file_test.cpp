// The configuration file in the settings directory: its header, the window
// list after the record, damaged files, and the sound options applied to a
// device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/config_record.h"
#include "gui/key_map.h"
#include "gui/settings_source.h"
#include "platform/settings_directory.h"
#include "settings/configuration.h"
#include "settings/help.h"
#include "song/formats/byte_io.h"
#include "test_support.h"

namespace {

// Reads the file into a byte vector; a missing or unreadable file leaves the stream failed, so the
// result is empty.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens in binary mode with truncation, so the file ends up holding exactly these bytes. Tests use
// this to plant damaged, foreign or oversized files.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets a fresh temporary directory as the XDG configuration base, so ConfigurationPath
// and KeyMapPath point inside it. The global config record is set to the defaults both before and
// after every test.
class ConfigurationFile : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME is remembered only so that TearDown can put it back after a test overwrites it.
        if (const char* value = std::getenv("HOME")) savedHome = value;
        home = MakeTempDirectory();
        // The third argument 1 replaces any value the environment already has.
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        // config is the global record that LoadConfiguration, SaveConfiguration and the dialogs
        // read and write.
        config = DefaultConfigRecord();
    }
    void TearDown() override {
        // Removes the settings directory along with every file or FIFO a test left in it.
        std::filesystem::remove_all(home);
        config = DefaultConfigRecord();
        setenv("HOME", savedHome.c_str(), 1);
    }
    std::string home;
    std::string savedHome;
};

// A file with a record of `recordSize` bytes (taken from the defaults,
// zero-padded) and the given window entries.
std::vector<uint8_t> FileWithRecordSize(uint32_t recordSize, const std::vector<SavedWindow>& windows) {
    // Layout: the signature, then the 32-bit record size, then `recordSize` record bytes, then
    // 14-byte window entries and a 14-byte terminator. Each entry is a 32-bit layout number, four
    // 16-bit corners and 16 bits of zero. In the tests the signature plus size is 36 bytes.
    ByteWriter out;
    out.Bytes(kConfigSignature, kConfigSignatureBytes);
    out.U32(recordSize);
    uint8_t record[kConfigRecordBytes];
    EncodeConfigRecord(DefaultConfigRecord(), record);
    // Sizes smaller than kConfigRecordBytes keep only the first bytes of the encoded defaults.
    // Larger sizes fill every byte past the encoded record with 0xEE. For example, 400 keeps the
    // whole record and pads the rest with 0xEE.
    for (uint32_t i = 0; i < recordSize; ++i) out.U8(i < kConfigRecordBytes ? record[i] : 0xEE);
    for (const SavedWindow& window : windows) {
        out.S32(window.layoutNumber);
        out.S16(window.rect.x1);
        out.S16(window.rect.y1);
        out.S16(window.rect.x2);
        out.S16(window.rect.y2);
        // This 16-bit zero makes the entry 4 + 4 * 2 + 2 = 14 bytes long.
        out.S16(0);
    }
    // A layout number of -1 ends the list. With the 10 zero bytes the terminator is 14 bytes, the
    // same 14 that the saving tests count after the record.
    out.S32(-1);
    out.Zeros(10);
    return out.Data();
}

// An absolute XDG base is used as given. A relative one is ignored and the directory falls back to
// HOME/.config, exactly as when the variable is unset.
TEST_F(ConfigurationFile, LivesInTheSettingsDirectoryOfTheDesktop) {
    EXPECT_EQ(ConfigurationPath(), home + "/vexo/vexo.cfg");
    setenv("XDG_CONFIG_HOME", "relative/place", 1);
    setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(platform::SettingsDirectory(), "/home/tester/.config/vexo") << "relative bases are ignored";
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::SettingsDirectory(), "/home/tester/.config/vexo");
}

TEST_F(ConfigurationFile, FirstStartWithoutAFileKeepsTheDefaults) {
    // The value is moved off the default first, so that reading 16 afterwards proves the load
    // reset it instead of leaving it alone.
    config.amplification = 50;
    LoadConfiguration();
    EXPECT_EQ(config.amplification, 16);
    EXPECT_EQ(config.instrumentsRect, (gui::Rect{159, 197, 469, 338}));
    EXPECT_TRUE(ReadWindowList(ConfigurationPath()).empty());
}

TEST_F(ConfigurationFile, SettingsFilesThatAreFifosGiveTheDefaultsAtOnce) {
    // Nobody writes these FIFOs: opening them for reading would wait forever.
    std::filesystem::create_directories(home + "/vexo");
    // mkfifo returns 0 on success. The configuration file, the key map file and a help file are
    // each replaced by a FIFO, and each reader must give up without blocking.
    ASSERT_EQ(::mkfifo(ConfigurationPath().c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(KeyMapPath().c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((home + "/QZ_ENG.TXT").c_str(), 0600), 0);
    config.amplification = 50;
    LoadConfiguration();
    EXPECT_EQ(config.amplification, 16);
    EXPECT_TRUE(ReadWindowList(ConfigurationPath()).empty());
    // Loading the key map must undo this binding and return every code to the defaults.
    BindKey(KeyQuit, 0x1234);
    LoadKeyMap();
    EXPECT_EQ(std::memcmp(activeKeyMap.codes, defaultKeyMap.codes, sizeof activeKeyMap.codes), 0);
    std::vector<char> text;
    EXPECT_FALSE(ReadHelpFile(home + "/QZ_ENG.TXT", text));
    // Restores the global key map so that later tests start from the defaults.
    ResetKeyMap();
}

// Started from the defaults: neither file is read, and neither is written
// until the user saves the settings.
TEST_F(ConfigurationFile, DefaultSettingsReadNoFileAndWriteOnlyWhenTheUserSaves) {
    std::filesystem::create_directories(home + "/vexo");
    // A 353-byte record whose contents differ from the defaults. If this file were read, the test
    // would see it in the loaded values.
    std::vector<uint8_t> damaged = FileWithRecordSize(353, {});
    std::fill(damaged.begin() + 36 + 316, damaged.begin() + 36 + 352, 0);  // a black screen
    PutLE32(&damaged[36 + 138], 50);  // amplification
    WriteAll(ConfigurationPath(), damaged);
    BindKey(KeyQuit, 0x1234);
    // The saved key file now differs from the defaults. Its bytes are kept to prove that a later
    // save leaves it untouched.
    ASSERT_TRUE(SaveKeyMap());
    const std::vector<uint8_t> keys = ReadAll(KeyMapPath());

    // After this call a load keeps the defaults. A save reports success (0) but writes nothing, so
    // both files stay byte for byte as planted.
    StartFromDefaultSettings();
    LoadConfiguration();
    EXPECT_EQ(config.amplification, 16);
    LoadKeyMap();
    EXPECT_EQ(std::memcmp(activeKeyMap.codes, defaultKeyMap.codes, sizeof activeKeyMap.codes), 0);
    config.amplification = 20;
    EXPECT_EQ(SaveConfiguration(), 0);  // as when the program ends
    EXPECT_EQ(ReadAll(ConfigurationPath()), damaged);
    EXPECT_EQ(ReadAll(KeyMapPath()), keys);

    // Once the user has saved, SaveConfiguration really writes. The following load therefore
    // returns the 20 set above, not the default 16.
    SettingsSavedByUser();
    EXPECT_EQ(SaveConfiguration(), 0);
    LoadConfiguration();
    EXPECT_EQ(config.amplification, 20);
    ResetKeyMap();
}

TEST_F(ConfigurationFile, SavingWritesSignatureSizeRecordAndTheEndOfTheList) {
    config.amplification = 33;
    ASSERT_EQ(SaveConfiguration(), 0);
    const std::vector<uint8_t> bytes = ReadAll(ConfigurationPath());
    // 36 header bytes + 361 record bytes + 14 terminator bytes. With no windows open, the list
    // holds only the -1 terminator.
    ASSERT_EQ(bytes.size(), 36u + 361u + 14u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 31), "Vexo Tracker configuration file");
    EXPECT_EQ(bytes[31], 0x1A);
    // The size field is little-endian at offset 32, right after the 31 text bytes and the 0x1A
    // byte.
    EXPECT_EQ(GetLE32(&bytes[32]), 361u);
    EXPECT_EQ(static_cast<int32_t>(GetLE32(&bytes[36 + 361])), -1);
    // Resetting before the load means 33 can only come from the file.
    config = DefaultConfigRecord();
    LoadConfiguration();
    EXPECT_EQ(config.amplification, 33);
}

TEST_F(ConfigurationFile, WithoutLayoutSavingTheFileHoldsNoWindowList) {
    ConfigRecord record = DefaultConfigRecord();
    record.saveLayout = 0;
    const std::vector<SavedWindow> windows = {{4, {1, 2, 3, 4}}};
    // With saveLayout 0 the file ends right after the record, without even the terminator. With 1
    // it holds one entry plus the terminator: 2 * 14 bytes.
    EXPECT_EQ(BuildConfigurationFile(record, windows).size(), 36u + 361u);
    record.saveLayout = 1;
    EXPECT_EQ(BuildConfigurationFile(record, windows).size(), 36u + 361u + 2 * 14u);
}

// The reader skips the record by the size stored in the file, not by the current record size.
// Windows are therefore found after shorter (300, 353) and longer (400) records alike. Each load
// still leaves amplification at the default 16.
TEST_F(ConfigurationFile, TheWindowListIsFoundAfterTheStoredRecordSize) {
    const std::vector<SavedWindow> windows = {{4, {10, 20, 300, 400}}, {9, {0, 0, 80, 100}}};
    std::filesystem::create_directories(home + "/vexo");
    for (uint32_t size : {300u, 353u, 400u}) {
        WriteAll(ConfigurationPath(), FileWithRecordSize(size, windows));
        EXPECT_EQ(ReadWindowList(ConfigurationPath()), windows) << "record of " << size << " bytes";
        LoadConfigurationFile(ConfigurationPath(), config);
        EXPECT_EQ(config.amplification, 16) << size;
    }
}

TEST_F(ConfigurationFile, AForeignFileGivesDefaultsAndNoWindows) {
    std::filesystem::create_directories(home + "/vexo");
    std::vector<uint8_t> bytes = FileWithRecordSize(353, {{4, {10, 20, 300, 400}}});
    // One changed signature byte makes the file foreign. Neither the amplification planted at
    // record offset 138 nor the window entry may be taken.
    bytes[0] = 'v';
    PutLE32(&bytes[36 + 138], 50);  // amplification
    WriteAll(ConfigurationPath(), bytes);
    LoadConfiguration();
    EXPECT_EQ(config.amplification, 16);
    EXPECT_TRUE(ReadWindowList(ConfigurationPath()).empty());
}

TEST_F(ConfigurationFile, AFileCutAtAnyOffsetLoadsSaneValues) {
    std::filesystem::create_directories(home + "/vexo");
    ConfigRecord custom = DefaultConfigRecord();
    custom.amplification = 64;
    custom.videoMode = 0x107;
    const std::vector<SavedWindow> windows = {{2, {1, 1, 600, 300}}, {5, {2, 2, 500, 100}}};
    const std::vector<uint8_t> full = BuildConfigurationFile(custom, windows);
    // Every cut from 0 bytes to the whole file is tried. Whatever gets loaded must be a valid
    // video mode and an amplification within 1..64.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        WriteAll(ConfigurationPath(), std::vector<uint8_t>(full.begin(), full.begin() + cut));
        LoadConfigurationFile(ConfigurationPath(), config);
        ASSERT_TRUE(IsConfigVideoMode(config.videoMode)) << cut;
        ASSERT_TRUE(config.amplification >= 1 && config.amplification <= 64) << cut;
        // The bound allows no entries up to byte 389. For example, a cut at 417 allows at most
        // (417 - 389) / 14 = 2 entries.
        const std::vector<SavedWindow> list = ReadWindowList(ConfigurationPath());
        // Only whole entries are read.
        ASSERT_LE(list.size(), cut <= 36 + 353 ? 0u : (cut - 36 - 353) / 14) << cut;
        // Only the uncut file has to give back both windows exactly.
        if (cut == full.size()) {
            EXPECT_EQ(list, windows);
        }
    }
}

TEST_F(ConfigurationFile, AHugeStoredRecordSizeReadsNoWindows) {
    std::filesystem::create_directories(home + "/vexo");
    std::vector<uint8_t> bytes = FileWithRecordSize(353, {{4, {10, 20, 300, 400}}});
    // A stored size far beyond the file's length leaves no bytes for the list. No windows are
    // read, and the record keeps the defaults.
    PutLE32(&bytes[32], 0xFFFFFFF0u);
    WriteAll(ConfigurationPath(), bytes);
    EXPECT_TRUE(ReadWindowList(ConfigurationPath()).empty());
    LoadConfigurationFile(ConfigurationPath(), config);
    EXPECT_EQ(config.amplification, 16);
}

TEST_F(ConfigurationFile, AnEndlessWindowListIsReadOnlyAsFarAsALayoutCanGo) {
    std::filesystem::create_directories(home + "/vexo");
    std::vector<SavedWindow> many(5000, SavedWindow{4, {1, 1, 2, 2}});
    // 5000 entries with no terminator within reach. The reader must stop after kMaxWindowEntries
    // entries.
    WriteAll(ConfigurationPath(), FileWithRecordSize(353, many));
    EXPECT_EQ(ReadWindowList(ConfigurationPath()).size(), static_cast<size_t>(kMaxWindowEntries));
}

TEST_F(ConfigurationFile, SavingReplacesTheOldFileWhole) {
    std::filesystem::create_directories(home + "/vexo");
    // 5000 bytes of 0x55. The save must truncate them down to the 411-byte file, not write over
    // the start of the old contents.
    WriteAll(ConfigurationPath(), std::vector<uint8_t>(5000, 0x55));
    ASSERT_EQ(SaveConfiguration(), 0);
    EXPECT_EQ(ReadAll(ConfigurationPath()).size(), 36u + 361u + 14u);
    // Nothing else is left in the directory.
    int entries = 0;
    // Counts every directory entry, so any extra file left beside the configuration file would
    // make the count larger than 1.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home + "/vexo")) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ConfigurationFile, SavingWithoutADirectoryFailsAndKeepsNothingHalfWritten) {
    // The settings directory's place is taken by a file.
    WriteAll(home + "/vexo", {1, 2, 3});
    // -1 reports the failure, and the file that occupies the directory's place keeps its three
    // bytes.
    EXPECT_EQ(SaveConfiguration(), -1);
    EXPECT_EQ(ReadAll(home + "/vexo"), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
