/*
 * Implements block marking in the pattern editor and the operations that act on a block, a track
 * or a whole pattern. A block is blockPattern plus an inclusive track and row rectangle;
 * blockPattern -1, or a number past the song's patterns, means there is no block. Marking in
 * another pattern starts a new block there. The scope operations get a clamped rectangle from
 * ScopeRect and bracket their song change between BeginEdit and EndEdit, which record it in the
 * history. Most then call Refresh. Copy, Cut and Paste pick one of three clipboards by scope.
 */
#include "editors/pattern_editor.h"

#include <algorithm>

#include "edit/song_door.h"
#include "editors/advanced_paste_dialog.h"
#include "editors/pattern_editor_shared.h"
#include "editors/pattern_grid.h"
#include "editors/remap_instrument_dialog.h"
#include "editors/swap_tracks_dialog.h"
#include "gui/dialog_box.h"
#include "platform/bios_ticks.h"
#include "player/sequencer.h"

using namespace pattern_editor_parts;

namespace {

using gui::Point;

// Two mark presses at most this many milliseconds apart select every track instead of one.
constexpr uint32_t kDoublePressMs = 332;

// Whole milliseconds of the monotonic clock in 32 bits; the unsigned subtraction in
// MarkTrackOrPattern still gives the elapsed time across a wrap.
uint32_t SteadyMilliseconds() { return static_cast<uint32_t>(platform::MonotonicNanoseconds() / 1000000); }

}  // namespace

// Because this is a pointer, the double-press timing can be driven by another millisecond source.
uint32_t (*PatternEditor::markClock)() = SteadyMilliseconds;

// Blocks ----------------------------------------------------------------------------

bool PatternEditor::HasBlock() const {
    const Song* song = ShownSong();
    // A block exists only if its pattern number indexes a pattern of the shown song.
    return song && blockPattern >= 0 && blockPattern < song->patternCount;
}

bool PatternEditor::InBlock(int pattern, int row, int track) const {
    return pattern == blockPattern && row >= blockFirstRow && row <= blockLastRow && track >= blockFirstTrack &&
           track <= blockLastTrack;
}

// Puts the start corner at the cursor. In a pattern with no block yet, the end corner is put there
// too, giving a one-event block. Otherwise the old end is kept and each axis is reordered if
// needed: end row 10 and a new start at row 14 give rows 10 to 14.
void PatternEditor::MarkBlockBegin() {
    if (blockPattern != GetPattern()) {
        blockPattern = GetPattern();
        blockLastTrack = static_cast<int16_t>(cursorTrack);
        blockLastRow = static_cast<int16_t>(GetRow());
    }
    blockFirstTrack = static_cast<int16_t>(cursorTrack);
    blockFirstRow = static_cast<int16_t>(GetRow());
    if (blockLastTrack < blockFirstTrack) std::swap(blockFirstTrack, blockLastTrack);
    if (blockLastRow < blockFirstRow) std::swap(blockFirstRow, blockLastRow);
}

// Mirror of MarkBlockBegin: the end corner moves to the cursor, and the start is seeded from the
// cursor in a new pattern.
void PatternEditor::MarkBlockEnd() {
    if (blockPattern != GetPattern()) {
        blockPattern = GetPattern();
        blockFirstTrack = static_cast<int16_t>(cursorTrack);
        blockFirstRow = static_cast<int16_t>(GetRow());
    }
    blockLastTrack = static_cast<int16_t>(cursorTrack);
    blockLastRow = static_cast<int16_t>(GetRow());
    if (blockLastTrack < blockFirstTrack) std::swap(blockFirstTrack, blockLastTrack);
    if (blockLastRow < blockFirstRow) std::swap(blockFirstRow, blockLastRow);
}

// A first press marks all rows of the cursor's track. A second press in the same pattern within
// kDoublePressMs marks all rows of every track: presses at 1000 and 1300 ms differ by 300, which
// is at most 332, so the second covers tracks 0 to TrackCount()-1.
void PatternEditor::MarkTrackOrPattern() {
    uint32_t now = markClock();
    bool second = blockPattern == GetPattern() && markTime != 0 && now - markTime <= kDoublePressMs;
    blockPattern = GetPattern();
    blockFirstRow = 0;
    blockLastRow = static_cast<int16_t>(PatternRows(*ShownSong(), GetPattern()) - 1);
    blockFirstTrack = static_cast<int16_t>(second ? 0 : cursorTrack);
    blockLastTrack = static_cast<int16_t>(second ? TrackCount() - 1 : cursorTrack);
    // 0 stands for "no press yet".
    markTime = now == 0 ? 1 : now;
}

void PatternEditor::DeselectAll() { blockPattern = -1; }

// Carries the block's pattern through the new numbering, so the mark stays on the same pattern
// contents.
void PatternEditor::PatternsRenumbered(const std::vector<int>& newNumber) {
    blockPattern = RenumberedPattern(newNumber, blockPattern);
}

