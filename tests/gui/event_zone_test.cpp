/*
 * These tests drive an EventZoneManager with zones that write every callback they get into the
 * shared journal, and then compare that journal with the expected sequence of calls. From the
 * results, mouse events go to the newest zone that contains the point and asks for that event, and
 * keys go to the active zone first and then from the newest zone down. Redraw paints the zones
 * oldest first, clipped and shifted into each zone's own coordinates. MaskedManager stores
 * whatever mask the manager sets, so the mask that Add builds up can be read back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/draw.h"
#include "gui/event_zone.h"
#include "gui/mouse.h"

using namespace gui;

namespace {

// The journal is global so the destructor can write to it after the manager deletes a zone. SetUp
// clears it before each test.
std::vector<std::string> journal;

class RecordingZone : public EventZone {
public:
    // eventMask is the base class field that the manager checks before it delivers an event. A
    // zone whose mask lacks EventMoved is passed over for moves.
    RecordingZone(const char* name, Rect r, uint16_t mask, bool takesKeys = false)
        : EventZone(r), name_(name), takesKeys_(takesKeys) {
        eventMask = mask;
    }
    // Logging the deletion shows when the manager deletes a zone on Remove or in its own
    // destructor.
    ~RecordingZone() override { journal.push_back(name_ + " deleted"); }
    // Mouse always returns true, so the manager's result only tells whether some zone was chosen.
    // The log records the point in zone coordinates and the origin the manager passed.
    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override {
        journal.push_back(name_ + " mouse " + std::to_string(local.x) + "," + std::to_string(local.y) + " origin " +
                          std::to_string(origin.x) + "," + std::to_string(origin.y));
        return true;
    }
    // Returning false declines the key, so the manager goes on to other zones.
    bool OnKey(uint32_t key) override {
        journal.push_back(name_ + " key");
        return takesKeys_;
    }
    void Leave(Point) override { journal.push_back(name_ + " leave"); }
    // The log shows the global drawingOrigin, not the origin argument. The tests thereby check
    // where the manager set the drawing origin for the call.
    void Paint(Point origin, Rect local) override {
        journal.push_back(name_ + " paint " + std::to_string(local.x1) + "," + std::to_string(local.y1) + "-" +
                          std::to_string(local.x2) + "," + std::to_string(local.y2) + " at " +
                          std::to_string(drawingOrigin.x) + "," + std::to_string(drawingOrigin.y));
    }

private:
    std::string name_;
    bool takesKeys_;
};

// SetEventMask and GetEventMask are overridden so the mask the manager sets during Add is kept in
// mask_ and reported back.
class MaskedManager : public EventZoneManager {
public:
    void SetEventMask(uint16_t mask) override { mask_ = mask; }
    uint16_t GetEventMask() override { return mask_; }
    uint16_t mask_ = 0;
};

// The event goes in the upper 16 bits and the held buttons in the lower 16.
constexpr uint32_t kLeftPress = uint32_t{EventLeftPressed} << 16 | ButtonLeft;
// A move has no buttons in the lower half.
constexpr uint32_t kMove = uint32_t{EventMoved} << 16;

class Zones : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    MaskedManager manager;
};

TEST_F(Zones, AddGathersEventMasks) {
    manager.Add(new RecordingZone("a", {0, 0, 9, 9}, EventLeftPressed));
    manager.Add(new RecordingZone("b", {0, 0, 9, 9}, EventMoved));
    // The manager ORs the masks of all added zones together.
    EXPECT_EQ(manager.GetEventMask(), EventLeftPressed | EventMoved);
}

// Point (12,15) in "new" at corner (10,10) becomes local (2,5), and the origin becomes (100+10,
// 200+10). The move that "new" does not want falls to "old", and "new" gets Leave first. The point
// (60,60) lies outside both zones, so Mouse returns false and logs nothing.
TEST_F(Zones, MouseGoesToTheNewestMatchingZoneInLocalCoordinates) {
    manager.Add(new RecordingZone("old", {0, 0, 50, 50}, EventLeftPressed | EventMoved));
    manager.Add(new RecordingZone("new", {10, 10, 20, 20}, EventLeftPressed));
    EXPECT_TRUE(manager.Mouse({12, 15}, kLeftPress, {100, 200}));
    EXPECT_TRUE(manager.Mouse({12, 15}, kMove, {100, 200}));  // "new" does not want moves
    EXPECT_FALSE(manager.Mouse({60, 60}, kLeftPress, {100, 200}));
    std::vector<std::string> expected = {"new mouse 2,5 origin 110,210", "new leave", "old mouse 12,15 origin 100,200"};
    EXPECT_EQ(journal, expected);
    // After dispatch, drawingOrigin is left at the origin that was passed in.
    EXPECT_EQ(drawingOrigin, (Point{100, 200}));
}

TEST_F(Zones, ZoneIgnoringTheMouseIsSkipped) {
    manager.Add(new RecordingZone("under", {0, 0, 50, 50}, EventLeftPressed));
    auto* over = new RecordingZone("over", {0, 0, 50, 50}, EventLeftPressed);
    // With the flag set, the newest zone is passed over even though it covers the point.
    over->flags |= ZoneIgnoresMouse;
    manager.Add(over);
    manager.Mouse({5, 5}, kLeftPress, {});
    EXPECT_EQ(journal, std::vector<std::string>{"under mouse 5,5 origin 0,0"});
}

TEST_F(Zones, LeaveComesBeforeTheNextZonesMouse) {
    manager.Add(new RecordingZone("A", {0, 0, 9, 9}, EventMoved));
    manager.Add(new RecordingZone("B", {10, 0, 19, 9}, EventMoved));
    manager.Mouse({1, 1}, kMove, {});
    manager.Mouse({2, 1}, kMove, {});
    manager.Mouse({11, 1}, kMove, {});
    // Moves inside A bring no Leave. Leaving A logs Leave before B gets the move.
    std::vector<std::string> expected = {"A mouse 1,1 origin 0,0", "A mouse 2,1 origin 0,0", "A leave",
                                         "B mouse 1,1 origin 10,0"};
    EXPECT_EQ(journal, expected);
}

TEST_F(Zones, RemovedActiveZoneIsNeverUsedAgain) {
    auto* a = new RecordingZone("A", {0, 0, 9, 9}, EventMoved, true);
    manager.Add(a);
    manager.Add(new RecordingZone("B", {10, 0, 19, 9}, EventMoved));
    manager.Mouse({1, 1}, kMove, {});
    manager.Remove(a);
    // Removing the active zone deletes it at once, as the journal shows, and clears active.
    EXPECT_EQ(manager.active, nullptr);
    manager.Mouse({11, 1}, kMove, {});  // no Leave on the removed zone
    manager.Key(13, {});  // B is active, declines, and is asked again from the head
    manager.Redraw({}, {0, 0, 100, 100});
    std::vector<std::string> expected = {"A mouse 1,1 origin 0,0", "A deleted", "B mouse 1,1 origin 10,0", "B key", "B key",
                                         "B paint 0,0-9,9 at 10,0"};
    EXPECT_EQ(journal, expected);
    manager.Remove(a);  // not held any more: ignored
}

// Redraw at (5,6) with rectangle (10,10)-(25,25): "first" at (0,0) paints local (10,10)-(25,25) at
// (5,6). The overlap of "second" at (20,20) is (20,20)-(25,25), which becomes local (0,0)-(5,5) at
// (5+20, 6+20). "outside" does not meet the rectangle and is not painted.
TEST_F(Zones, RedrawPaintsOldestFirstClippedAndSkipsHiddenZones) {
    manager.Add(new RecordingZone("first", {0, 0, 29, 29}, 0));
    auto* hidden = new RecordingZone("hidden", {0, 0, 29, 29}, 0);
    hidden->flags |= ZoneNotDrawn;
    manager.Add(hidden);
    manager.Add(new RecordingZone("second", {20, 20, 39, 39}, 0));
    manager.Add(new RecordingZone("outside", {50, 50, 59, 59}, 0));
    manager.Redraw({5, 6}, {10, 10, 25, 25});
    std::vector<std::string> expected = {"first paint 10,10-25,25 at 5,6", "second paint 0,0-5,5 at 25,26"};
    EXPECT_EQ(journal, expected);
}

TEST_F(Zones, KeysGoToTheActiveZoneFirstThenFromTheHead) {
    auto* a = new RecordingZone("A", {0, 0, 9, 9}, EventMoved, false);
    manager.Add(a);
    manager.Add(new RecordingZone("B", {10, 0, 19, 9}, EventMoved, true));
    manager.Add(new RecordingZone("C", {20, 0, 29, 9}, EventMoved, true));
    manager.Mouse({1, 1}, kMove, {});
    journal.clear();
    drawingOrigin = {7, 7};
    EXPECT_TRUE(manager.Key(27, {40, 40}));
    // A is active and declines. The scan then starts at the newest zone, C, which accepts, so B is
    // never asked.
    std::vector<std::string> expected = {"A key", "C key"};
    EXPECT_EQ(journal, expected);
    // Key leaves drawingOrigin as it was before the call, not at the origin passed in.
    EXPECT_EQ(drawingOrigin, (Point{7, 7}));
}

TEST_F(Zones, ManagerDeletesItsZones) {
    {
        EventZoneManager local;
        local.Add(new RecordingZone("x", {0, 0, 1, 1}, 0));
        local.Add(new RecordingZone("y", {0, 0, 1, 1}, 0));
    }
    // Both zones are deleted when the local manager leaves scope.
    EXPECT_EQ(journal.size(), 2u);
}

}  // namespace
