// Modal dialog boxes and the message box. A dialog runs its own event loop
// while it is the top window: windows keep updating, mouse events outside
// it are dropped, and an Escape nobody takes closes it with answer 0.
#pragma once

#include <string>
#include <vector>

#include "gui/button.h"
#include "gui/real_window.h"
#include "gui/window_manager.h"

namespace gui {

class DialogBox : public RealWindow {
public:
    explicit DialogBox(std::string title, uint8_t style = StyleCloseButton);

    // Client size width x height; opens the dialog centred on the pointer
    // and kept on the screen, runs it, and returns the answer (0 when it
    // was closed without one).
    int Run(int width, int height);
    // Opens the dialog (client size) on the application's manager.
    void Open(int width, int height);
    // One turn of the event loop; false once the dialog is no longer the
    // top window.
    bool Turn();

    // Where the answer goes; null once Run has returned.
    int* result = nullptr;
    // A field of the dialog that has the keyboard as soon as it opens.
    EventZone* firstFocus = nullptr;
};

// The window rectangle of a dialog of client size w x h, centred on
// `pointer` and pushed back onto a screen of maxX x maxY (left and top win
// when it is larger than the screen).
Rect DialogRect(int width, int height, Point pointer, int maxX, int maxY);

// Stores its answer in the dialog's result and closes the top window.
class TextAnswerButton : public TextButton {
public:
    TextAnswerButton(Rect rect, std::string label, int answer, DialogBox* dialog)
        : TextButton(rect, std::move(label)), answer(answer), dialog(dialog) {}
    void Action() override;
    int answer;
    DialogBox* dialog;  // not owned; the window that holds the button
};

class OKButton : public TextAnswerButton {
public:
    OKButton(Rect rect, DialogBox* dialog, int answer = 1, std::string label = "OK")
        : TextAnswerButton(rect, std::move(label), answer, dialog) {}
};

class CancelButton : public TextAnswerButton {
public:
    CancelButton(Rect rect, DialogBox* dialog, int answer = 0, std::string label = "Cancel")
        : TextAnswerButton(rect, std::move(label), answer, dialog) {}
};

// Lines split at line feeds; answers split at commas ("Yes,No,Cancel").
// Returns the 1-based answer, 0 when closed with Escape or the close button.
// Enter takes the first answer (the default); Left, Right, Tab and
// Shift+Tab move the keyboard focus, which a frame inside the button
// shows once it has moved, and Space takes the focused answer (the first
// until then).
int MessageBox(const std::string& title, const std::string& text, const std::string& answers);

// The lines MessageBox shows: the text's lines, those wider than the screen
// wrapped (paths between their directories), and no more lines than the
// screen holds (the last then "...").
std::vector<std::string> MessageBoxLines(const std::string& text);

// The client size MessageBox runs with, for a text and its answers.
struct MessageBoxLayout {
    int clientWidth;
    int clientHeight;
    int buttonsX;  // x of the first button
    int buttonsY;
    int answerCount;
};
MessageBoxLayout LayoutMessageBox(const std::string& text, const std::string& answers);

}  // namespace gui