// Grows the block as the cursor moves from (oldTrack, oldRow) to its present place. If the old
// place was not inside a block of this pattern, a one-event block is started there first.
void PatternEditor::GrowBlock(int oldTrack, int oldRow) {
    int newTrack = cursorTrack, newRow = GetRow();
    if (blockPattern != GetPattern() || !InBlock(GetPattern(), oldRow, oldTrack)) {
        blockPattern = GetPattern();
        blockFirstTrack = blockLastTrack = static_cast<int16_t>(oldTrack);
        blockFirstRow = blockLastRow = static_cast<int16_t>(oldRow);
    }
    // Per axis: a one-wide span grows toward the new value, and otherwise the edge that sat at the
    // old value follows the cursor. If that edge crosses the other, the swap puts them back in
    // order: rows 5 to 9, with the cursor going from 9 to 3, give last 3, then rows 3 to 5.
    auto grow = [](int16_t& first, int16_t& last, int oldValue, int newValue) {
        if (first == last) {
            if (newValue < oldValue) first = static_cast<int16_t>(newValue);
            else last = static_cast<int16_t>(newValue);
        } else if (first == oldValue) {
            first = static_cast<int16_t>(newValue);
        } else if (last == oldValue) {
            last = static_cast<int16_t>(newValue);
        }
        if (last < first) std::swap(first, last);
    };
    grow(blockFirstRow, blockLastRow, oldRow, newRow);
    grow(blockFirstTrack, blockLastTrack, oldTrack, newTrack);
}

// Maps a client point to a track and row without clamping, so the results can lie outside the
// pattern or the shown tracks. A point left of the first event column gives firstTrack - 1.
void PatternEditor::EventUnder(Point client, int& track, int& row) const {
    int x = client.x - (kTrackLeft + 2);
    track = (x < 0 ? -1 : x / trackWidth) + firstTrack;
    int y = client.y - kRowsTop;
    // Floor division for points above the rows: y = -1 with rowHeight 14 gives -((13 + 1) / 14) =
    // -1 rather than 0.
    int line = y >= 0 ? y / rowHeight : -((rowHeight - 1 - y) / rowHeight);
    row = TopRow() + line;
}

// A drag keeps an anchor, the first corner marked in this pattern, and spans the block from it to
// the clamped pointer. PatternArea sets blockPattern to -1 before the first call of a drag, so the
// press point becomes the anchor.
void PatternEditor::MarkByMouse(Point client) {
    if (!ShownSong()) return;
    int track = 0, row = 0;
    EventUnder(client, track, row);
    // Both corners stay inside the pattern and the shown tracks.
    int last = std::max(PatternRows(*ShownSong(), GetPattern()) - 1, 0);
    // The last selectable track is limited both by the visible columns and by the song's track
    // count.
    int lastShown = std::min(firstTrack + visibleTracks, TrackCount()) - 1;
    track = std::clamp(track, firstTrack, lastShown);
    row = std::clamp(row, 0, last);
    if (blockPattern != GetPattern()) {
        blockPattern = GetPattern();
        anchorTrack = track;
        anchorRow = row;
    }
    blockFirstTrack = static_cast<int16_t>(std::min(anchorTrack, track));
    blockLastTrack = static_cast<int16_t>(std::max(anchorTrack, track));
    blockFirstRow = static_cast<int16_t>(std::min(anchorRow, row));
    blockLastRow = static_cast<int16_t>(std::max(anchorRow, row));
    Refresh();
}

// Fills rect for a scope and reports whether it can be used. With no song, or Block scope without
// a block, the answer is false; otherwise it is whatever ClampBlockRect returns.
bool PatternEditor::ScopeRect(OperationScope scope, BlockRect& rect) const {
    if (!ShownSong()) return false;
    switch (scope) {
    case OperationScope::Block:
        if (!HasBlock()) return false;
        rect = {blockPattern, blockFirstTrack, blockFirstRow, blockLastTrack, blockLastRow};
        break;
    case OperationScope::Track: rect = TrackScope(*ShownSong(), GetPattern(), cursorTrack); break;
    case OperationScope::Pattern: rect = PatternScope(*ShownSong(), GetPattern()); break;
    }
    return ClampBlockRect(*ShownSong(), rect);
}

PatternClipboard& PatternEditor::ClipboardOf(OperationScope scope) {
    switch (scope) {
    case OperationScope::Block: return blockClipboard;
    case OperationScope::Track: return trackClipboard;
    // The Pattern scope falls through to here.
    default: return patternClipboard;
    }
}

void PatternEditor::Copy(OperationScope scope) {
    BlockRect rect;
    if (ScopeRect(scope, rect)) CopyBlock(*ShownSong(), rect, ClipboardOf(scope));
}

void PatternEditor::Clear(OperationScope scope) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    // BeginEdit opens a history record for the pattern and EndEdit commits it, so the whole clear
    // is taken back by one undo.
    BeginEdit(rect.pattern, "clear");
    ClearBlock(door::ReadSong(), rect);
    EndEdit();
    Refresh();
}

// Copies before clearing. If the scope has no usable rectangle, both steps do nothing.
void PatternEditor::Cut(OperationScope scope) {
    Copy(scope);
    Clear(scope);
}

