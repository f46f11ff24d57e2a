#include "editors/pattern_area.h"

#include "editors/editor.h"
#include "editors/editor_menu.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"

bool PatternArea::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    uint16_t events = gui::EventsOf(buttonsAndEvents);
    if (!inside) return false;
    // origin is the zone's corner on the screen; the editor works in client coordinates.
    gui::Point clientOrigin = origin - rect.TopLeft();
    if (events & gui::EventRightPressed) {
        if (editor->blockMenu) editor->blockMenu->PopupAt(origin + local);
        return true;
    }
    if (!(events & gui::EventLeftPressed)) return true;
    gui::Point client = local + rect.TopLeft();
    int track = 0, row = 0;
    editor->EventUnder(client, track, row);
    editor->blockPattern = -1;
    editor->MarkByMouse(client);
    for (;;) {
        gui::RefreshWindows();
        if (!gui::ModalIdle()) break;
        gui::MouseSnapshot snapshot = gui::ReadMouseSnapshot();
        if (!(snapshot.buttons & gui::ButtonLeft)) break;
        editor->MarkByMouse(gui::Point{snapshot.x, snapshot.y} - clientOrigin);
    }
    return true;
}
