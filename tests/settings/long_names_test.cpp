/*
 * Checks how directory listings give each file a long name: the title from the module or
 * instrument header where the file kind has one, otherwise the file name cut to 32 characters.
 * Listings run through ListAll, which walks OpenLongNameDirectory and NextLongName. ReadsDuring
 * measures the global longNameFileReads counter around one listing to show which files the cache
 * spared. Tests read or overwrite the cache file under the fixture's cache directory with
 * CachedEntries, EncodeLongNameCache and DecodeLongNameCache to check pruning, damaged input and
 * size limits. The last test checks that MakeShortFileName gives free, sanitized names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/dos_directory.h"
#include "platform/file_status.h"
#include "settings_fixture.h"
#include "song/formats/long_names.h"

namespace {

using LongNamesTest = FileDirectoryTest;

// Every file of a listing with its long name.
std::map<std::string, std::string> ListAll(const std::string& pattern) {
    // Keyed by the short name the listing reports, so the map holds one long name per file.
    std::map<std::string, std::string> names;
    LongNameListing listing;
    // The loop goes on while the open or next call returns 0, and the first nonzero result ends
    // it, so a pattern that matches nothing gives an empty map.
    for (int more = OpenLongNameDirectory(pattern.c_str(), listing, 0); more == 0; more = NextLongName(listing))
        names[listing.find.name] = listing.longName;
    return names;
}

uint64_t ReadsDuring(const std::string& pattern) {
    // Only the difference counts, so reads made by earlier listings or tests do not matter.
    const uint64_t before = longNameFileReads;
    ListAll(pattern);
    return longNameFileReads - before;
}

std::vector<uint8_t> XmFile(const std::string& title) {
    // The XM signature "Extended Module: " is 17 bytes, so the title goes at offset 17 of an
    // 80-byte header.
    std::vector<uint8_t> bytes = Bytes("Extended Module: ", 80);
    PutText(bytes, 17, title);
    return bytes;
}

std::vector<LongNameEntry> CachedEntries(const std::string& directory) {
    // A missing cache file gives an empty byte vector. The decode result is ignored, so an empty
    // or rejected cache shows as no entries.
    std::vector<uint8_t> bytes = FileDirectoryTest::Contents(LongNameCachePath(directory));
    std::vector<LongNameEntry> entries;
    DecodeLongNameCache(bytes.data(), bytes.size(), directory, entries);
    return entries;
}

TEST_F(LongNamesTest, TitlesComeFromTheRowOfTheFileKind) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    // A name without a .mod extension still counts as MOD when "M.K." sits at offset 1080, and the
    // title is read from the start of the file.
    std::vector<uint8_t> modBySignature = Bytes("Signature tune", 1100);
    PutText(modBySignature, 1080, "M.K.");
    // S3M layout used here: the title at offset 0 and "SCRM" at offset 44.
    std::vector<uint8_t> s3m = Bytes("Scream title", 64);
    PutText(s3m, 44, "SCRM");
    // S3I layout used here: type byte 1 first, the sample name at 48 and "SCRS" at 76.
    std::vector<uint8_t> s3i = Bytes("\x01", 80);
    PutText(s3i, 48, "Sampled bass");
    PutText(s3i, 76, "SCRS");
    // The head is built from a C string, which ends at the first zero byte, so only "FORM" is
    // copied. The next line puts "8SVX" at offset 8 for that reason, and the name goes at offset
    // 20.
    std::vector<uint8_t> iff = Bytes("FORM\0\0\0\0008SVX", 64);
    PutText(iff, 8, "8SVX");
    PutText(iff, 20, "Snare");
    // The title follows the five-byte head at offset 5.
    std::vector<uint8_t> qzi = Bytes("QZIN\x01", 40);
    PutText(qzi, 5, "Warm pad");
    std::vector<uint8_t> controls = XmFile("a");
    controls[18] = 1;  // a control byte inside the title
    // This makes the title bytes 'a', 1, 'b', which are expected to show as "a b" with the control
    // byte turned into a space.
    PutText(controls, 19, "b");
    // Extension matching ignores case (SONG2.XM, tune2.MOD). A known extension whose signature is
    // missing (broken.xm) or an unknown kind (notes.txt) falls back to the file name. The long
    // name is cut to 32 characters: "a-very-long-file-name-without-an" is exactly 32.
    const Case cases[] = {
        {"song.xm", XmFile("My XM song"), "My XM song"},
        {"SONG2.XM", XmFile("Loud name"), "Loud name"},
        {"tune.mod", Bytes("Amiga tune", 1100), "Amiga tune"},
        {"tune2.MOD", Bytes("Upper extension", 1100), "Upper extension"},
        {"tune.bin", modBySignature, "Signature tune"},
        {"music.s3m", s3m, "Scream title"},
        {"bass.s3i", s3i, "Sampled bass"},
        {"snare.iff", iff, "Snare"},
        {"pad.qzi", qzi, "Warm pad"},
        {"controls.xm", controls, "a b"},
        {"notes.txt", Bytes("just text", 40), "notes.txt"},
        {"broken.xm", Bytes("not a module at all", 40), "broken.xm"},
        {"a-very-long-file-name-without-any-title.txt", Bytes("x"), "a-very-long-file-name-without-an"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put returns the full path that ReadLongName reads.
        EXPECT_EQ(ReadLongName(Put(c.name, c.bytes)), c.expected);
    }
}

TEST_F(LongNamesTest, FifosAndDevicesAreListedWithoutBeingOpened) {
    // The FIFO is given an .xm name so that the pattern matches it and the title reader would try
    // it.
    ASSERT_EQ(::mkfifo(PathOf("pipe.xm").c_str(), 0600), 0);
    Put("song.xm", XmFile("Real song"));
    // Opening the FIFO for reading would wait for a writer forever.
    const std::map<std::string, std::string> names = ListAll(music_ + "/*.xm");
    ASSERT_EQ(names.size(), 2u);
    // A FIFO falls back to its file name.
    EXPECT_EQ(names.at("pipe.xm"), "pipe.xm");
    EXPECT_EQ(names.at("song.xm"), "Real song");
}

TEST_F(LongNamesTest, UnchangedFilesAreReadOnceAndTouchedOnesAgain) {
    Put("one.xm", XmFile("One"));
    const std::string two = Put("two.xm", XmFile("Two"));
    Put("three.mod", Bytes("Three", 1100));
    // The first listing reads each of the three files once.
    EXPECT_EQ(ReadsDuring(music_ + "/*.*"), 3u);
    // Nothing changed, so every name comes from the cache.
    EXPECT_EQ(ReadsDuring(music_ + "/*.*"), 0u);
    // A day later at the same time of day is still a change.
    Put("two.xm", XmFile("Two again"));
    // Put rewrote the contents; Touch then moves the modification time exactly 86400 seconds,
    // keeping the nanoseconds.
    Touch(two, 24 * 60 * 60);
    // Only two.xm is read again.
    EXPECT_EQ(ReadsDuring(music_ + "/*.*"), 1u);
    // The reread title is the one the cache now holds.
    EXPECT_EQ(ListAll(music_ + "/*.xm").at("two.xm"), "Two again");
    // A narrower pattern uses the same cache.
    EXPECT_EQ(ReadsDuring(music_ + "/*.xm"), 0u);
}

TEST_F(LongNamesTest, TheListedDirectoryIsNeverWritten) {
    Put("one.xm", XmFile("One"));
    ListAll(music_ + "/*.*");
    // Only the listed file is in the music directory, so the cache was not put there.
    EXPECT_EQ(NamesIn(music_), std::vector<std::string>{"one.xm"});
    // The cache path lies under cache_, the directory the fixture set as XDG_CACHE_HOME.
    EXPECT_EQ(LongNameCachePath(music_).compare(0, cache_.size() + 1, cache_ + "/"), 0);
}

TEST_F(LongNamesTest, DeletedFilesLeaveTheCacheAndOtherPatternsStay) {
    Put("keep.xm", XmFile("Keep"));
    Put("gone.xm", XmFile("Gone"));
    Put("other.mod", Bytes("Other", 1100));
    ListAll(music_ + "/*.*");
    // Listing "*.*" cached all three files.
    ASSERT_EQ(CachedEntries(music_).size(), 3u);
    ASSERT_EQ(::unlink(PathOf("gone.xm").c_str()), 0);
    // This listing matches only *.xm, yet it drops gone.xm and keeps other.mod, which the pattern
    // does not match.
    ListAll(music_ + "/*.xm");
    std::vector<std::string> cached;
    for (const LongNameEntry& entry : CachedEntries(music_)) cached.push_back(entry.fileName);
    // Sorted so the check does not rest on the cache's entry order.
    std::sort(cached.begin(), cached.end());
    EXPECT_EQ(cached, (std::vector<std::string>{"keep.xm", "other.mod"}));
}

TEST_F(LongNamesTest, DamagedCachesAreEmpty) {
    std::vector<LongNameEntry> entries(2);
    // Fields as used here: file name, long name, modification seconds, nanoseconds, and a flag.
    entries[0] = {"a.xm", "Title A", 1700000000, 5, false};
    // Negative seconds and the largest nanosecond value must round-trip.
    entries[1] = {"b.mod", "Title B", -3, 999999999, false};
    const std::vector<uint8_t> good = EncodeLongNameCache("/music", entries);
    std::vector<LongNameEntry> read;
    ASSERT_TRUE(DecodeLongNameCache(good.data(), good.size(), "/music", read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].fileName, "b.mod");
    EXPECT_EQ(read[1].longName, "Title B");
    EXPECT_EQ(read[1].modifiedSeconds, -3);
    EXPECT_EQ(read[1].modifiedNanoseconds, 999999999);

    // Every prefix shorter than the whole encoding fails. The vector, filled by the good decode
    // above, is emptied on each failure.
    for (size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(DecodeLongNameCache(good.data(), length, "/music", read)) << "cut at " << length;
        EXPECT_TRUE(read.empty());
    }
    // Offsets in the layout: signature 16, version 2, directory length 2,
    // "/music" 6, count 4, then the first entry's name length.
    constexpr size_t kVersion = 16, kCount = 26, kNameLength = 30, kFirstName = 32, kTitleLength = 36;
    struct Damage {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Each case overwrites bytes of a copy of the good encoding at one offset. The title length 33
    // is one more than the 32-character limit that long names are cut to.
    const Damage damages[] = {
        {"signature", 0, {'X'}},
        {"newer version", kVersion, {2, 0}},
        {"count beyond the file", kCount, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"name beyond the file", kNameLength, {0xFF, 0xFF}},
        {"empty name", kNameLength, {0, 0}},
        {"slash in a name", kFirstName, {'/'}},
        {"title too long", kTitleLength, {33}},
    };
    for (const Damage& damage : damages) {
        std::vector<uint8_t> bad = good;
        std::copy(damage.bytes.begin(), damage.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(damage.offset));
        EXPECT_FALSE(DecodeLongNameCache(bad.data(), bad.size(), "/music", read)) << damage.what;
        EXPECT_TRUE(read.empty()) << damage.what;
    }
    // The encoding holds its directory, and decoding for any other directory fails.
    EXPECT_FALSE(DecodeLongNameCache(good.data(), good.size(), "/elsewhere", read)) << "another directory's cache";
}

TEST_F(LongNamesTest, AGarbageCacheFileIsReplaced) {
    Put("song.xm", XmFile("Song"));
    ListAll(music_ + "/*.xm");
    const std::string cacheFile = LongNameCachePath(music_);
    std::vector<uint8_t> garbage = Contents(cacheFile);
    ASSERT_FALSE(garbage.empty());
    // The first 20 bytes (signature, version and directory length) are kept, and everything after
    // them becomes 0xFF.
    for (size_t i = 20; i < garbage.size(); ++i) garbage[i] = 0xFF;
    {
        FILE* out = std::fopen(cacheFile.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(garbage.data(), 1, garbage.size(), out);
        std::fclose(out);
    }
    // The garbage is read as an empty cache, so song.xm is read again. The cache is then
    // rewritten, and the next listing reads nothing.
    EXPECT_EQ(ReadsDuring(music_ + "/*.xm"), 1u);
    EXPECT_EQ(ListAll(music_ + "/*.xm").at("song.xm"), "Song");
    EXPECT_EQ(ReadsDuring(music_ + "/*.xm"), 0u);
}

// A cache larger than its directory can need (an entry of the longest name
// for every name there) is dropped, not held in memory, and written anew.
TEST_F(LongNamesTest, ACacheLargerThanItsDirectoryCanNeedIsDropped) {
    Put("one.xm", XmFile("One"));
    Put("two.xm", XmFile("Two"));
    ListAll(music_ + "/*.xm");
    const std::string cacheFile = LongNameCachePath(music_);
    // The cache records the canonical directory name, and decoding checks that name, so entries
    // are read back under this form.
    const std::string directory = platform::CanonicalDirectory(music_);
    std::vector<LongNameEntry> entries = CachedEntries(directory);
    ASSERT_EQ(entries.size(), 2u);
    const std::vector<uint8_t> fitting = Contents(cacheFile);
    // Entries of files that are not there, more bytes than two names of
    // the longest kind can need.
    for (int i = 0; i < 100; ++i) entries.push_back({"f" + std::to_string(i), "", 0, 0, false});
    const std::vector<uint8_t> inflated = EncodeLongNameCache(directory, entries);
    auto write = [&cacheFile](const std::vector<uint8_t>& bytes) {
        FILE* out = std::fopen(cacheFile.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    };
    write(inflated);
    // The inflated cache is not used, so both files are read.
    EXPECT_EQ(ReadsDuring(music_ + "/*.xm"), 2u) << "the cache was not used";
    // The rewritten cache is the same size as the one built for the two files alone.
    EXPECT_EQ(Contents(cacheFile).size(), fitting.size()) << "written anew for the two files";
    EXPECT_EQ(ReadsDuring(music_ + "/*.xm"), 0u);

    // The same by size alone: padding beyond what two names can need.
    std::vector<uint8_t> padded = fitting;
    // Only the size grows: the entries before the zeros are the fitting ones.
    padded.resize(fitting.size() + 2 * 302, 0);
    write(padded);
    // Rejected on size alone, so both files are read again.
    EXPECT_EQ(ReadsDuring(music_ + "/*.xm"), 2u);
}

TEST_F(LongNamesTest, ShortFileNamesAreFreeAndSafe) {
    const std::string directory = music_ + "/";
    // The "st-01:" prefix and the space are dropped, and the name is cut to 8 characters; the
    // extension is kept as given.
    EXPECT_EQ(MakeShortFileName(directory, "st-01:my sample", ".QZS"), directory + "mysample.QZS");
    Put("mysample.QZS", "x");
    // With mysample.QZS taken, the stem is cut to 6 characters so that "_2" still fits in 8:
    // "mysamp_2".
    EXPECT_EQ(MakeShortFileName(directory, "st-01:my sample", ".QZS"), directory + "mysamp_2.QZS");
    Put("Pad.QZI", "x");
    Put("Pad_2.QZI", "x");
    // Pad and Pad_2 are taken, so the counter goes on to 3, and a short stem is not cut.
    EXPECT_EQ(MakeShortFileName(directory, "Pad", ".QZI"), directory + "Pad_3.QZI");
    struct Case {
        const char* longName;
        const char* expected;
    };
    // Slashes, dots, control bytes and punctuation are removed, so no result can leave the
    // directory. An empty result becomes "untitled", and an upper-case "ST-12:" prefix is dropped
    // like a lower-case one.
    const Case cases[] = {
        {"../../etc/passwd", "etcpassw"},
        {".hidden", "hidden"},
        {"a/b\x01" "c", "abc"},
        {"", "untitled"},
        {" .-+=\"*:", "untitled"},
        {"ST-12:Bass Drum", "BassDrum"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeShortFileName(directory, c.longName, ".QZS"), directory + c.expected + ".QZS") << c.longName;
    // A dangling symbolic link takes its name, so a save cannot go through it.
    ASSERT_EQ(::symlink("/nonexistent/target", PathOf("Lead.QZI").c_str()), 0);
    // The link counts as taken even though its target is missing.
    EXPECT_EQ(MakeShortFileName(directory, "Lead", ".QZI"), directory + "Lead_2.QZI");
}

}  // namespace