void PatternEditor::Paste(OperationScope scope, const PasteOptions& options) {
    const PatternClipboard& clipboard = ClipboardOf(scope);
    if (!ShownSong() || clipboard.Empty()) return;
    int pattern = GetPattern();
    // Pattern scope pastes at track 0, row 0; Track scope at the cursor's track from row 0; Block
    // scope at the cursor's track and row.
    int track = scope == OperationScope::Pattern ? 0 : cursorTrack;
    int row = scope == OperationScope::Block ? GetRow() : 0;
    BeginEdit(pattern, "paste");
    PasteBlock(door::ReadSong(), clipboard, pattern, track, row, options);
    EndEdit();
    // After a block paste, the cursor goes to the row after the pasted ones, capped at the last
    // row: 8 rows pasted at row 60 of a 64-row pattern give min(68, 63) = 63.
    if (scope == OperationScope::Block) {
        int last = PatternRows(*ShownSong(), pattern) - 1;
        PlayFromRow(static_cast<uint16_t>(std::min(row + clipboard.height, last)));
    }
    Refresh();
}

void PatternEditor::AdvancedPaste(OperationScope scope) {
    if (ClipboardOf(scope).Empty()) return;
    PasteOptions options;
    if (!RunAdvancedPasteDialog(options)) return;
    Paste(scope, options);
}

void PatternEditor::Transpose(int delta) {
    BlockRect rect;
    if (!ScopeRect(OperationScope::Block, rect)) return;
    BeginEdit(rect.pattern, "transpose");
    TransposeBlock(door::ReadSong(), rect, delta);
    EndEdit();
    Refresh();
}

void PatternEditor::Interpolate(OperationScope scope, bool leftColumn) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    BeginEdit(rect.pattern, "interpolate");
    InterpolateBlock(door::ReadSong(), rect, leftColumn);
    EndEdit();
    Refresh();
}

void PatternEditor::Reverse(OperationScope scope) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    BeginEdit(rect.pattern, "reverse");
    ReverseBlock(door::ReadSong(), rect);
    EndEdit();
    Refresh();
}

void PatternEditor::RemapInstrumentDialog(OperationScope scope) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    // The dialog starts with the current instrument, clamped to 0-255, as both the old and the new
    // number.
    int oldNumber = std::clamp(currentInstrument, 0, 255), newNumber = oldNumber;
    if (!RunRemapInstrumentDialog(oldNumber, newNumber)) return;
    Remap(scope, oldNumber, newNumber);
}

void PatternEditor::Remap(OperationScope scope, int oldNumber, int newNumber) {
    BlockRect rect;
    if (!ScopeRect(scope, rect)) return;
    BeginEdit(rect.pattern, "instrument remap");
    RemapInstrument(door::ReadSong(), rect, oldNumber, newNumber);
    EndEdit();
    Refresh();
}

void PatternEditor::Expand() {
    if (!ShownSong()) return;
    int pattern = GetPattern();
    // A pattern with no rows is left alone; Contract checks the same.
    if (PatternRows(*ShownSong(), pattern) == 0) return;
    BeginEdit(pattern, "expand");
    ExpandResult result = ExpandPattern(door::ReadSong(), pattern);
    EndEdit();
    if (result == ExpandTooLong) gui::MessageBox("Error", "Pattern too long", "OK");
    if (result == ExpandNoMemory) gui::MessageBox("Error", "Not enough memory", "OK");
    if (result == ExpandDone) ReselectPosition();
    Refresh();
}

void PatternEditor::Contract(bool ask) {
    if (!ShownSong()) return;
    int pattern = GetPattern();
    if (PatternRows(*ShownSong(), pattern) == 0) return;
    // With ask set, the confirmation appears only when ContractLosesData reports a loss, and any
    // answer other than 1 cancels.
    if (ask && ContractLosesData(*ShownSong(), pattern) &&
        gui::MessageBox("Warning", "Some data will be lost\nContract ?", "Yes,No") != 1)
        return;
    BeginEdit(pattern, "contract");
    ContractPattern(door::ReadSong(), pattern);
    EndEdit();
    ReselectPosition();
    Refresh();
}

void PatternEditor::SwapTracksDialog() {
    // The dialog uses 1-based track numbers, both starting at the cursor's track; Swap gets them
    // back as 0-based.
    int first = cursorTrack + 1, second = cursorTrack + 1;
    uint8_t everyPattern = 0;
    if (!RunSwapTracksDialog(first, second, everyPattern, TrackCount())) return;
    Swap(first - 1, second - 1, everyPattern != 0);
}

void PatternEditor::Swap(int trackA, int trackB, bool allPatterns) {
    if (!ShownSong()) return;
    // Opens its own history record instead of calling BeginEdit, so that with allPatterns the
    // record spans every pattern. In that case SwapTracks receives -1 as the pattern.
    FollowSong();
    if (allPatterns) record_.BeginAll(door::ReadSong(), "swap tracks");
    else record_.Begin(door::ReadSong(), GetPattern(), "swap tracks");
    SwapTracks(door::ReadSong(), allPatterns ? -1 : GetPattern(), trackA, trackB);
    EndEdit();
    Refresh();
}
