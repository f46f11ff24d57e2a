/*
 * A resizable window that shows one sample of one instrument as a waveform and edits it. The view
 * (viewStart, viewLength) and the selection are frame ranges kept inside the current frame count,
 * and FrameAtPixel and PixelOfFrame map frames to display columns and back. Every change to the
 * data goes through Edit: the door copies the record, a lambda changes the copy, the loops are
 * refitted, the door swaps the copy in and the history keeps the old record, then FinishEdit
 * refits view and selection. Update, asked for by IsDirty, follows song generations and the
 * sample's editor flags; a preview plays the selection on channel 0.
 */
#include "editors/sample_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "edit/edit_history.h"
#include "edit/edit_steps.h"
#include "edit/property_undo.h"
#include "edit/song_door.h"
#include "editors/play_sample_button.h"
#include "editors/sample_buffer.h"
#include "editors/sample_button.h"
#include "editors/sample_clipboard.h"
#include "editors/sample_editor_dialogs.h"
#include "editors/sample_effects_menu.h"
#include "editors/sample_lift.h"
#include "editors/sustain_loop_button.h"
#include "editors/sound_file_buttons.h"
#include "editors/waveform_view.h"
#include "gui/config_record.h"
#include "gui/dialog_box.h"
#include "gui/draw.h"
#include "gui/graphics.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/lift_button.h"
#include "gui/menu_control.h"
#include "gui/widget_art.h"
#include "gui/window_manager.h"
#include "platform/interrupt_lock.h"
#include "player/sequencer.h"
#include "player/voice_snapshot.h"
#include "sound/sample_store.h"
#include "sound/sound_device.h"

// The place the configuration keeps (x1 = -1: never placed).
gui::Rect& sampleEditorSavedRect = config.sampleEditorRect;

