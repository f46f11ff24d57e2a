/*
 * Editing hinges on cursorIndex: -1 means not editing, and otherwise the cursor stands before that
 * character, at pixel column cursorOffset counted from firstShown_. A press or Focus starts an
 * edit through StartEditing, which calls BeginEdit and keeps the old text for Escape. Each key
 * change runs KeepCursorShown, OffsetOfIndex and Redraw. Only Leave sets cursorIndex back to -1;
 * it calls EndEdit and may call Validate. The counter and quiet classes only fill in those hooks.
 */
#include "gui/text_field.h"

#include <algorithm>
#include <cstdio>

#include "gui/keyboard.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"

namespace gui {
namespace {

constexpr uint32_t kBackspace = 8;
constexpr uint32_t kLeft = ExtendedKey(75);
constexpr uint32_t kRight = ExtendedKey(77);
constexpr uint32_t kDelete = ExtendedKey(83);
constexpr uint32_t kHome = ExtendedKey(71);
constexpr uint32_t kEnd = ExtendedKey(79);

// How far the cursor moves past one character.
int Advance(const BitmapFont& font, uint32_t textFlags, uint8_t character) {
    // A fixed-width font advances by its cell width. Proportional text uses the glyph's inked
    // columns plus 2, and 6 for a space, character 255 or a glyph without columns.
    if (!(textFlags & TextProportional)) return font.width;
    if (character == ' ' || character == 255) return 6;
    int high, low;
    if (!GlyphColumns(font, character, high, low)) return 6;
    return high - low + 2;
}

}  // namespace

TextField::TextField(Rect rect, std::string text, int maximumLength, uint32_t options, const BitmapFont& font,
                     uint32_t textFlags)
    : EventZone(rect), font(&font), text(std::move(text)), textFlags(textFlags), maximumLength(maximumLength),
      options(options) {
    eventMask = EventLeftPressed;
    if (maximumLength >= 0 && static_cast<int>(this->text.size()) > maximumLength) this->text.resize(maximumLength);
}

Point TextField::ZoneOrigin() const { return drawingOrigin + rect.TopLeft(); }

int TextField::OffsetOfIndex(int index) const {
    int offset = 1;
    // Sums the advances from firstShown_, starting at column 1, and stops at the end of the text.
    // With an 8-pixel fixed font, firstShown_ 2 and index 5 give 1 + 3 * 8 = 25.
    for (int i = firstShown_; i < index && i < static_cast<int>(text.size()); ++i) {
        offset += Advance(*font, textFlags, static_cast<uint8_t>(text[i]));
    }
    return offset;
}

void TextField::KeepCursorShown() {
    if (!Editing()) {
        firstShown_ = 0;
        return;
    }
    // The view first moves back if the cursor lies left of it. Then it steps right one character
    // at a time until the cursor's column is at most the width minus 2.
    firstShown_ = std::min(firstShown_, cursorIndex);
    // The cursor's column stays inside the field.
    while (firstShown_ < cursorIndex && OffsetOfIndex(cursorIndex) > RectWidth(rect) - 2) ++firstShown_;
}

std::string TextField::FittingText(const std::string& shown) const {
    // Glyphs start two pixels in and end at the last column at most.
    const int room = RectWidth(rect) - 2;
    const auto fits = [&](const std::string& text) { return TextWidth(*font, textFlags, text.c_str()) <= room; };
    // Characters are dropped from the end until the rest fits, with dots when not editing. If not
    // even one character fits with the dots, the plain cut is used.
    if (fits(shown)) return shown;
    size_t count = shown.size();
    // While the text is edited the cursor's neighbourhood shows; otherwise
    // three dots say the rest is cut (the font has no ellipsis).
    if (!Editing()) {
        while (count > 0 && !fits(shown.substr(0, count) + "...")) --count;
        if (count > 0) return shown.substr(0, count) + "...";
    }
    while (count > 0 && !fits(shown.substr(0, count))) --count;
    return shown.substr(0, count);
}

void TextField::DrawCursor(Point origin, bool visible) {
    DrawContext dc = ContextAt(origin, 0, visible ? 7 : 0);
    DrawVLine(dc, cursorOffset, 1, RectHeight(rect) - 2);
}

void TextField::PaintAt(Point origin) {
    int width = RectWidth(rect), height = RectHeight(rect);
    DrawContext dc = ContextAt(origin, 0, 7);
    FillRect(dc, LocalRect(width, height));
    // Only what fits is drawn: a long name never runs past the field.
    std::string shown = FittingText(Editing() ? text.substr(std::min<size_t>(firstShown_, text.size())) : ShownText());
    // While the replace option is armed, a block as wide as the drawn text backs the text that the
    // next key will replace. The fill then goes back for the rest.
    if ((options & TextFieldReplaceOnType) && replacePending_ && !shown.empty()) {
        dc.fill = 28;
        FillRect(dc, {1, 0, static_cast<int16_t>(1 + TextWidth(*font, textFlags, shown.c_str())),
                      static_cast<int16_t>(height - 1)});
        dc.fill = 0;
    }
    dc.textFlags = textFlags;
    DrawText(dc, 2, 0, *font, shown.c_str());
    if (Editing()) DrawCursor(origin, true);
}

void TextField::Paint(Point origin, Rect localRect) { PaintAt(origin); }

void TextField::Redraw() { PaintAt(ZoneOrigin()); }

void TextField::SetText(std::string newText) {
    text = std::move(newText);
    if (maximumLength >= 0 && static_cast<int>(text.size()) > maximumLength) text.resize(maximumLength);
    // The cursor is pulled back when the text got shorter. The view and the pixel column are
    // recomputed only while editing.
    if (cursorIndex > static_cast<int>(text.size())) cursorIndex = static_cast<int>(text.size());
    if (Editing()) {
        KeepCursorShown();
        cursorOffset = OffsetOfIndex(cursorIndex);
    }
    Redraw();
}

void TextField::StartEditing() {
    BeginEdit();
    // The text is saved after BeginEdit, so a counter restores the text that BeginEdit built from
    // its value.
    textBeforeEdit_ = text;
}

void TextField::Focus(Point origin) {
    if (Editing()) return;
    StartEditing();
    // Keyboard focus puts the cursor at the end. Focus receives the holder's origin, so the zone's
    // corner is added for PaintAt.
    cursorIndex = static_cast<int>(text.size());
    cursorOffset = OffsetOfIndex(cursorIndex);
    if (options & TextFieldReplaceOnType) {
        fresh = true;
        replacePending_ = true;
    }
    PaintAt(origin + rect.TopLeft());
}

void TextField::FinishFromKey(bool keep) {
    // Leave needs the holder's origin, which drawingOrigin holds between events. For Escape the
    // old text comes back first, and cancelling_ makes a counter's EndEdit apply nothing.
    Point holderOrigin = drawingOrigin;
    if (!keep) {
        text = textBeforeEdit_;
        cancelling_ = true;
    }
    // Enter validates once, after the edit has ended; Escape never does.
    fresh = false;
    Leave(holderOrigin);
    cancelling_ = false;
    drawingOrigin = holderOrigin;
    if (keep) Validate();
}

bool TextField::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    if (!(EventsOf(buttonsAndEvents) & EventLeftPressed)) return true;
    // A press while editing only moves the cursor.
    if (!Editing()) {
        StartEditing();
        firstShown_ = 0;
    }
    // Walks the characters from firstShown_ until the column reaches the press's x, then steps
    // back one if it went past. With 8-pixel characters and x 12, the column goes 1, 9, 17, stops
    // at index 2 and steps back to index 1 at column 9.
    int index = firstShown_, offset = 1, length = static_cast<int>(text.size());
    while (index < length && offset < local.x) {
        offset += Advance(*font, textFlags, static_cast<uint8_t>(text[index]));
        ++index;
    }
    if (offset > local.x && index > 0) {
        --index;
        offset -= Advance(*font, textFlags, static_cast<uint8_t>(text[index]));
    }
    cursorIndex = index;
    cursorOffset = offset;
    if (options & TextFieldReplaceOnType) {
        fresh = true;
        replacePending_ = true;
    }
    PaintAt(origin);
    return true;
}

