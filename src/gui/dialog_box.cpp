#include "gui/dialog_box.h"

#include <algorithm>
#include <vector>

#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/modal_loop.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"

namespace gui {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

constexpr int kAnswerPitch = 96;
constexpr int kLineHeight = 16;
// The client's margins around the text, and the rows under it (the
// buttons and the space around them).
constexpr int kTextMargin = 16;
constexpr int kRowsBelowText = 51;

int LineWidth(const std::string& line) { return TextWidth(Font8x16, TextProportional, line.c_str()); }

// A line wider than `room` in lines that fit: broken after the last blank
// or '/' that fits (a path breaks between its directories), else after
// the last character that fits.
void WrapLine(std::string line, int room, std::vector<std::string>& out) {
    while (LineWidth(line) > room) {
        size_t fits = 1;
        while (fits < line.size() && LineWidth(line.substr(0, fits + 1)) <= room) ++fits;
        size_t cut = fits;
        for (size_t i = fits; i > 1; --i) {
            if (line[i - 1] == ' ' || line[i - 1] == '/') {
                cut = i;
                break;
            }
        }
        out.push_back(line.substr(0, cut));
        line.erase(0, cut);
        if (!line.empty() && line[0] == ' ') line.erase(0, 1);
    }
    out.push_back(line);
}

}  // namespace

std::vector<std::string> MessageBoxLines(const std::string& text) {
    // The whole box stays on the screen: its text is at most as wide and
    // as many lines long as the screen leaves room for.
    const int screenWidth = ScreenMaxX + 1, screenHeight = ScreenMaxY + 1;
    const int room = std::max(kLineHeight, screenWidth - 2 * kClientLeft - 2 * kTextMargin);
    const int mostLines =
        std::max(1, (screenHeight - kClientTop - kBorder - kTextMargin - kRowsBelowText) / kLineHeight);
    std::vector<std::string> lines;
    for (const std::string& line : Split(text, '\n')) WrapLine(line, room, lines);
    if (static_cast<int>(lines.size()) > mostLines) {
        // The font has no ellipsis character: three dots say the rest is cut.
        lines.resize(static_cast<size_t>(mostLines));
        lines.back() = "...";
    }
    return lines;
}

namespace {
constexpr uint32_t kLeftKey = ExtendedKey(75);
constexpr uint32_t kRightKey = ExtendedKey(77);

// An answer button that shows the keyboard focus with a frame inside its
// face.
class AnswerButton : public TextAnswerButton {
public:
    using TextAnswerButton::TextAnswerButton;
    void PaintContents(Point origin, bool pressed) override {
        TextAnswerButton::PaintContents(origin, pressed);
        if (!focusShown) return;
        DrawContext dc = ContextAt(origin, face, 0);
        DrawRect(dc, {3, 3, static_cast<int16_t>(RectWidth(rect) - 5), static_cast<int16_t>(RectHeight(rect) - 5)});
    }
    bool focusShown = false;
};

// The message box's window: its answer buttons in order and the keys that
// choose among them.
class MessageBoxWindow : public DialogBox {
public:
    using DialogBox::DialogBox;
    bool Key(uint32_t key) override {
        if (answers.empty()) return DialogBox::Key(key);
        if (key == KeyEnter) {
            answers.front()->Action();
            return true;
        }
        if (key == ' ') {
            answers[focused]->Action();
            return true;
        }
        bool forward = key == kRightKey || key == kTabKey;
        bool backward = key == kLeftKey || key == kShiftTabKey;
        if (!forward && !backward) return DialogBox::Key(key);
        int count = static_cast<int>(answers.size());
        MoveFocusTo((focused + (forward ? 1 : count - 1)) % count);
        return true;
    }
    void MoveFocusTo(int index) {
        AnswerButton* previous = answers[focused];
        previous->focusShown = false;
        focused = index;
        answers[focused]->focusShown = true;
        Point saved = drawingOrigin;
        drawingOrigin = ClientOrigin();
        previous->Redraw();
        answers[focused]->Redraw();
        drawingOrigin = saved;
    }
    std::vector<AnswerButton*> answers;  // owned by the window's zones
    int focused = 0;
};

}  // namespace

DialogBox::DialogBox(std::string title, uint8_t style) : RealWindow({}, std::move(title), style | StyleCloseButton) {}

