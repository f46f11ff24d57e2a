// Names the program makes from other names fit the file system's limit on
// one name: cut before the extension and what must stay (a stem's number),
// never inside a UTF-8 sequence, the directory untouched.
#include "platform/file_name_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileNameLimit, NamesAreCutBeforeTheirExtensionAndWholeCharacters) {
    const std::string a250(250, 'a');
    std::string accented;
    while (accented.size() < 300) accented += "\xC3\xA9";
    const struct {
        std::string path;
        size_t keep;
        size_t limit;
        std::string fitted;
    } cases[] = {
        {"dir/short.wav", 0, 255, "dir/short.wav"},
        {"dir/" + a250 + ".flac", 0, 255, "dir/" + std::string(250, 'a') + ".flac"},
        {"dir/" + a250 + "b.flac", 0, 255, "dir/" + a250 + ".flac"},
        {a250 + "-01-Bass.wav", 8, 255, std::string(243, 'a') + "-01-Bass.wav"},
        {"d/" + accented + ".it", 0, 11, "d/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.it"},
        {"d/" + accented + ".it", 0, 10, "d/\xC3\xA9\xC3\xA9\xC3\xA9.it"},
        {"/a.b/" + a250 + "cdefgh", 0, 255, "/a.b/" + a250 + "cdefg"},
        {".hidden" + a250, 0, 255, (".hidden" + a250).substr(0, 255)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FitFileName(c.path, c.keep, c.limit), c.fitted) << c.path;
    }
    EXPECT_EQ(platform::CutUtf8("\xC3\xA9\xE2\x82\xAC", 4), "\xC3\xA9");
    EXPECT_EQ(platform::CutUtf8("abc", 10), "abc");
}

}  // namespace
