/*
 * A switch button whose state mirrors the pattern editor's per-track lock setting: left clicks
 * toggle the setting through CanSwitch, and right presses go to the editor's SoloLock.
 */
#include "editors/lock_button.h"

#include "editors/pattern_editor.h"
#include "editors/pattern_editor_settings.h"
#include "gui/mouse.h"

LockButton::LockButton(gui::Rect rect, PatternEditor* editor, int track)
    : gui::TextSwitchButton(rect, "Lock", TrackLocked(track)), editor(editor), track(track) {
    // Adds right presses to the events this button asks for, so Mouse receives them.
    eventMask |= gui::EventRightPressed;
}

bool LockButton::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    if (inside && (gui::EventsOf(buttonsAndEvents) & gui::EventRightPressed)) {
        editor->SoloLock(track);
        return true;
    }
    return gui::TextSwitchButton::Mouse(inside, local, buttonsAndEvents, origin);
}

bool LockButton::CanSwitch(bool newState) {
    // Out-of-range tracks still switch visually but store nothing.
    if (track >= 0 && track < kMaxTracks) patternEditorSettings.trackLocks[track] = newState ? 1 : 0;
    return true;
}
