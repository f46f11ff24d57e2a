// Single-line text entry and the numeric fields built on it. A press
// places the cursor and starts editing; editing ends when mouse events go
// to another zone (Leave), with Enter (the value applies) or with Escape
// (the text from before the edit comes back). Tab and Shift+Tab hand the
// editing on to the next or previous field of the holder. With the
// "fresh" option the first character typed after a press replaces the
// whole text.
#pragma once

#include <cstdint>
#include <string>

#include "gui/draw.h"
#include "gui/event_zone.h"
#include "gui/font.h"
#include "gui/value_link.h"

namespace gui {

enum TextFieldOptions : uint32_t {
    TextFieldReplaceOnType = 1,  // typing right after a press replaces the text
};

class TextField : public EventZone {
public:
    TextField(Rect rect, std::string text, int maximumLength, uint32_t options = 0,
              const BitmapFont& font = Font8x16, uint32_t textFlags = TextProportional);

    bool Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) override;
    bool OnKey(uint32_t key) override;
    void Leave(Point origin) override;
    void Paint(Point origin, Rect localRect) override;
    bool Focusable() const override { return !(flags & (ZoneIgnoresMouse | ZoneNotDrawn)); }
    bool Focused() const override { return Editing(); }
    // Starts editing from the keyboard: the cursor at the end, and with the
    // replace option the first key replaces the text.
    void Focus(Point origin) override;

    // Enter, or the end of a fresh edit: the owner decides what the text
    // means.
    virtual void Validate() {}
    // The text to show while not editing (a counter shows its value).
    virtual std::string ShownText() const { return text; }

    bool Editing() const { return cursorIndex >= 0; }
    // Replaces the text (cut to the maximum length) and repaints at the
    // current drawing origin (the holder's origin).
    void SetText(std::string newText);
    // Repaints at the current drawing origin (the holder's origin).
    void Redraw();

    const BitmapFont* font;
    std::string text;
    uint32_t textFlags;
    int maximumLength;
    int cursorOffset = 0;  // pixels from the left edge
    int cursorIndex = -1;  // -1: not editing
    bool fresh = false;
    uint32_t options;

protected:
    // Called when a press starts editing, before the cursor is placed.
    virtual void BeginEdit() {}
    // Called when editing ends (Leave), after the cursor went away.
    virtual void EndEdit() {}
    void PaintAt(Point origin);
    void DrawCursor(Point origin, bool visible);
    // Pixels from the left edge to the cursor before character `index`,
    // counted from the first character shown.
    int OffsetOfIndex(int index) const;
    // Scrolls a text longer than the field so that the cursor shows.
    void KeepCursorShown();
    // The start of `shown` that fits the field.
    std::string FittingText(const std::string& shown) const;
    Point ZoneOrigin() const;
    // Set by a press with the replace option; the first key after it
    // replaces the text. Distinct from `fresh`, which only tells Leave to
    // validate.
    bool replacePending_ = false;
    // The first character shown while editing a text longer than the field.
    int firstShown_ = 0;
    // True while Escape ends the edit: the old text is back and nothing
    // applies.
    bool cancelling_ = false;

private:
    // Ends the edit from a key: Enter applies (keep), Escape restores.
    void FinishFromKey(bool keep);
    void StartEditing();
    std::string textBeforeEdit_;
};

// A number shown with a printf format and edited as text; a typed value
// outside [minimum, maximum] is dropped and the old value shows again.
class TextFieldCounter : public TextField, public ValueLink {
public:
    TextFieldCounter(Rect rect, int* value, int minimum, int maximum, const char* format = "%d",
                     uint32_t options = 0, const BitmapFont& font = Font8x16);

    void Paint(Point origin, Rect localRect) override;
    std::string ShownText() const override;
    // Stores the value and repaints.
    void SetValue(int v) override;
    // Up raises the value, down lowers it, as the step buttons do; not
    // while the number is being typed.
    bool Wheel(Point local, int notches, uint8_t modifiers, Point origin) override {
        if (!Editing()) StepValue(*this, -notches);
        return true;
    }
    // Parses the text with the format; true and the value when it reads.
    bool ParseText(int& out) const;

    std::string format;

protected:
    void BeginEdit() override;
    void EndEdit() override;
};

// Switches the musical keyboard off until Restore, or until it is destroyed,
// and then brings back the state it found.
class MusicalKeyboardQuiet {
public:
    MusicalKeyboardQuiet() = default;
    ~MusicalKeyboardQuiet() { Restore(); }
    MusicalKeyboardQuiet(const MusicalKeyboardQuiet&) = delete;
    MusicalKeyboardQuiet& operator=(const MusicalKeyboardQuiet&) = delete;
    void Silence();
    void Restore();

private:
    bool quiet_ = false;
    bool remembered_ = false;
};

// Fields that switch the musical keyboard off while they hold the focus,
// so that typing does not play notes; the previous state comes back when
// the focus goes or the field is destroyed while focused.
class QuietTextField : public TextField {
public:
    using TextField::TextField;

protected:
    void BeginEdit() override;
    void EndEdit() override;
    MusicalKeyboardQuiet quiet_;
};

class QuietTextFieldCounter : public TextFieldCounter {
public:
    using TextFieldCounter::TextFieldCounter;

protected:
    void BeginEdit() override;
    void EndEdit() override;
    MusicalKeyboardQuiet quiet_;
};

}  // namespace gui
