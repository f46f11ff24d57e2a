#include "editors/pattern_area.h"

#include "editors/pattern_editor.h"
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
    // A click puts the cursor on the event and the field; dragging to
    // another event marks the block between the two. The view stays put,
    // so the rows keep their places under the pointer.
    gui::Point client = local + rect.TopLeft();
    int track = 0, row = 0;
    editor->EventUnder(client, track, row);
    bool marking = false;
    for (;;) {
        gui::RefreshWindows();
        if (!gui::ModalIdle()) break;
        gui::MouseSnapshot snapshot = gui::ReadMouseSnapshot();
        if (!(snapshot.buttons & gui::ButtonLeft)) break;
        gui::Point at = gui::Point{snapshot.x, snapshot.y} - clientOrigin;
        int overTrack = 0, overRow = 0;
        editor->EventUnder(at, overTrack, overRow);
        if (!marking && (overTrack != track || overRow != row)) {
            marking = true;
            editor->blockPattern = -1;
            editor->MarkByMouse(client);
        }
        if (marking) editor->MarkByMouse(at);
    }
    if (!marking) editor->ClickAt(client);
    return true;
}
