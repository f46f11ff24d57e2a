// --info's JSON: strings are escaped and stay valid UTF-8 whatever bytes a
// song's name holds; the object's keys come in a fixed order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/song_description.h"
#include "song/play_behaviour.h"
#include "song/song.h"

namespace {

TEST(SongDescriptionJson, StringsAreEscapedAndValidUtf8) {
    const struct {
        std::string text;
        // The whole JSON literal, surrounding quotes included.
        const char* expected;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("tab\there\x01", 9), "\"tab\\u0009here\\u0001\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"cp437 \x82t\xE9", "\"cp437 \\ufffdt\\ufffd\""},
        {"cut \xE2\x82", "\"cut \\ufffd\\ufffd\""},
        {"overlong \xC0\x80", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
        {"beyond \xF4\x90\x80\x80", "\"beyond \\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"lead \xF8\x88\x80\x80\x80", "\"lead \\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"c1 \xC2\x9B" "2J \xF0\x9F\x8E\xB5", "\"c1 \\u009b2J \xF0\x9F\x8E\xB5\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.expected) << c.text;
}

// A title is code page 437, as the tracker draws it: the description holds
// it as UTF-8, its control characters for the printer to escape.
TEST(SongDescription, TheTitleIsConvertedFromCodePage437) {
    Song song;
    // In code page 437, 0x82 is é; the ESC and BEL bytes form a terminal title sequence.
    std::strcpy(song.name, "caf\x82 \x1b]0;x\x07");
    const SongDescription description = DescribeSong("a.mod", "MOD", &song);
    // Only the code page changes here; control bytes stay raw in the description.
    EXPECT_EQ(description.name, "caf\xC3\xA9 \x1b]0;x\x07");
    const std::string json = SongDescriptionJson(description);
    EXPECT_NE(json.find("\"title\":\"caf\xC3\xA9 \\u001b]0;x\\u0007\""), std::string::npos) << json;
}

TEST(SongDescriptionJson, KeysInAFixedOrder) {
    // Orders, patterns, instruments and samples are left unset and print as 0. The duration prints
    // with three decimals, so 12.5 becomes "12.500".
    SongDescription description{.file = std::string("a.xm"),
                                .format = std::string("XM"),
                                .name = std::string("Song"),
                                .tracks = 8,
                                .seconds = 12.5};
    description.losses[0].format = "xm";
    description.losses[0].written = true;
    description.losses[1].format = "mod";
    description.losses[1].losses.commands = 3;
    // Losses are keyed by their format name in array order, with "written" before the four counts.
    EXPECT_EQ(SongDescriptionJson(description),
              "{\"file\":\"a.xm\",\"format\":\"XM\",\"title\":\"Song\",\"tracks\":8,\"orders\":0,\"patterns\":0,"
              "\"instruments\":0,\"samples\":0,\"duration\":12.500,\"losses\":{\"xm\":{\"written\":true,"
              "\"commands\":0,\"notes\":0,\"structure\":0,\"samples\":0},\"mod\":{\"written\":false,\"commands\":3,"
              "\"notes\":0,\"structure\":0,\"samples\":0}}}");
}

TEST(SongDescriptionJson, NamesTheRulesOfTheSongsFormat) {
    SongDescription description{.file = std::string("a.xm"), .format = std::string("XM")};
    description.losses[0].format = "xm";
    description.losses[1].format = "mod";
    const std::string without = SongDescriptionJson(description);
    EXPECT_EQ(without.find("\"rules\""), std::string::npos);
    // Bit 30 has no name of its own, so it is printed as "rule-30".
    description.rules = PlayBehaviourOffsetNeedsNote | PlayBehaviourTremorPlusOne | (1u << 30);
    const std::string with = SongDescriptionJson(description);
    const std::string rules = ",\"rules\":[\"offset-needs-note\",\"tremor-plus-one\",\"rule-30\"]}";
    // The rules array is the last member: the base object's closing brace is dropped, and the
    // array is appended with its own brace, so every other key is unchanged.
    EXPECT_EQ(with, without.substr(0, without.size() - 1) + rules);
    // The plain-text form uses the same names, joined by ", ".
    EXPECT_EQ(PlayRulesText(description.rules), "offset-needs-note, tremor-plus-one, rule-30");
}

}  // namespace
