// Event zones: the base of every widget, and the list that dispatches mouse
// events, keys and redraws to them. A holder passes coordinates in its own
// client space; the manager passes each zone coordinates relative to it.
#pragma once

#include <cstdint>

#include "gui/geometry.h"

namespace gui {

enum EventZoneFlags : uint32_t {
    ZoneIgnoresMouse = 1,
    ZoneNotDrawn = 2,
};

// The mouse event bits of a handler's second word (buttons | events << 16).
inline uint16_t EventsOf(uint32_t buttonsAndEvents) { return static_cast<uint16_t>(buttonsAndEvents >> 16); }
inline uint16_t ButtonsOf(uint32_t buttonsAndEvents) { return static_cast<uint16_t>(buttonsAndEvents & 0xFFFF); }

class EventZone {
public:
    EventZone() = default;
    explicit EventZone(Rect rect) : rect(rect) {}
    virtual ~EventZone() = default;
    // Translates rect (holder coordinates) to the zone's own, moves the
    // origin to the zone's top-left corner and paints.
    virtual void Draw(Point origin, Rect rect);
    virtual void OnMouse(Point local, uint32_t buttonsAndEvents) {}
    // Default: OnMouse, and the event counts as handled.
    virtual bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin);
    virtual bool Key(uint32_t key, Point origin) { return OnKey(key); }
    virtual bool OnKey(uint32_t key) { return false; }
    // The wheel turned over the zone by `notches` (towards the user
    // positive) with these modifier keys (gui::ModifierBits); false
    // passes it on to the window.
    virtual bool Wheel(Point local, int notches, uint8_t modifiers, Point origin) { return false; }
    // Mouse events start going to another zone.
    virtual void Leave(Point origin) {}
    // Zones the keyboard can move between (text and number fields): Tab
    // and Shift+Tab pass the focus from a focused zone to the next or
    // previous focusable one of its holder. `origin` is the holder's.
    virtual bool Focusable() const { return false; }
    virtual bool Focused() const { return false; }
    virtual void Focus(Point origin) {}
    virtual void Paint(Point origin, Rect localRect) {}

    EventZone(const EventZone&) = delete;
    EventZone& operator=(const EventZone&) = delete;

    uint32_t flags = 0;
    Rect rect;
    uint16_t eventMask = 0;
    EventZone* next = nullptr;
    EventZone* prev = nullptr;
};

class EventZoneManager {
public:
    EventZoneManager() = default;
    virtual ~EventZoneManager();  // deletes every zone
    virtual bool Mouse(Point point, uint32_t buttonsAndEvents, Point origin);
    virtual void Redraw(Point origin, Rect clipRect);
    virtual bool Key(uint32_t key, Point origin);
    // The wheel over a point: the zones there, front first, until one takes it.
    bool Wheel(Point point, int notches, uint8_t modifiers, Point origin);
    virtual void SetEventMask(uint16_t mask) {}
    virtual uint16_t GetEventMask() { return 0; }

    // Takes ownership; the zone goes to the head (it gets the mouse first
    // and is painted last).
    void Add(EventZone* zone);
    // Unlinks and destroys a zone of this manager; it is never used again.
    void Remove(EventZone* zone);
    void DeleteAll();
    bool Holds(const EventZone* zone) const;

    EventZoneManager(const EventZoneManager&) = delete;
    EventZoneManager& operator=(const EventZoneManager&) = delete;

    EventZone* head = nullptr;
    EventZone* tail = nullptr;
    EventZone* active = nullptr;  // received the last mouse event or the focus

private:
    // Tab (forward) or Shift+Tab from the focused active zone.
    bool MoveFocus(bool forward, Point origin);
};

// Tab and Shift+Tab as keys arrive.
constexpr uint32_t kTabKey = 9;
constexpr uint32_t kShiftTabKey = 0x0F00;

}  // namespace gui
