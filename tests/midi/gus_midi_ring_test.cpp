/*
 * Checks that GusMidiReceiveByte hands bytes to the parser in arrival order, even when another
 * byte comes in while it is still draining the ring, and that the ring's indexes wrap. The hooks
 * are plain functions, so they reach the test's Fixture through the global current, which each
 * test sets before its first call and clears afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "midi/gus_midi_ring.h"

namespace {

struct Fixture {
    GusMidiRing ring;
    std::vector<uint8_t> parsed;
    std::vector<uint8_t> arriving;  // bytes whose interrupt comes at the next chance
    bool arriveOnDisable = false;
};
Fixture* current = nullptr;

void Feed(void* context, uint8_t byte);
void Enable();
void Disable();
GusMidiRingHooks Hooks() { return GusMidiRingHooks{Feed, current, Enable, Disable}; }

// Pops the oldest pending byte and passes it to GusMidiReceiveByte while the outer call is still
// running, as a nested receive interrupt would.
void Arrive() {
    if (current->arriving.empty()) return;
    const uint8_t b = current->arriving.front();
    current->arriving.erase(current->arriving.begin());
    GusMidiReceiveByte(current->ring, b, Hooks());
}

void Feed(void* context, uint8_t byte) {
    static_cast<Fixture*>(context)->parsed.push_back(byte);
    if (!current->arriveOnDisable) Arrive();  // interrupts the drain
}
void Enable() {}
// The interrupt comes in the last moment before interrupts go off.
void Disable() {
    if (current->arriveOnDisable) Arrive();
}

TEST(GusMidiRing, BytesArrivingDuringTheDrainAreParsedInOrder) {
    const struct {
        bool onDisable;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        Fixture f;
        current = &f;
        f.arriveOnDisable = c.onDisable;
        // Both pending bytes are meant to land while the call for 0x90 is still under way, either
        // between fed bytes or just before interrupts go off.
        f.arriving = {0x40, 0x7F};
        GusMidiReceiveByte(f.ring, 0x90, Hooks());
        EXPECT_EQ(f.parsed, (std::vector<uint8_t>{0x90, 0x40, 0x7F})) << c.onDisable;
        EXPECT_EQ(f.ring.busy, 0) << c.onDisable;
        EXPECT_EQ(f.ring.interruptReception, 1);
        current = nullptr;
    }
}

TEST(GusMidiRing, IndexesWrapAfter63) {
    Fixture f;
    current = &f;
    // Nothing is pending here, so Arrive returns at once and each byte is drained by its own call.
    for (int i = 0; i < 200; ++i) GusMidiReceiveByte(f.ring, static_cast<uint8_t>(i), Hooks());
    ASSERT_EQ(f.parsed.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(f.parsed[i], static_cast<uint8_t>(i));
    // 200 bytes through the 64-slot ring leave the read index at 200 % 64 = 8.
    EXPECT_EQ(f.ring.readIndex, 200 % 64);
    current = nullptr;
}

}  // namespace
