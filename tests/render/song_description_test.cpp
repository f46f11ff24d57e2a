// --info's JSON: strings are escaped and stay valid UTF-8 whatever bytes a
// song's name holds; the object's keys come in a fixed order.
#include <gtest/gtest.h>

#include <string>

#include "render/song_description.h"
#include "song/play_behaviour.h"

namespace {

TEST(SongDescriptionJson, StringsAreEscapedAndValidUtf8) {
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("tab\there\x01", 9), "\"tab\\u0009here\\u0001\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"cp437 \x82t\xE9", "\"cp437 \\ufffdt\\ufffd\""},
        {"cut \xE2\x82", "\"cut \\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.expected) << c.text;
}

TEST(SongDescriptionJson, KeysInAFixedOrder) {
    SongDescription description{.file = std::string("a.xm"),
                                .format = std::string("XM"),
                                .name = std::string("Song"),
                                .tracks = 8,
                                .seconds = 12.5};
    description.losses[0].format = "xm";
    description.losses[0].written = true;
    description.losses[1].format = "mod";
    description.losses[1].losses.commands = 3;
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
    description.rules = PlayBehaviourOffsetNeedsNote | PlayBehaviourTremorPlusOne | (1u << 30);
    const std::string with = SongDescriptionJson(description);
    const std::string rules = ",\"rules\":[\"offset-needs-note\",\"tremor-plus-one\",\"rule-30\"]}";
    EXPECT_EQ(with, without.substr(0, without.size() - 1) + rules);
    EXPECT_EQ(PlayRulesText(description.rules), "offset-needs-note, tremor-plus-one, rule-30");
}

}  // namespace
