// Tabbed pages: a Container shows one page (a list of zones) at a time;
// each Thumb is a tab above it that makes its page current.
#pragma once

#include <string>
#include <vector>

#include "gui/event_zone.h"

namespace gui {

class Thumb;

class Container : public EventZone {
public:
    explicit Container(Rect rect);
    ~Container() override;

    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    bool Key(uint32_t key, Point origin) override;
    // The wheel turns what lies under the pointer on the current page.
    bool Wheel(Point local, int notches, uint8_t modifiers, Point origin) override;
    void Leave(Point origin) override;
    void Paint(Point origin, Rect localRect) override;

    // A new empty page, owned by the container. Zones in a page are
    // relative to the page origin (the container's top-left corner +
    // kPageInset).
    EventZoneManager* NewPage();
    // Makes the tab's page current and repaints; `holderOrigin` is the
    // origin of the window's client area.
    void ShowPage(Thumb* tab, Point holderOrigin);
    static constexpr int kPageInset = 2;

    Thumb* currentTab = nullptr;
    EventZoneManager* currentPage = nullptr;
    std::vector<EventZoneManager*> pages;
};

class Thumb : public EventZone {
public:
    // Takes a new page of the container; the first thumb's page becomes
    // current.
    Thumb(Rect rect, std::string label, Container* container);

    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    void Paint(Point origin, Rect localRect) override;
    bool Active() const { return container && container->currentTab == this; }

    std::string label;
    Container* container;  // not owned
    EventZoneManager* page;  // owned by the container
};

}  // namespace gui