bool TextField::OnKey(uint32_t key) {
    if (!Editing()) return false;
    int length = static_cast<int>(text.size());
    if (key == KeyEnter || key == KeyEscape) {
        FinishFromKey(key == KeyEnter);
        return true;
    }
    // The flag is read before any change. Only a printable key acts on it, while every handled key
    // disarms it.
    bool replace = replacePending_;
    if (key == kHome) {
        cursorIndex = 0;
    } else if (key == kEnd) {
        cursorIndex = length;
    } else if (key == kBackspace) {
        if (cursorIndex > 0) text.erase(--cursorIndex, 1);
    } else if (key == kLeft) {
        if (cursorIndex > 0) --cursorIndex;
    } else if (key == kRight) {
        if (cursorIndex < length) ++cursorIndex;
    } else if (key == kDelete) {
        if (cursorIndex < length) text.erase(cursorIndex, 1);
    } else if (key >= 32 && key < 256) {
        if (replace) {
            text.clear();
            cursorIndex = 0;
        }
        if (static_cast<int>(text.size()) < maximumLength) {
            text.insert(text.begin() + cursorIndex, static_cast<char>(key));
            ++cursorIndex;
        }
    } else {
        return false;
    }
    // Only the first key after a press replaces the selected text.
    replacePending_ = false;
    KeepCursorShown();
    cursorOffset = OffsetOfIndex(cursorIndex);
    Redraw();
    return true;
}

