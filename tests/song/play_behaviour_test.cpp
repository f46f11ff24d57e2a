// Every playing rule has a name of its own, which --info shows and which
// must not change once files carry the bit.
#include "song/play_behaviour.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(PlayBehaviour, EveryRuleHasANameOfItsOwn) {
    std::set<std::string> names;
    for (int bit = 0; bit < kPlayBehaviourBits; ++bit) {
        const char* name = PlayBehaviourName(bit);
        ASSERT_NE(name, nullptr) << bit;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(PlayBehaviourName(kPlayBehaviourBits), nullptr);
    EXPECT_EQ(PlayBehaviourName(-1), nullptr);
    EXPECT_STREQ(PlayBehaviourName(0), "offset-needs-note");
    EXPECT_STREQ(PlayBehaviourName(21), "quick-volume-ramps");
}

}  // namespace
