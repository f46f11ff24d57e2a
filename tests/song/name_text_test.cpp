// Names and paths as the terminal and JSON get them: code page 437 names
// converted, UTF-8 names kept, and nothing that a terminal would take for a
// command passed on.
#include "song/name_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameText, NamesOfCodePage437BecomeUtf8AndUtf8NamesStay) {
    const struct {
        std::string bytes;
        const char* utf8;
    } cases[] = {
        {"plain", "plain"},
        {"caf\x82", "caf\xC3\xA9"},                        // 0x82: é
        {"\xC9\xCD\xBB \xFE \xE1\xFF", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xE2\x96\xA0 \xC3\x9F\xC2\xA0"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                    // written as UTF-8: kept
        {"\xC3\xA9\x82", "\xE2\x94\x9C\xE2\x8C\x90\xC3\xA9"},  // not UTF-8 throughout: code page 437
        {"bell\x07", "bell\x07"},                          // controls stay controls
        {std::string("cut\0rest", 8), "cut"},
    };
    for (const auto& c : cases) EXPECT_EQ(NameToUtf8(c.bytes.data(), c.bytes.size()), c.utf8) << c.bytes;
    EXPECT_EQ(NameToUtf8("abcdef", 3), "abc") << "a field without its terminator";
}

TEST(NameText, TheTerminalGetsControlsAndStrayBytesAsEscapes) {
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"plain name", "plain name"},
        {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
        {"tab\tdel\x7f", "tab\\x09del\\x7f"},
        {"\xC2\x9B" "31m \xC2\xA0", "\\u009b31m \xC2\xA0"},  // C1's CSI escaped, a no-break space kept
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"\x82t\xE9", "\\x82t\\xe9"},                        // not UTF-8
        {"\xC0\x80", "\\xc0\\x80"},                          // overlong
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                  // a surrogate
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},        // beyond U+10FFFF
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.text;
}

}  // namespace
