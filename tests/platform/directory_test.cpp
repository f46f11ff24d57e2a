/*
 * Exercises the DOS-style directory layer inside a fresh temporary directory. It covers case-blind
 * wildcard matching, find-first/find-next listings filtered by an attribute mask, and directory
 * create, remove and change calls with their result codes. The fixture fills the directory before
 * each test and deletes it afterwards. FindAll keys what it finds by name, so the order in which
 * the find calls return entries does not matter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/dos_directory.h"
#include "test_support.h"

using namespace platform;

namespace {

// Writes size bytes of 'x', so the size reported by a find can be checked (other.mod is 3 bytes).
void WriteFile(const std::string& path, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'x');
}

// name -> attributes of everything a search finds.
std::map<std::string, uint8_t> FindAll(const std::string& pattern, uint8_t mask) {
    std::map<std::string, uint8_t> found;
    DosFindData find;
    // DosFindFirst and DosFindNext share one DosFindData, and the loop ends on the first false. A
    // name returned twice would overwrite its earlier map entry rather than add one.
    for (bool more = DosFindFirst(pattern.c_str(), mask, find); more; more = DosFindNext(find))
        found[find.name] = find.attributes;
    return found;
}

class Directories : public ::testing::Test {
protected:
    // The directory Samples.xm also matches "*.xm", so the mask-0 search shows that directories
    // are left out. The dot-leading file shows that such names are listed only when
    // AttributeHidden is asked for.
    void SetUp() override {
        root = MakeTempDirectory();
        ASSERT_FALSE(root.empty());
        WriteFile(root + "/Song.XM", 10);
        WriteFile(root + "/other.mod", 3);
        WriteFile(root + "/.hidden.xm", 1);
        ASSERT_EQ(DosMakeDirectory((root + "/Samples.xm").c_str()), DirectoryResult::Ok);
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
    std::string root;
};

}  // namespace

TEST(Wildcard, MatchesWithoutCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.xm", "song.XM", true},   {"*.XM", "song.xm", true},  {"*.xm", "song.xm.bak", false},
        {"*.*", "README", true},     {"*", ".", true},           {"s?ng.*", "SONG.mod", true},
        {"s?ng.*", "sng.mod", false}, {"*a*b*c", "xaxbxbc", true}, {"*a*b*c", "xaxbxb", false},
        {"", "", true},              {"", "x", false},           {"LONGNAME.QZ", "longname.qz", true},
    };
    // Edge cases: "*" matches "."; "*.*" matches a name with no dot; an empty pattern matches only
    // an empty name; "*a*b*c" must try the later 'b' in "xaxbxbc" before it can end on 'c'.
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(Directories, FindListsByPatternAndAttributes) {
    // Mask 0 drops the directory and the hidden file, and matching ignores case, so Song.XM is the
    // only hit.
    auto files = FindAll(root + "/*.xm", 0);
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.count("Song.XM"));

    // Adding AttributeDirectory brings in Samples.xm and the ".." entry, but .hidden.xm still
    // stays out without AttributeHidden.
    auto withDirectories = FindAll(root + "/*.*", AttributeDirectory);
    EXPECT_TRUE(withDirectories.count("Samples.xm"));
    EXPECT_TRUE(withDirectories.count(".."));
    EXPECT_FALSE(withDirectories.count(".hidden.xm"));
    EXPECT_EQ(withDirectories["Samples.xm"] & AttributeDirectory, AttributeDirectory);
    EXPECT_EQ(withDirectories["other.mod"] & AttributeDirectory, 0);

    auto everything = FindAll(root + "/*", AttributeDirectory | AttributeHidden);
    EXPECT_TRUE(everything.count(".hidden.xm"));

    DosFindData find;
    // An exact name in another case still finds the file, and a single match leaves DosFindNext
    // nothing more to return.
    ASSERT_TRUE(DosFindFirst((root + "/other.MOD").c_str(), 0, find));
    EXPECT_EQ(find.size, 3u);
    EXPECT_FALSE(DosFindNext(find));
    EXPECT_FALSE(DosFindFirst((root + "/missing/*.*").c_str(), 0, find));
}

TEST_F(Directories, MakeRemoveAndChange) {
    std::string sub = root + "/Samples.xm";
    // Once created, the directory reports AlreadyExists. Removal then gives NotEmpty while it
    // holds a file, Ok once it is empty, and NotFound after that.
    EXPECT_EQ(DosMakeDirectory(sub.c_str()), DirectoryResult::AlreadyExists);
    WriteFile(sub + "/inside.wav", 1);
    EXPECT_EQ(DosRemoveDirectory(sub.c_str()), DirectoryResult::NotEmpty);
    std::remove((sub + "/inside.wav").c_str());
    EXPECT_EQ(DosRemoveDirectory(sub.c_str()), DirectoryResult::Ok);
    EXPECT_EQ(DosRemoveDirectory(sub.c_str()), DirectoryResult::NotFound);

    // The working directory is restored at the end. Otherwise later tests would run inside a
    // directory the fixture deletes.
    std::string before = DosGetCurrentDirectory();
    ASSERT_EQ(DosChangeDirectory(root.c_str()), DirectoryResult::Ok);
    // A relative pattern is searched in the current directory, here root.
    EXPECT_TRUE(FindAll("*.mod", 0).count("other.mod"));
    EXPECT_EQ(DosChangeDirectory((root + "/nowhere").c_str()), DirectoryResult::NotFound);
    ASSERT_EQ(DosChangeDirectory(before.c_str()), DirectoryResult::Ok);
}
