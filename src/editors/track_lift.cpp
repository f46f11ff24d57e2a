/*
 * Binds a horizontal lift to the pattern editor's firstTrack, so scrolling writes that field
 * directly. Changed then pulls the cursor into view when the setting asks for it, and refreshes
 * the editor.
 */
#include "editors/track_lift.h"

#include "editors/pattern_editor.h"
#include "editors/pattern_editor_settings.h"

TrackLift::TrackLift(gui::Rect rect, PatternEditor* editor, int maximum, int page)
    : gui::HorizontalLift(rect, &editor->firstTrack, 0, maximum, page), editor(editor) {}

void TrackLift::Changed() {
    // Unless the cursor stays put, it is pulled into the shown tracks.
    if (patternEditorSettings.cursorFollowsScroll) {
        if (editor->cursorTrack < editor->firstTrack) editor->cursorTrack = editor->firstTrack;
        // This is the rightmost shown track. With firstTrack 4 and visibleTracks 8 it is 11, so a
        // cursor on track 15 moves to 11.
        int last = editor->firstTrack + editor->visibleTracks - 1;
        if (editor->cursorTrack > last) editor->cursorTrack = last;
    }
    editor->Refresh();
}