namespace {

// Runs of loop marker moves (PropertyUndo fields).
constexpr int kLoopStartMarkerRun = 200;
// Two different ids keep a run of loop start moves apart from a run of loop end moves.
constexpr int kLoopEndMarkerRun = 201;

// The name an edit of this effect is recorded under; the fallback covers a value outside the
// listed cases.
const char* EffectName(SampleEffect effect) {
    switch (effect) {
        case SampleEffect::Volume: return "volume";
        case SampleEffect::Maximize: return "maximize";
        case SampleEffect::Fade: return "fade";
        case SampleEffect::Silence: return "silence";
        case SampleEffect::Reverse: return "reverse";
        case SampleEffect::Echo: return "echo";
        case SampleEffect::Invert: return "invert";
    }
    return "effect";
}


using gui::Rect;

// ASCII control codes for Ctrl+Z and Ctrl+Y, compared against the low 16 bits of a key in Key.
constexpr uint16_t kCtrlZ = 26, kCtrlY = 25;
// Layout: button rows at y 0 and kSecondRowTop, each kRowHeight tall; the waveform starts at
// kWaveformTop and the lift takes the bottom kLiftHeight pixels of the client area.
constexpr int kRowHeight = 20;
constexpr int kSecondRowTop = 22;
constexpr int kWaveformTop = 46;
constexpr int kLiftHeight = 16;
// Voice snapshots are taken for this many voices; a voice index at or past it is treated as not
// playing.
constexpr int kVoicesShown = kMaxTracks;
// InsertGapInto refuses any new length above this.
constexpr uint32_t kLargestLength = 0x7FFFFFFF;  // bytes: lengths stay positive in 32 bits

// Division rounding towards minus infinity, so that frames left of the
// view map to columns left of the display.
int64_t FloorDivide(int64_t a, int64_t b) {
    // Example: -7 / 2 gives q = -3 with a remainder and operands of unlike sign, so -4; 7 / 2
    // stays 3; -6 / 2 has no remainder and stays -3.
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void NotEnoughMemory() { gui::MessageBox("Error", "Not enough memory.", "OK"); }

// One entry of the button table: the x range, the row (0 or 1, top = row * kSecondRowTop) and the
// editor method the button runs.
struct ButtonInfo {
    const char* label;
    int x1;
    int x2;
    int row;
    SampleButton::Operation operation;
};

// Build turns each entry into a SampleButton; the play button, the effects menu, the sustain
// button and the file buttons are added separately.
constexpr ButtonInfo kButtons[] = {
    {"+", 28, 51, 0, &SampleEditor::ZoomIn},
    {"-", 54, 77, 0, &SampleEditor::ZoomOut},
    {"All", 82, 121, 0, &SampleEditor::ShowAll},
    {"Sel", 124, 163, 0, &SampleEditor::ShowSelection},
    {"1:1", 166, 205, 0, &SampleEditor::ShowOneToOne},
    {"Undo", 210, 257, 0, &SampleEditor::Undo},
    {"Ins", 0, 39, 1, &SampleEditor::InsertSilence},
    {"Del", 42, 81, 1, &SampleEditor::DeleteSelection},
    {"Trim", 84, 131, 1, &SampleEditor::TrimToSelection},
    {"Cut", 136, 175, 1, &SampleEditor::CutSelection},
    {"Copy", 178, 225, 1, &SampleEditor::CopySelection},
    {"Paste", 228, 283, 1, &SampleEditor::PasteClipboard},
    {"Mix", 286, 325, 1, &SampleEditor::MixClipboard},
};

}  // namespace

// The rectangle OpenSampleEditor passes to PlaceWindowRect together with the saved one.
gui::Rect SampleEditorDefaultRect() { return {20, 120, 619, 439}; }

// Build must run before InitView, which clamps viewStart and sets up the lift; recording the song
// generation first keeps the first Update from running InitView a second time.
SampleEditor::SampleEditor(Rect rect, int instrumentNumber, int sampleIndex)
    : gui::SavedRealWindow(rect, "", &sampleEditorSavedRect,
                           gui::StyleCloseButton | gui::StyleResizeHorizontal | gui::StyleResizeVertical |
                               gui::StyleMaximize),
      instrumentNumber(instrumentNumber),
      sampleIndex(sampleIndex) {
    layoutNumber = kSampleEditorLayout;
    minWidth = 440;  // the second row of buttons
    minHeight = 180;
    Build();
    shownGeneration_ = songGeneration;
    InitView();
    shownTitle_ = TitleText();
    title = shownTitle_;
}

SampleEditor::~SampleEditor() {
    // The preview's records go with the window: no voice may keep them.
    StopSample(&previewSample_);
    StopInstrument(&previewInstrument_);
    // Clearing the three flags lets a later OpenSampleEditor open a new window for this sample
    // instead of only asking for it to come to the front.
    if (const Sample* sample = CurrentSample())
        door::MarkSampleForEditor(*sample, 0, SampleShownInEditor | SampleEditorToFront | SampleEditorRedraw);
}

void SampleEditor::Build() {
    // The lift first, as its arrows step it.
    lift = new SampleLift(Rect(0, 0, 0, 0), this, &viewStart);
    Add(lift);
    Add(new gui::LiftLeftButton(Rect(0, 0, 15, 15), lift));
    Add(new gui::LiftRightButton(Rect(0, 0, 15, 15), lift));
    // The play button takes the left end of the first row, before the table's first button at x
    // 28.
    playButton = new PlaySampleButton(Rect(0, 0, 23, kRowHeight - 1), this);
    Add(playButton);
    for (const ButtonInfo& info : kButtons) {
        // Row 0 buttons start at y 0, row 1 buttons at y 22.
        int top = info.row * kSecondRowTop;
        Add(new SampleButton(Rect(info.x1, top, info.x2, top + kRowHeight - 1), info.label, this, info.operation));
    }
    Add(new SampleEffectsMenu(Rect(262, 0, 357, kRowHeight - 1), this));
    sustainButton = new SustainLoopButton(Rect(360, 0, 427, kRowHeight - 1), this);
    Add(sustainButton);
    // Files: this sample from and to a sample file.
    Add(new SoundFileButton(Rect(330, kSecondRowTop, 377, kSecondRowTop + kRowHeight - 1), "Load",
                            [this] { RequestLoadSample(instrumentNumber, sampleIndex); }));
    Add(new SoundFileButton(Rect(380, kSecondRowTop, 427, kSecondRowTop + kRowHeight - 1), "Save",
                            [this] { RequestSaveSample(instrumentNumber, sampleIndex); }));
    waveform = new WaveformView(Rect(0, 0, 0, 0), this);
    Add(waveform);
    // The lift, its arrows and the waveform were created with empty rects; Layout gives them their
    // places for the current client size.
    Layout(ClientWidth(), ClientHeight());
}

// Fits the waveform between the button rows and the lift, and places the lift between a 16-pixel
// arrow at each end. displayWidth and displayHeight are kept at least 1, so the frame and pixel
// maths never divides by zero.
void SampleEditor::Layout(int width, int height) {
    int liftTop = height - kLiftHeight;
    waveform->rect = Rect(0, kWaveformTop, width - 1, liftTop - 4);
    displayWidth = std::max(1, width);
    // displayHeight is the waveform's height less the two marker strips, top and bottom.
    displayHeight = std::max(1, gui::RectHeight(waveform->rect) - 2 * WaveformView::kMarkerStrip);
    // The lift's arrows were added right after it: lift, left, right.
    for (gui::EventZone* zone = head; zone; zone = zone->next) {
        // The loop matches by type: any left or right lift button in the window gets these rects,
        // and Build adds one of each.
        if (auto* left = dynamic_cast<gui::LiftLeftButton*>(zone)) left->rect = Rect(0, liftTop, 15, height - 1);
        if (auto* right = dynamic_cast<gui::LiftRightButton*>(zone)) right->rect = Rect(width - 16, liftTop, width - 1, height - 1);
    }
    lift->rect = Rect(16, liftTop, width - 17, height - 1);
}

void SampleEditor::Moved(Rect newRect) {
    // The client size is the outer size less kClientLeft on both sides, and less kClientTop and
    // kBorder vertically.
    int width = newRect.x2 - newRect.x1 + 1 - 2 * gui::kClientLeft;
    int height = newRect.y2 - newRect.y1 + 1 - gui::kClientTop - gui::kBorder;
    Layout(width, height);
    // The same frames stay in view; the columns change.
    displayDirty_ = true;
}

// The sample ---------------------------------------------------------------------------

const Instrument* SampleEditor::CurrentInstrument() const {
    const Song* song = door::SongForReading();
    // Instruments are numbered from 1, so instrument n is instruments[n - 1]; any missing link or
    // a number outside 1..instrumentCount gives null.
    if (!song || !song->instruments || instrumentNumber < 1 || instrumentNumber > song->instrumentCount) return nullptr;
    return &song->instruments[instrumentNumber - 1];
}

const Sample* SampleEditor::CurrentSample() const {
    const Instrument* owner = CurrentInstrument();
    if (!owner) return nullptr;
    const Instrument& instrument = *owner;
    // Sample indexes count from 0; an index outside 0..sampleCount-1 gives null.
    if (!instrument.samples || sampleIndex < 0 || sampleIndex >= instrument.sampleCount) return nullptr;
    return &instrument.samples[sampleIndex];
}

bool SampleEditor::SixteenBit() const {
    const Sample* sample = CurrentSample();
    return sample && (sample->flags & Sample16Bit);
}

uint32_t SampleEditor::FrameCount() const {
    const Sample* sample = CurrentSample();
    // No data counts as zero frames, whatever length says; otherwise the length in bytes is
    // divided by the frame size.
    if (!sample || !sample->data) return 0;
    return sample->length / FrameBytes(SixteenBit());
}

uint32_t SampleEditor::SelectedStart() const {
    // selectionStart and selectionLength may be out of date after an edit, so they are clamped
    // when read: start into 0..FrameCount, length into what remains after it. Example: 100 frames,
    // start 90, length 30 gives 90 and 10.
    return static_cast<uint32_t>(std::clamp<int64_t>(selectionStart, 0, FrameCount()));
}

uint32_t SampleEditor::SelectedLength() const {
    int64_t room = int64_t{FrameCount()} - SelectedStart();
    return static_cast<uint32_t>(std::clamp<int64_t>(selectionLength, 0, room));
}

std::string SampleEditor::TitleText() const {
    const Sample* sample = CurrentSample();
    char text[96];
    // snprintf cuts the text to fit 96 bytes; IsDirty and Update compare the result with
    // shownTitle_ to pick up a renamed sample.
    std::snprintf(text, sizeof text, "Sample editor - %i.%i %s", instrumentNumber, sampleIndex, sample ? sample->name : "");
    return text;
}

// View ---------------------------------------------------------------------------------------

void SampleEditor::InitView() {
    // Resets to the whole sample, selects all of it and flags it as shown, the flag
    // OpenSampleEditor tests. The view stays at least one frame long even for an empty sample.
    const Sample* sample = CurrentSample();
    viewStart = 0;
    viewLength = static_cast<int>(std::max<uint32_t>(1, FrameCount()));
    cachedData = sample ? sample->data : nullptr;
    SelectAll();
    if (sample) door::MarkSampleForEditor(*sample, SampleShownInEditor);
    UpdateLift();
    displayDirty_ = true;
}

void SampleEditor::UpdateLift() {
    // The lift scrolls viewStart over 0..frames - viewLength; a page is the whole view and a step
    // a twentieth of it, both at least 1. Example: 1000 frames and a 200-frame view give maximum
    // 800, page 200, step 10.
    int64_t frames = FrameCount();
    int maximum = static_cast<int>(std::max<int64_t>(0, frames - viewLength));
    viewStart = std::clamp(viewStart, 0, maximum);
    lift->minimum = 0;
    lift->maximum = maximum;
    lift->page = std::max(1, viewLength);
    lift->step = std::max(1, viewLength / 20);
    DrawNow([&] { lift->RepaintAll(); });
}

// Draws on the window where it is visible; nothing when it is not open.
void SampleEditor::DrawNow(const std::function<void()>& draw) {
    if (!gui::windowManager || !gui::windowManager->IsOpen(this)) return;
    // The caller's drawing origin is restored after the window draw.
    gui::Point saved = gui::drawingOrigin;
    gui::windowManager->BeginWindowDraw(this);
    draw();
    gui::windowManager->EndWindowDraw();
    gui::drawingOrigin = saved;
}

void SampleEditor::SetView(int64_t start, int64_t length) {
    // Length is clamped first, into 1..frames (1 for an empty sample), then start, so the view
    // ends inside the sample. Example: 1000 frames, SetView(950, 200) gives a view of frames
    // 800..999.
    int64_t frames = FrameCount();
    length = std::clamp<int64_t>(length, 1, std::max<int64_t>(1, frames));
    viewLength = static_cast<int>(length);
    viewStart = static_cast<int>(std::clamp<int64_t>(start, 0, std::max<int64_t>(0, frames - length)));
    UpdateLift();
    displayDirty_ = true;
}

void SampleEditor::SetViewLength(int64_t n) {
    // Zooms about the view's centre: start moves by half the change in length. Example: a
    // 100-frame view at 400 shrunk to 66 starts at 400 + 50 - 33 = 417. An unchanged length does
    // nothing.
    int64_t frames = FrameCount();
    n = std::max<int64_t>(std::min<int64_t>(n, frames), 1);
    if (n == viewLength) return;
    int64_t start = int64_t{viewStart} + viewLength / 2 - n / 2;
    SetView(start, n);
}

bool SampleEditor::OnWheel(gui::Point, int notches, uint8_t modifiers) {
    // Ctrl with the wheel zooms one step per notch, in for negative notches and out for positive
    // ones.
    if (modifiers & gui::ModifierCtrl) {
        for (int i = 0; i < std::abs(notches); ++i) notches < 0 ? ZoomIn() : ZoomOut();
        return true;
    }
    // Otherwise each notch scrolls an eighth of the view, at least one frame; SetView keeps the
    // result inside the sample.
    const int64_t stride = std::max<int64_t>(1, viewLength / 8);
    SetView(viewStart + notches * stride, viewLength);
    return true;
}

// Two thirds of the view, rounded down; SetViewLength keeps at least one frame, so from a
// one-frame view this does nothing.
void SampleEditor::ZoomIn() { SetViewLength(int64_t{viewLength} * 2 / 3); }

// From a view of one frame, 3/2 would stay one frame: at least one more.
void SampleEditor::ZoomOut() { SetViewLength(std::max<int64_t>(int64_t{viewLength} * 3 / 2, int64_t{viewLength} + 1)); }

void SampleEditor::ShowAll() {
    // Pressed again while everything is already in view, it selects the whole sample instead.
    if (viewStart == 0 && int64_t{viewLength} >= FrameCount()) {
        SelectAll();
        return;
    }
    SetView(0, FrameCount());
}

// An empty selection gives a one-frame view, as SetView keeps at least one frame.
void SampleEditor::ShowSelection() { SetView(SelectedStart(), SelectedLength()); }

// One frame per display column from the selection start, shortened to the sample when it is
// shorter than the display; SetView pulls the start back when the view would run past the end.
void SampleEditor::ShowOneToOne() { SetView(SelectedStart(), std::min<int64_t>(displayWidth, FrameCount())); }

// The lift works on viewStart through the pointer Build gave it, so a scroll needs only a redraw
// here.
void SampleEditor::ViewScrolled() { displayDirty_ = true; }

int64_t SampleEditor::FrameAtPixel(int x) const {
    // Column to frame: x * viewLength / displayWidth rounded down, plus viewStart; columns left of
    // the display give frames before the view. Example: width 500 and a 1000-frame view at 200: x
    // = 10 gives 220.
    int width = std::max(1, displayWidth);
    return FloorDivide(int64_t{x} * std::max(1, viewLength), width) + viewStart;
}

int SampleEditor::PixelOfFrame(int64_t frame) const {
    int width = std::max(1, displayWidth);
    int64_t length = std::max(1, viewLength);
    // Frame to column, rounded to nearest by adding half the view length before the floor
    // division. Example: width 500 and a 1000-frame view at 200: frame 221 gives (500 * 21 + 500)
    // / 1000 = 11.
    int64_t x = FloorDivide(width * (frame - viewStart) + length / 2, length);
    // Far-off frames are clamped to plus or minus 0x7FFF, so the column still fits a 16-bit
    // coordinate.
    return static_cast<int>(std::clamp<int64_t>(x, -0x7FFF, 0x7FFF));
}

void SampleEditor::SetSelection(int64_t start, int64_t length) {
    // Clamps as SelectedStart and SelectedLength do but stores the result; a selection that comes
    // out unchanged does not mark the display.
    int64_t frames = FrameCount();
    start = std::clamp<int64_t>(start, 0, frames);
    length = std::clamp<int64_t>(length, 0, frames - start);
    if (start == selectionStart && length == selectionLength) return;
    selectionStart = start;
    selectionLength = length;
    displayDirty_ = true;
}

void SampleEditor::SelectAll() {
    selectionStart = 0;
    selectionLength = FrameCount();
    displayDirty_ = true;
}

void SampleEditor::MoveLoopStart(int64_t frame) { MoveLoopPoint(frame, true); }
void SampleEditor::MoveLoopEnd(int64_t frame) { MoveLoopPoint(frame, false); }

void SampleEditor::MoveLoopPoint(int64_t frame, bool start) {
    const Sample* sample = CurrentSample();
    if (!sample || !sample->data) return;
    // Loop points are kept in bytes, so the frame is multiplied by the frame size; a negative
    // frame counts as 0.
    int64_t bytes = std::max<int64_t>(frame, 0) * FrameBytes(SixteenBit());
    uint32_t loopStart = sample->loopStart, loopEnd = sample->loopEnd;
    if (start) {
        // The start may not pass the current end, and the end lies between the start and the data
        // length, so loopStart <= loopEnd <= length holds after either move.
        loopStart = static_cast<uint32_t>(std::min<int64_t>(bytes, loopEnd));
    } else {
        loopEnd = static_cast<uint32_t>(std::min<int64_t>(bytes, sample->length));
        loopEnd = std::max(loopStart, loopEnd);
    }
    // A move that changes nothing makes no undo entry and no door call.
    if (loopStart == sample->loopStart && loopEnd == sample->loopEnd) return;
    // A drag of one marker is one undo entry of the window.
    PropertyUndo undo(*sample, start ? kLoopStartMarkerRun : kLoopEndMarkerRun, start ? "loop start" : "loop end",
                      Scope());
    // The tail moves with the loop end, under the lock, while notes play.
    door::ChangeSampleLoop(*sample, loopStart, loopEnd, sample->loopType);
    MarkAndRelayout();
    displayDirty_ = true;
}

void SampleEditor::MoveSustainStart(int64_t frame) {
    const Sample* sample = CurrentSample();
    if (!sample || !sample->data) return;
    const UndoScope scope = Scope();
    // The setter takes frames; only negative frames are clamped here, and the edit goes into this
    // window's undo scope.
    SetSustainLoopStartFrames(*sample, std::max<int64_t>(frame, 0), &scope);
    displayDirty_ = true;
}

void SampleEditor::MoveSustainEnd(int64_t frame) {
    const Sample* sample = CurrentSample();
    if (!sample || !sample->data) return;
    const UndoScope scope = Scope();
    SetSustainLoopEndFrames(*sample, std::max<int64_t>(frame, 0), &scope);
    displayDirty_ = true;
}

void SampleEditor::CycleSustainLoop() {
    const Sample* sample = CurrentSample();
    if (!sample || !sample->data) return;
    // Cycles off, forward, ping-pong, back to off.
    const int32_t next = sample->sustainLoopType == LoopOff ? LoopForward
                         : sample->sustainLoopType == LoopForward ? LoopPingPong
                                                                  : LoopOff;
    // Switching on a loop whose end is not past its start first gives it a range in bytes: the
    // selection, or the whole sample when nothing is selected. Example: 8-bit frames and a
    // selection of frames 100..149 give bytes 100..150.
    if (next != LoopOff && sample->sustainLoopEnd <= sample->sustainLoopStart) {
        const uint32_t frameBytes = FrameBytes(SixteenBit());
        const bool selected = SelectedLength() > 0;
        const uint32_t first = selected ? SelectedStart() : 0;
        const uint32_t last = selected ? SelectedStart() + SelectedLength() : FrameCount();
        // The frames and the type are one step of the history.
        PropertyUndo undo(*sample, kEveryChangeApart, "sustain loop", Scope());
        door::ChangeSustainLoop(*sample, first * frameBytes, last * frameBytes, next);
    } else {
        const UndoScope scope = Scope();
        SetSustainLoopType(*sample, next, &scope);
    }
    displayDirty_ = true;
}

// The edit protocol -----------------------------------------------------------------------------

// An edit works on a copy of the record with a buffer of its own; the door
// then puts it in place of the live one whole, and the live one becomes the
// undo step. Nothing the mixer reads changes before that exchange.
UndoScope SampleEditor::Scope() const { return {kSampleEditorLayout, SampleKey(instrumentNumber, sampleIndex)}; }

// Order matters: ask runs before any copy, so a cancelled dialog costs nothing; wholeView is taken
// before the change alters the frame count; a change that returns false frees the copy and leaves
// the song and the history untouched.
void SampleEditor::Edit(const char* what, const std::function<bool(Sample&)>& change, const std::function<bool()>& ask) {
    const Sample* sample = CurrentSample();
    if (!sample) return;
    if (ask && !ask()) return;
    bool wholeView = viewStart == 0 && int64_t{viewLength} >= FrameCount();
    Sample fresh;
    if (!door::CopySampleForEdit(*sample, fresh)) {
        NotEnoughMemory();
        return;
    }
    if (!change(fresh)) {
        FreeSample(fresh);
        return;
    }
    // Both loops stay inside what the edit left of the data.
    NormaliseLoop(fresh);
    PrepareLoopTail(&fresh);
    const Instrument* owner = CurrentInstrument();
    EditAction action(Scope(), what);
    // After the exchange fresh holds the record that was live, which the history keeps as the step
    // to undo.
    door::ExchangeSampleRecord(*owner, sampleIndex, fresh);
    editHistory.Push(SampleStep(instrumentNumber, sampleIndex, fresh));
    FinishEdit(wholeView);
}

void SampleEditor::FinishEdit(bool wholeViewBefore) {
    // Marks the sample as shown again and refits view and selection to its new length: a view that
    // showed everything keeps showing everything, any other view is clamped where it was.
    const Sample* sample = CurrentSample();
    if (!sample) return;
    door::MarkSampleForEditor(*sample, SampleShownInEditor);
    cachedData = sample->data;
    int64_t frames = FrameCount();
    if (wholeViewBefore) SetView(0, frames);
    else SetView(viewStart, viewLength);
    SetSelection(selectionStart, selectionLength);
    displayDirty_ = true;
}

bool SampleEditor::CanUndo() const { return editHistory.CanUndo(Scope()); }

void SampleEditor::Undo() { TakeBack(true); }
void SampleEditor::Redo() { TakeBack(false); }

void SampleEditor::TakeBack(bool undo) {
    // Nothing happens when the history holds no step for this window's scope; after an undo or
    // redo the whole sample is selected.
    if (!CurrentSample()) return;
    bool wholeView = viewStart == 0 && int64_t{viewLength} >= FrameCount();
    if (!(undo ? editHistory.Undo(Scope()) : editHistory.Redo(Scope()))) return;
    FinishEdit(wholeView);
    SelectAll();
}

int SampleEditor::InsertGapInto(Sample& sample, uint32_t at, uint32_t count) {
    // Grows the buffer by count frames, moves the frames from at onward up by count and zeros the
    // gap. Example: one-byte frames, 10 frames, at 4, count 3: the length becomes 13, frames 4..9
    // move to 7..12 and 4..6 become zero.
    uint32_t frameBytes = FrameBytes(SixteenBit());
    uint32_t frames = sample.data ? sample.length / frameBytes : 0;
    // A position past the end appends the gap.
    at = std::min(at, frames);
    uint64_t newLength = (uint64_t{frames} + count) * frameBytes;
    // A length above kLargestLength or a failed resize returns 1 with the sample left as it was.
    if (newLength > kLargestLength || ResizeSampleBuffer(&sample, static_cast<uint32_t>(newLength)) != 0) {
        // A failed resize to zero bytes shows no message.
        if (newLength != 0) NotEnoughMemory();
        return 1;
    }
    size_t gapStart = size_t{at} * frameBytes, gapBytes = size_t{count} * frameBytes;
    // memmove, because the moved frames overlap their old place.
    std::memmove(sample.data + gapStart + gapBytes, sample.data + gapStart, size_t{frames - at} * frameBytes);
    std::memset(sample.data + gapStart, 0, gapBytes);
    sample.length = static_cast<uint32_t>(newLength);
    return 0;
}

int SampleEditor::InsertGap(uint32_t at, uint32_t count) {
    // Returns 0 when the gap was made; 1 when there was no sample, the copy failed or the gap
    // could not be made, as Edit may return before the lambda runs.
    int result = 1;
    Edit("insert silence", [&](Sample& sample) {
        result = InsertGapInto(sample, at, count);
        return result == 0;
    });
    return result;
}

void SampleEditor::DeleteSelection() {
    if (FrameCount() == 0) return;
    uint32_t start = SelectedStart(), length = SelectedLength();
    Edit("delete", [&](Sample& sample) {
        uint32_t frameBytes = FrameBytes(SixteenBit());
        uint32_t frames = sample.length / frameBytes;
        // Moves the frames after the selection down over it, then cuts the buffer to the shorter
        // length.
        std::memmove(sample.data + size_t{start} * frameBytes, sample.data + size_t{start + length} * frameBytes,
                     size_t{frames - start - length} * frameBytes);
        uint32_t newLength = (frames - length) * frameBytes;
        // When the smaller buffer cannot be had the data stays in the old one.
        ResizeSampleBuffer(&sample, newLength);
        sample.length = newLength;
        return true;
    });
    // The whole sample is selected afterwards, whether or not Edit changed anything.
    SelectAll();
}

void SampleEditor::TrimToSelection() {
    if (!CurrentSample()) return;
    uint32_t start = SelectedStart(), length = SelectedLength();
    Edit("trim", [&](Sample& sample) {
        if (!sample.data) return false;
        uint32_t frameBytes = FrameBytes(SixteenBit());
        // The selected frames move to the front and the buffer is cut to them; an empty selection
        // leaves zero bytes.
        std::memmove(sample.data, sample.data + size_t{start} * frameBytes, size_t{length} * frameBytes);
        uint32_t newLength = length * frameBytes;
        ResizeSampleBuffer(&sample, newLength);
        sample.length = newLength;
        return true;
    });
    SelectAll();
}

void SampleEditor::CopySelection() {
    const Sample* sample = CurrentSample();
    // Without a sample or data the clipboard is emptied.
    if (!sample || !sample->data) {
        sampleClipboard.Clear();
        return;
    }
    // The true bytes (those under the loop tail put back) come from a copy:
    // the live sample may be playing and is not touched.
    Sample copy;
    if (!door::CopySampleForEdit(*sample, copy)) {
        NotEnoughMemory();
        return;
    }
    // Only the selected frames go to the clipboard, together with the sample's width, so a paste
    // can convert them.
    sampleClipboard.Store(copy.data + size_t{SelectedStart()} * FrameBytes(SixteenBit()), SelectedLength(),
                          SixteenBit());
    FreeSample(copy);
}

void SampleEditor::CutSelection() {
    // The delete runs only when the clipboard holds something after the copy.
    CopySelection();
    if (!sampleClipboard.Empty()) DeleteSelection();
}

void SampleEditor::PasteClipboard() {
    if (sampleClipboard.Empty() || !CurrentSample()) return;
    // The raw selection is kept so that a failed paste can put it back as it was.
    int64_t keptStart = selectionStart, keptLength = selectionLength;
    uint32_t start = SelectedStart();
    bool pasted = false;
    Edit("paste", [&](Sample& sample) {
        // A gap of the clipboard's length opens at the selection start and the clipboard's frames
        // are converted into it, so either width of clip pastes into either width of sample.
        if (InsertGapInto(sample, start, sampleClipboard.frames) != 0) return false;
        FrameSpan gap{sample.data + size_t{start} * FrameBytes(SixteenBit()), sampleClipboard.frames, SixteenBit()};
        ConvertFramesInto(gap, sampleClipboard.data.get(), sampleClipboard.sixteenBit);
        pasted = true;
        return true;
    });
    // The pasted frames become the selection.
    if (pasted) SetSelection(start, sampleClipboard.frames);
    else SetSelection(keptStart, keptLength);
}

void SampleEditor::InsertSilence() {
    if (!CurrentSample()) return;
    int64_t keptStart = selectionStart, keptLength = selectionLength;
    uint32_t start = SelectedStart(), count = 0;
    bool inserted = false;
    Edit(
        "insert silence",
        [&](Sample& sample) {
            // The dialog runs as Edit's ask step, so count is read after it, as at least one
            // frame.
            count = static_cast<uint32_t>(std::max(1, sampleDialogValues.silence));
            inserted = InsertGapInto(sample, start, count) == 0;
            return inserted;
        },
        [&] { return AskSilenceLength(); });
    if (inserted) SetSelection(start, count);
    else SetSelection(keptStart, keptLength);
}

void SampleEditor::MixClipboard() {
    if (sampleClipboard.Empty() || !CurrentSample()) return;
    // The mix volume is asked for before Edit, so no ask step is passed.
    if (!AskMixVolume()) return;
    uint32_t start = SelectedStart();
    bool mixed = false;
    Edit("mix", [&](Sample& sample) {
        uint32_t frames = FrameCount();
        uint64_t needed = uint64_t{start} + sampleClipboard.frames;
        // A clip that runs past the end first grows the sample with silence. Example: 100 frames,
        // start 90, a 30-frame clip: 20 frames of silence are appended.
        if (frames < needed && InsertGapInto(sample, frames, static_cast<uint32_t>(needed - frames)) != 0) return false;
        FrameSpan span{sample.data + size_t{start} * FrameBytes(SixteenBit()), sampleClipboard.frames, SixteenBit()};
        // The clip is mixed in at the selection start at mixVolume percent, and the mixed frames
        // become the selection.
        MixFramesInto(span, sampleClipboard.data.get(), sampleClipboard.sixteenBit, sampleDialogValues.mixVolume);
        mixed = true;
        return true;
    });
    if (mixed) SetSelection(start, sampleClipboard.frames);
}

bool SampleEditor::AskSilenceLength() { return RunInsertSilenceDialog(); }
bool SampleEditor::AskMixVolume() { return RunMixDialog(); }

bool SampleEditor::AskEffectValues(SampleEffect effect) {
    // Only volume, fade and echo have settings; every other effect goes ahead without a dialog.
    switch (effect) {
        case SampleEffect::Volume: return RunChangeVolumeDialog();
        case SampleEffect::Fade: return RunFadeDialog();
        case SampleEffect::Echo: return RunEchoDialog();
        default: return true;
    }
}

void SampleEditor::ApplyEffect(SampleEffect effect) {
    if (FrameCount() == 0) return;
    // Effects work on the selected frames only; values is a reference, so it gives what the dialog
    // left, since Edit runs ask before change.
    uint32_t start = SelectedStart(), count = SelectedLength();
    const SampleDialogValues& values = sampleDialogValues;
    Edit(
        EffectName(effect),
        [&](Sample& sample) {
            FrameSpan span{sample.data + size_t{start} * FrameBytes(SixteenBit()), count, SixteenBit()};
            switch (effect) {
                case SampleEffect::Volume: ChangeVolumeFrames(span, values.volume); break;
                case SampleEffect::Maximize: MaximizeFrames(span); break;
                case SampleEffect::Fade: FadeFrames(span, values.fadeStart, values.fadeEnd); break;
                case SampleEffect::Silence: SilenceFrames(span); break;
                case SampleEffect::Reverse: ReverseFrames(span); break;
                case SampleEffect::Echo:
                    // The echo delay is at least one frame, and the reverb byte counts as a flag.
                    EchoFrames(span, static_cast<uint32_t>(std::max(1, values.echoDelay)), values.echoVolume, values.reverb != 0);
                    break;
                case SampleEffect::Invert: InvertFrames(span); break;
            }
            return true;
        },
        [&] { return AskEffectValues(effect); });
}

void SampleEditor::FixLoop() {
    const Sample* sample = CurrentSample();
    // Works only on a sample with data and a loop switched on.
    if (!sample || FrameCount() == 0 || sample->loopType == LoopOff) return;
    uint32_t selected = SelectedLength();
    Edit("fix loop", [&](Sample& s) {
        // CrossfadeLoop gets an untouched copy of the data alongside the data it changes, with
        // loop points in frames and the selected length; only a positive result makes an undo
        // step.
        std::unique_ptr<int8_t[]> copy(new (std::nothrow) int8_t[s.length]);
        if (!copy) return false;
        std::memcpy(copy.get(), s.data, s.length);
        uint32_t frameBytes = FrameBytes(SixteenBit());
        return CrossfadeLoop(s.data, copy.get(), SixteenBit(), s.length / frameBytes, s.loopStart / frameBytes,
                             s.loopEnd / frameBytes, selected) > 0;
    });
}

// Preview ---------------------------------------------------------------------------------------

// Voice state belongs to the tick: the player reads it holding the lock.
bool SampleEditor::PreviewPlaying() const {
    // Playing means that channel 0's voice is active on previewSample_; a voice index outside the
    // snapshots counts as not playing.
    VoiceSnapshot shots[kVoicesShown];
    TakeVoiceSnapshots(shots, kVoicesShown);
    const int voice = GetChannelVoice(0);
    return voice >= 0 && voice < kVoicesShown && shots[voice].sample == &previewSample_ && shots[voice].active;
}

void SampleEditor::StopPreview() { StopSample(&previewSample_); }

void SampleEditor::PlaySelection() {
    // A press while the preview sounds stops channel 0 and plays nothing.
    if (PreviewPlaying()) {
        StopChannel(0);
        return;
    }
    const Sample* sample = CurrentSample();
    if (!sample || SelectedLength() == 0) return;
    // The record changes under no voice.
    StopPreview();
    uint32_t frameBytes = FrameBytes(SixteenBit());
    previewSample_ = *sample;
    // The preview is a copy of the record whose data points into the sample's own buffer at the
    // selection start, so no frames are copied; its length is the selection's bytes.
    previewSample_.data = sample->data + size_t{SelectedStart()} * frameBytes;
    previewSample_.length = SelectedLength() * frameBytes;
    previewSample_.loopType = LoopOff;
    previewSample_.loopStart = previewSample_.loopEnd = 0;
    // The preview plays the selection once: the sustain loop's frames are
    // the whole sample's, not the selection's.
    previewSample_.sustainLoopType = LoopOff;
    previewSample_.sustainLoopStart = previewSample_.sustainLoopEnd = 0;
    previewSample_.savedLoopTail = nullptr;
    previewSample_.savedTailPosition = 0;
    // The copy's registry, device, tail and editor fields are cleared, as the record is the
    // window's own and not the song's.
    previewSample_.registryIndex = 0;
    previewSample_.onDevice = 0;
    previewSample_.editorFlags = 0;
    // A one-sample instrument named after the sample plays the sample's base note on channel 0.
    previewInstrument_ = Instrument{};
    std::memcpy(previewInstrument_.name, sample->name, sizeof previewInstrument_.name);
    previewInstrument_.samples = &previewSample_;
    previewInstrument_.sampleCount = 1;
    PlayNote(0, &previewInstrument_, sample->baseNote);
}

int SampleEditor::PlayCursorX() const {
    const Sample* sample = CurrentSample();
    // The first active, audible voice playing this sample or its preview gives the cursor column;
    // -1 when there is none.
    if (!sample || !sample->data) return -1;
    uint32_t frameBytes = FrameBytes(SixteenBit());
    VoiceSnapshot shots[kVoicesShown];
    TakeVoiceSnapshots(shots, kVoicesShown);
    for (const VoiceSnapshot& shot : shots) {
        if (shot.sample != sample && shot.sample != &previewSample_) continue;
        if (!shot.active || shot.volume == 0 || shot.offset < 0) continue;
        // The preview plays from within the sample's data.
        int64_t offset = shot.offset;
        // A preview offset counts from the selection start, so the start's distance into the
        // buffer is added. Example: with one-byte frames, a preview from frame 1000 at offset 200
        // shows frame 1200.
        if (shot.sample == &previewSample_) offset += previewSample_.data - sample->data;
        if (offset < 0 || offset > int64_t{sample->length}) continue;
        return PixelOfFrame(offset / frameBytes);
    }
    return -1;
}

// Window hooks -----------------------------------------------------------------------------------

bool SampleEditor::IsDirty() {
    // True whenever Update has work: a new song generation, a vanished sample, flags to act on, or
    // a change in display, play cursor or title.
    if (shownGeneration_ != songGeneration) return true;
    const Sample* sample = CurrentSample();
    // The sample went (the instrument editor removed it): the window closes.
    if (!sample) return true;
    // A cleared shown flag means InitView has to run; a set to-front or redraw flag has to be
    // served.
    if (!(sample->editorFlags & SampleShownInEditor) || (sample->editorFlags & (SampleEditorToFront | SampleEditorRedraw)))
        return true;
    return displayDirty_ || PlayCursorX() != shownCursor_ || TitleText() != shownTitle_;
}

void SampleEditor::CloseSelf() {
    // CloseTop closes only the top window, so this one is raised first.
    if (!manager || !manager->IsOpen(this)) return;
    manager->BringToTop(this);
    manager->CloseTop();
}

void SampleEditor::Update() {
    // A new song generation reinitialises the view, or closes the window when the sample has gone.
    if (shownGeneration_ != songGeneration) {
        shownGeneration_ = songGeneration;
        if (!CurrentSample()) {
            CloseSelf();
            return;
        }
        InitView();
    }
    const Sample* sample = CurrentSample();
    if (!sample) {
        CloseSelf();
        return;
    }
    // All flags clear: the record was made anew or its data converted.
    if (!(sample->editorFlags & (SampleShownInEditor | SampleEditorToFront | SampleEditorRedraw))) InitView();
    // The redraw request is cleared before it is served, so it is acted on once.
    if (sample->editorFlags & SampleEditorRedraw) {
        door::MarkSampleForEditor(*sample, 0, SampleEditorRedraw);
        displayDirty_ = true;
    }
    if (TitleText() != shownTitle_) {
        shownTitle_ = TitleText();
        SetTitle(shownTitle_);
    }
    int cursor = PlayCursorX();
    // The waveform and the sustain button are redrawn only when the display was marked or the play
    // cursor moved.
    if (displayDirty_ || cursor != shownCursor_) {
        displayDirty_ = false;
        shownCursor_ = cursor;
        DrawNow([&] {
            waveform->Paint(gui::drawingOrigin + waveform->rect.TopLeft(), {});
            // Its label names the sustain loop's type, which an undo or
            // another editor may have changed.
            sustainButton->Paint(gui::drawingOrigin + sustainButton->rect.TopLeft(), {});
        });
    }
    // The request to come to the front, set by OpenSampleEditor, is served last and cleared first.
    if (sample->editorFlags & SampleEditorToFront) {
        door::MarkSampleForEditor(*sample, 0, SampleEditorToFront);
        if (manager && manager->IsOpen(this) && manager->top != this) manager->BringToTop(this);
    }
}

bool SampleEditor::Key(uint32_t key) {
    const auto code = static_cast<uint16_t>(key & 0xFFFF);
    // Undo comes from the undo key binding or Ctrl+Z, redo from Ctrl+Y, zooming from + and -;
    // every other key goes to the base window.
    if (KeyMatches(KeyUndo, code) || code == kCtrlZ) {
        Undo();
        return true;
    }
    if (code == kCtrlY) {
        Redo();
        return true;
    }
    if ((key & 0xFFFF) == '+') {
        ZoomIn();
        return true;
    }
    if ((key & 0xFFFF) == '-') {
        ZoomOut();
        return true;
    }
    return gui::SavedRealWindow::Key(key);
}

// Opening -------------------------------------------------------------------------------------------

SampleEditor* OpenSampleEditor(int instrumentNumber, int sampleIndex) {
    // Returns the new window, or null when there is no song or window manager, the sample does not
    // exist, or a window already shows it.
    const Song* song = door::SongForReading();
    if (!song || !gui::windowManager) return nullptr;
    if (instrumentNumber < 1 || instrumentNumber > song->instrumentCount) return nullptr;
    const Instrument& instrument = song->instruments[instrumentNumber - 1];
    if (!instrument.samples || sampleIndex < 0 || sampleIndex >= instrument.sampleCount) return nullptr;
    const Sample& sample = instrument.samples[sampleIndex];
    if (sample.editorFlags & SampleShownInEditor) {
        // Its editor brings itself to the front on its next update.
        door::MarkSampleForEditor(sample, SampleEditorToFront);
        return nullptr;
    }
    // Its last place, kept on the desktop as it is now.
    Rect rect = PlaceWindowRect(SampleEditorDefaultRect(), sampleEditorSavedRect, true, true, gui::ScreenMaxX,
                                gui::ScreenMaxY);
    auto* editor = new SampleEditor(rect, instrumentNumber, sampleIndex);
    // The new window is opened at once; its constructor has already flagged the sample as shown.
    gui::windowManager->Open(editor);
    return editor;
}
