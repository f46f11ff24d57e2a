/*
 * Shows an instrument's base note and, on a left press, runs a modal loop that waits for a newly
 * held musical key. A chosen key is stored through the value pointer, and the instrument editor is
 * told to store the base note. Paint is called directly, so the waiting state appears at once.
 */
#include "editors/note_field.h"

#include "editors/instrument_editor.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"
#include "midi/note_routing.h"

std::string NoteName(int note) {
    static const char* const kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note == 255) return std::string(3, static_cast<char>(0xFA));
    if (note == 254) return std::string(3, static_cast<char>(0xFE));
    if (note < 0 || note > 119) return "???";
    // Example: note 49 gives kNames[1], "C#", followed by '0' + 4, which makes "C#4".
    return std::string(kNames[note % 12]) + static_cast<char>('0' + note / 12);
}

NoteField::NoteField(gui::Rect rect, InstrumentEditor* editor, int* value)
    : gui::EventZone(rect), editor(editor), value(value) {
    eventMask = gui::EventLeftPressed;
}

void NoteField::Paint(gui::Point origin, gui::Rect) {
    bool disabled = flags & gui::ZoneIgnoresMouse;
    gui::DrawContext dc = gui::ContextAt(origin, 0, waiting ? 4 : (disabled ? 10 : 7));
    gui::FillRect(dc, gui::LocalRect(gui::RectWidth(rect), gui::RectHeight(rect)));
    std::string text = waiting ? "???" : (disabled || !value ? "" : NoteName(*value));
    gui::DrawText(dc, 2, (gui::RectHeight(rect) - 8) / 2, gui::Font8x8, text.c_str());
}

bool NoteField::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    if (!(gui::EventsOf(buttonsAndEvents) & gui::EventLeftPressed) || !value) return true;
    gui::WindowManager::DispatchScope scope(gui::windowManager);
    waiting = true;
    Paint(origin, {});
    // First the click is let go, then a played note or a press ends the wait.
    bool released = false;
    // The set is retaken on each pass, so only a key newly pressed after the click was released
    // can be chosen.
    HeldKeySet before = heldKeys;
    int chosen = -1;
    for (;;) {
        gui::RefreshWindows();
        gui::MouseSnapshot snapshot = gui::ReadMouseSnapshot();
        if (!released) {
            released = snapshot.buttons == 0;
            before = heldKeys;
        } else if (snapshot.buttons != 0) {
            break;
        } else {
            // Picks the lowest-numbered key held now but not on the previous pass.
            for (int key = 0; key < kPlayableKeys && chosen < 0; ++key) {
                if (heldKeys.Contains(key) && !before.Contains(key)) chosen = key;
            }
            if (chosen >= 0) break;
            before = heldKeys;
        }
        // ModalIdle answering false also ends the wait with nothing chosen.
        if (!gui::ModalIdle()) break;
    }
    waiting = false;
    if (chosen >= 0) {
        *value = chosen;
        editor->Store(InstrumentField::BaseNote);
    }
    Paint(origin, {});
    return true;
}
