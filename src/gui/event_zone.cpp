/*
 * Keeps a manager's zones in a doubly linked list that it owns. Add puts each zone at the head:
 * the head is front-most, first for mouse, wheel and key searches and painted last. A mouse event
 * goes to the first zone from the head whose rect contains the point and whose eventMask shares a
 * bit with the event. A change of target sends Leave to the previously active zone. Before each
 * call into a zone, drawingOrigin is set to the holder's origin, because drawing done by one zone
 * moves it.
 */
#include "gui/event_zone.h"

#include "gui/draw.h"

namespace gui {

void EventZone::Draw(Point origin, Rect holderRect) {
    Point corner = rect.TopLeft();
    Point zoneOrigin = origin + corner;
    drawingOrigin = zoneOrigin;
    // For origin (100,50) and a zone corner at (10,20), painting starts at (110,70). A holder rect
    // whose x1 is 15 becomes 5 in zone coordinates.
    Paint(zoneOrigin, holderRect.Offset({static_cast<int16_t>(-corner.x), static_cast<int16_t>(-corner.y)}));
}

bool EventZone::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    OnMouse(local, buttonsAndEvents);
    return true;
}

EventZoneManager::~EventZoneManager() { DeleteAll(); }

// A linear walk; it lets Remove and MoveFocus ignore pointers that are no longer in the list.
bool EventZoneManager::Holds(const EventZone* zone) const {
    for (EventZone* z = head; z; z = z->next) {
        if (z == zone) return true;
    }
    return false;
}

void EventZoneManager::Add(EventZone* zone) {
    if (!zone) return;
    zone->prev = nullptr;
    zone->next = head;
    if (head) head->prev = zone;
    head = zone;
    if (!tail) tail = zone;
    // SetEventMask and GetEventMask are no-ops in the base class; a holder that overrides them
    // gathers the union of its zones' masks.
    SetEventMask(GetEventMask() | zone->eventMask);
}

void EventZoneManager::Remove(EventZone* zone) {
    if (!zone || !Holds(zone)) return;
    if (zone->prev) zone->prev->next = zone->next;
    else head = zone->next;
    if (zone->next) zone->next->prev = zone->prev;
    else tail = zone->prev;
    // Clearing active keeps Mouse, Key and MoveFocus from using the freed zone.
    if (active == zone) active = nullptr;
    delete zone;
}

void EventZoneManager::DeleteAll() {
    EventZone* zone = head;
    // The list is emptied before any deletion, and each next is read before its zone is freed.
    head = tail = active = nullptr;
    while (zone) {
        EventZone* next = zone->next;
        delete zone;
        zone = next;
    }
}

bool EventZoneManager::Mouse(Point point, uint32_t buttonsAndEvents, Point origin) {
    uint16_t events = EventsOf(buttonsAndEvents);
    EventZone* target = head;
    while (target && !(target->rect.Contains(point) && (target->eventMask & events) &&
                       !(target->flags & ZoneIgnoresMouse))) {
        target = target->next;
    }
    if (!target) return false;
    drawingOrigin = origin;
    if (target != active) {
        EventZone* previous = active;
        // active changes before Leave, so the check below can see whether Leave removed the
        // target, since Remove clears active.
        active = target;
        if (previous) previous->Leave(origin);
        // Leave may have removed the target.
        if (active != target) return false;
    }
    Point corner = target->rect.TopLeft();
    return target->Mouse(true, point - corner, buttonsAndEvents, origin + corner);
}

bool EventZoneManager::Wheel(Point point, int notches, uint8_t modifiers, Point origin) {
    for (EventZone* zone = head; zone; zone = zone->next) {
        if (!zone->rect.Contains(point) || (zone->flags & ZoneIgnoresMouse)) continue;
        drawingOrigin = origin;
        Point corner = zone->rect.TopLeft();
        if (zone->Wheel(point - corner, notches, modifiers, origin + corner)) return true;
    }
    return false;
}

void EventZoneManager::Redraw(Point origin, Rect clipRect) {
    for (EventZone* zone = tail; zone;) {
        EventZone* previous = zone->prev;
        // Walking from tail to head paints the head zones last, over the others.
        if (!(zone->flags & ZoneNotDrawn) && zone->rect.Overlaps(clipRect)) {
            // Reset for every zone, because EventZone::Draw moves drawingOrigin to the previous
            // zone's corner.
            drawingOrigin = origin;
            zone->Draw(origin, zone->rect.Intersect(clipRect));
        }
        zone = previous;
    }
}

bool EventZoneManager::Key(uint32_t key, Point origin) {
    Point saved = drawingOrigin;
    drawingOrigin = origin;
    bool taken = false;
    if (active && active->Key(key, origin)) {
        taken = true;
    } else if ((key == kTabKey || key == kShiftTabKey) && active && active->Focused()) {
        taken = MoveFocus(key == kTabKey, origin);
    } else {
        // Reached when no zone is active or the active zone declined the key and this is not a Tab
        // from a focused zone. next is taken before each handler runs.
        for (EventZone* zone = head; zone;) {
            EventZone* next = zone->next;
            if (zone->Key(key, origin)) {
                taken = true;
                break;
            }
            zone = next;
        }
    }
    drawingOrigin = saved;
    return taken;
}

bool EventZoneManager::MoveFocus(bool forward, Point origin) {
    // Zones join at the head, so the order they were added in (the order
    // of the window's layout) runs from the tail towards the head.
    EventZone* from = active;
    // Needs a non-null active, which Key ensures. With zones added in order A, B, C, forward from
    // A goes to B, and after C it wraps back to the tail, A. If no other zone is focusable, the
    // loop returns to from and the key still counts as taken.
    EventZone* target = from;
    do {
        target = forward ? target->prev : target->next;
        if (!target) target = forward ? tail : head;
    } while (target != from && !target->Focusable());
    if (target == from) return true;
    from->Leave(origin);
    // Leaving may have removed zones (a field that rebuilds its window).
    if (!Holds(target)) return true;
    active = target;
    drawingOrigin = origin;
    target->Focus(origin);
    return true;
}

}  // namespace gui
