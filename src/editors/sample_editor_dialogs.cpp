/*
 * Builds the sample editor's value dialogs from one layout routine. Each public function passes a
 * title, a size and counter rows bound to fields of sampleDialogValues. RunValueDialog stacks the
 * rows from the top, puts an optional tick box under them and OK and Cancel along the bottom, then
 * runs the box.
 */
#include "editors/sample_editor_dialogs.h"

#include <cstring>
#include <initializer_list>

#include "editors/sample_clipboard.h"
#include "gui/dialog_box.h"
#include "gui/frame.h"
#include "gui/numeric_field.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"

namespace {

using gui::Rect;

// One counter row: the value it edits through the pointer, its allowed range, its printf format
// and an optional unit shown after the field.
struct CounterRow {
    const char* label;
    int* value;
    int minimum;
    int maximum;
    const char* format;  // "%3d" or "%8d"
    const char* suffix = nullptr;
};

constexpr int kRowPitch = 24;
constexpr int kMargin = 8;

// Rows of labelled counters, an optional tick box under them, and "OK"
// and "Cancel" along the bottom.
bool RunValueDialog(const char* title, int width, int height, std::initializer_list<CounterRow> rows,
                    const char* tickLabel = nullptr, uint8_t* tick = nullptr) {
    auto* dialog = new gui::DialogBox(title);
    int y = kMargin;
    for (const CounterRow& row : rows) {
        // The field width comes from the format's second character, so a format must have a
        // one-digit width: "%3d" gives 3 digits and a field 27 pixels wide.
        int digits = row.format[1] - '0';
        // Fields are right-aligned, with 16 pixels kept for a suffix. For Change volume, width 152
        // with "%" gives right 127, left 100, and the "%" drawn at x 132.
        int right = width - kMargin - 1 - (row.suffix ? 16 : 0);
        int left = right - (digits * 8 + 3);
        dialog->Add(new gui::Text(kMargin, y, row.label));
        gui::AddFramedNumericField(*dialog, new gui::QuietTextFieldCounter(Rect(left, y, right, y + 15), row.value,
                                                                           row.minimum, row.maximum, row.format,
                                                                           gui::TextFieldReplaceOnType));
        if (row.suffix) dialog->Add(new gui::Text(right + 5, y, row.suffix));
        y += kRowPitch;
    }
    // The tick box takes the row after the last counter. In Echo the rows sit at y 8 and 32 and
    // the tick box at 56.
    if (tick) dialog->Add(new gui::TextTickBox(kMargin, y, tickLabel, tick));
    // The buttons sit 24 pixels above the bottom, so the height must leave room for them. Echo's
    // 108 puts them at 84, below the tick box.
    int buttonsY = height - 24;
    dialog->Add(new gui::OKButton(Rect(kMargin, buttonsY, kMargin + 63, buttonsY + 18), dialog));
    dialog->Add(new gui::CancelButton(Rect(width - kMargin - 64, buttonsY, width - kMargin - 1, buttonsY + 18), dialog));
    // Only a Run result of 1 counts as accepted; any other result reads as Cancel.
    return dialog->Run(width, height) == 1;
}

}  // namespace

bool RunInsertSilenceDialog() {
    return RunValueDialog("Insert silence", 216, 60,
                          {{"Time (samples)", &sampleDialogValues.silence, 1, 99999999, "%8d"}});
}

bool RunMixDialog() {
    return RunValueDialog("Mix sample with clipboard", 216, 64,
                          {{"Clipboard volume", &sampleDialogValues.mixVolume, 1, 999, "%3d"}});
}

bool RunChangeVolumeDialog() {
    return RunValueDialog("Change volume", 152, 64, {{"Volume", &sampleDialogValues.volume, 1, 999, "%3d", "%"}});
}

bool RunFadeDialog() {
    return RunValueDialog("Fade volume", 184, 80,
                          {{"Start volume", &sampleDialogValues.fadeStart, 0, 999, "%3d"},
                           {"End volume", &sampleDialogValues.fadeEnd, 0, 999, "%3d"}});
}

bool RunEchoDialog() {
    return RunValueDialog("Echo", 224, 108,
                          {{"Delay (samples)", &sampleDialogValues.echoDelay, 1, 99999999, "%8d"},
                           {"Volume", &sampleDialogValues.echoVolume, 0, 999, "%3d"}},
                          "Reverb", &sampleDialogValues.reverb);
}