Rect DialogRect(int width, int height, Point pointer, int maxX, int maxY) {
    int outerWidth = width + 2 * kClientLeft, outerHeight = height + kClientTop + kBorder;
    int x = pointer.x - outerWidth / 2, y = pointer.y - outerHeight / 2;
    if (x + outerWidth - 1 > maxX) x = maxX - outerWidth + 1;
    if (y + outerHeight - 1 > maxY) y = maxY - outerHeight + 1;
    x = std::max(x, 0);
    y = std::max(y, 0);
    auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    return {clamp16(x), clamp16(y), clamp16(x + outerWidth - 1), clamp16(y + outerHeight - 1)};
}

void DialogBox::Open(int width, int height) {
    rect = DialogRect(width, height, CurrentPointerPosition(), ScreenMaxX, ScreenMaxY);
    origin = rect.TopLeft();
    if (!windowManager) return;
    windowManager->Open(this);
    if (firstFocus && Holds(firstFocus) && firstFocus->Focusable()) {
        active = firstFocus;
        drawingOrigin = ClientOrigin();
        firstFocus->Focus(ClientOrigin());
    }
}

bool DialogBox::Turn() {
    WindowManager* m = windowManager;
    if (!m) return false;
    m->RefreshDirty();
    if (m->top != this) return false;
    while (m->top == this && MouseEventAvailable()) {
        MouseEvent event;
        GetMouseEvent(event);
        if (!rect.Contains(event.Position())) continue;  // modal: elsewhere is ignored
        Point local = event.Position() - origin;
        if (event.events & EventWheel) {
            drawingOrigin = origin;
            Wheel(local, event.WheelNotches(), KeyboardModifiers(), origin);
            continue;
        }
        if (event.events & EventMoved) Hover(local, event.ButtonsAndEvents());
        drawingOrigin = origin;
        Mouse(local, event.ButtonsAndEvents(), origin);
    }
    while (m->top == this && KeyAvailable()) {
        uint32_t key = GetKey();
        drawingOrigin = origin;
        if (!Key(key) && key == KeyEscape && m->top == this) m->CloseTop();
    }
    if (m->top != this) return false;
    if (!ModalIdle()) {
        m->CloseTop();
        return false;
    }
    return true;
}

int DialogBox::Run(int width, int height) {
    WindowManager* m = windowManager;
    if (!m) {
        delete this;
        return 0;
    }
    // Keeps this dialog alive until Run is done with it, even when it is
    // closed from inside the loop.
    WindowManager::DispatchScope scope(m);
    KeyboardOwner keyboard;
    Point savedOrigin = drawingOrigin;
    int answer = 0;
    result = &answer;
    Open(width, height);
    while (Turn()) {
    }
    // The dialog may still be open, left because another window came over
    // it; its answer buttons must not write here any more.
    result = nullptr;
    drawingOrigin = savedOrigin;
    return answer;
}

void TextAnswerButton::Action() {
    if (dialog && dialog->result) *dialog->result = answer;
    if (windowManager) windowManager->CloseTop();
}

MessageBoxLayout LayoutMessageBox(const std::string& text, const std::string& answers) {
    std::vector<std::string> lines = MessageBoxLines(text);
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, TextWidth(Font8x16, TextProportional, line.c_str()));
    int answerCount = static_cast<int>(Split(answers, ',').size());
    int width = std::max(widest, kAnswerPitch * answerCount - 16);
    int nextRow = 16 + kLineHeight * static_cast<int>(lines.size());
    MessageBoxLayout layout;
    layout.clientWidth = width + 32;
    layout.clientHeight = nextRow + 51;
    layout.buttonsX = (width - kAnswerPitch * answerCount + 16) / 2 + 16;
    layout.buttonsY = nextRow + 16;
    layout.answerCount = answerCount;
    return layout;
}

int MessageBox(const std::string& title, const std::string& text, const std::string& answers) {
    if (!windowManager) return 0;
    MessageBoxLayout layout = LayoutMessageBox(text, answers);
    MessageBoxWindow* box = new MessageBoxWindow(title);
    std::vector<std::string> lines = MessageBoxLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        box->Add(new Text(16, 16 + kLineHeight * static_cast<int>(i), lines[i]));
    }
    std::vector<std::string> labels = Split(answers, ',');
    for (size_t i = 0; i < labels.size(); ++i) {
        int x = layout.buttonsX + kAnswerPitch * static_cast<int>(i);
        Rect r{static_cast<int16_t>(x), static_cast<int16_t>(layout.buttonsY), static_cast<int16_t>(x + 79),
               static_cast<int16_t>(layout.buttonsY + 18)};
        AnswerButton* button = new AnswerButton(r, labels[i], static_cast<int>(i) + 1, box);
        box->answers.push_back(button);
        box->Add(button);
    }
    return box->Run(layout.clientWidth, layout.clientHeight);
}

}  // namespace gui