void TextField::Leave(Point origin) {
    // cursorIndex is cleared before EndEdit, so Editing() is false inside it and a counter's
    // SetValue repaints. drawingOrigin points at the given holder origin while EndEdit and
    // Validate run, then is put back.
    if (!Editing()) return;
    Point zoneOrigin = origin + rect.TopLeft();
    cursorIndex = -1;
    firstShown_ = 0;
    cursorOffset = 0;
    replacePending_ = false;
    bool validate = (options & TextFieldReplaceOnType) && fresh;
    if (validate) fresh = false;
    Point saved = drawingOrigin;
    drawingOrigin = origin;
    EndEdit();
    if (validate) Validate();
    drawingOrigin = saved;
    PaintAt(zoneOrigin);
}

// Counters start with empty text and an 11-character limit, and the text is built from the value
// when editing begins. A null format becomes %d.
TextFieldCounter::TextFieldCounter(Rect rect, int* value, int minimum, int maximum, const char* format,
                                   uint32_t options, const BitmapFont& font)
    : TextField(rect, "", 11, options, font, TextOpaque),
      ValueLink(value, minimum, maximum),
      format(format ? format : "%d") {}

std::string TextFieldCounter::ShownText() const {
    char shown[64];
    std::snprintf(shown, sizeof shown, format.c_str(), GetValue());
    return shown;
}

void TextFieldCounter::Paint(Point origin, Rect localRect) { PaintAt(origin); }

void TextFieldCounter::SetValue(int v) {
    ValueLink::SetValue(v);
    if (!Editing()) Redraw();
}

bool TextFieldCounter::ParseText(int& out) const {
    int parsed = 0;
    // Exactly one field must be read with the display format, so any literal text in the format
    // has to be typed as well.
    if (std::sscanf(text.c_str(), format.c_str(), &parsed) != 1) return false;
    out = parsed;
    return true;
}

void TextFieldCounter::BeginEdit() {
    std::string shown = ShownText();
    // Leading spaces and zeros are dropped so editing starts at the digits: with %03d, 007 gives 7
    // and 000 gives an empty text.
    size_t start = shown.find_first_not_of(" 0");
    text = start == std::string::npos ? std::string() : shown.substr(start);
    if (static_cast<int>(text.size()) > maximumLength) text.resize(maximumLength);
}

void TextFieldCounter::EndEdit() {
    // After Escape nothing applies. Otherwise only a readable number within [minimum, maximum] is
    // stored, followed by Changed and Validated.
    if (cancelling_) return;
    int parsed;
    if (ParseText(parsed) && parsed >= minimum && parsed <= maximum) {
        SetValue(parsed);
        Changed();
        Validated();
    }
}

void MusicalKeyboardQuiet::Silence() {
    // Repeated calls keep the first remembered state, so Restore returns to the state from before
    // the first Silence.
    if (quiet_) return;
    remembered_ = MusicalKeyboard();
    SetMusicalKeyboard(false);
    quiet_ = true;
}

void MusicalKeyboardQuiet::Restore() {
    if (!quiet_) return;
    SetMusicalKeyboard(remembered_);
    quiet_ = false;
}

void QuietTextField::BeginEdit() {
    quiet_.Silence();
    TextField::BeginEdit();
}

void QuietTextField::EndEdit() {
    TextField::EndEdit();
    quiet_.Restore();
}

void QuietTextFieldCounter::BeginEdit() {
    quiet_.Silence();
    TextFieldCounter::BeginEdit();
}

void QuietTextFieldCounter::EndEdit() {
    TextFieldCounter::EndEdit();
    quiet_.Restore();
}

}  // namespace gui
