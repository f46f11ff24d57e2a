// The sample editor: one sample of one instrument of the current song shown
// as a waveform and edited in place, with a selection, zoom, the loop
// markers, the sustain loop's markers and type, undo, the shared clipboard,
// the effects, the loop crossfade and a preview of the selection.
//
// Every edit runs the same protocol towards the sample store, so that the
// mixer and card memory always see consistent data: stop the preview (it
// borrows the data), restore the loop tail, save the undo copy of the true
// data, unregister the sample, change it (ending the voices that play it
// before its buffer moves), clamp the loop points, register it again,
// relayout, update the view, prepare the loop tail again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "edit/edit_history.h"
#include "edit/instrument_edits.h"
#include "editors/sample_effects.h"
#include "gui/real_window.h"
#include "song/song.h"

class WaveformView;
class SampleLift;
class PlaySampleButton;
class SustainLoopButton;

// Layout number of the sample editor's windows.
constexpr uint32_t kSampleEditorLayout = 14;

// Where the last sample editor was; x1 = -1 until one has closed. Read
// through SampleEditorDefaultRect until the configuration keeps it.
extern gui::Rect& sampleEditorSavedRect;
gui::Rect SampleEditorDefaultRect();

class SampleEditor : public gui::SavedRealWindow {
public:
    SampleEditor(gui::Rect rect, int instrumentNumber, int sampleIndex);
    ~SampleEditor() override;

    // Window hooks: the song's flags, the play cursor, the zoom keys and
    // the layout of a resized window.
    bool IsDirty() override;
    void Update() override;
    bool Key(uint32_t key) override;
    void Moved(gui::Rect newRect) override;

    // The sample shown, or null when the song no longer has it. The window
    // only reads it: its edits go through the song's door.
    const Sample* CurrentSample() const;
    const Instrument* CurrentInstrument() const;
    uint32_t FrameCount() const;
    bool SixteenBit() const;

    // View and zoom.
    void InitView();
    void SetViewLength(int64_t frames);
    // The wheel scrolls the view; with Ctrl it zooms.
    bool OnWheel(gui::Point client, int notches, uint8_t modifiers) override;
    void ZoomIn();
    void ZoomOut();
    void ShowAll();
    void ShowSelection();
    void ShowOneToOne();
    // The lift moved the view.
    void ViewScrolled();
    // Pixel column x of the display shows this frame; a frame lies at this
    // column. Neither divides by zero for an empty sample.
    int64_t FrameAtPixel(int x) const;
    int PixelOfFrame(int64_t frame) const;
    void SetSelection(int64_t start, int64_t length);
    // Moves a loop point to a frame (kept in order and within the data),
    // making the loop tail again.
    void MoveLoopStart(int64_t frame);
    void MoveLoopEnd(int64_t frame);
    // The same for the sustain loop, through the door, each move a step of
    // the window's undo history.
    void MoveSustainStart(int64_t frame);
    void MoveSustainEnd(int64_t frame);
    // The sustain loop's type goes off, forward, ping-pong and off again.
    // A sustain loop turned on with no frames in it takes the selection
    // (the whole sample when nothing is selected).
    void CycleSustainLoop();

    // Edits, each undoable through the song's edit history (several
    // levels, with redo).
    void Undo();
    void Redo();
    bool CanUndo() const;
    int InsertGap(uint32_t at, uint32_t count);
    void DeleteSelection();
    void TrimToSelection();
    void CopySelection();
    void CutSelection();
    void PasteClipboard();
    void MixClipboard();
    void InsertSilence();
    void ApplyEffect(SampleEffect effect);
    void FixLoop();
    void PlaySelection();
    // Ends the preview of the selection at once (before its data changes).
    void StopPreview();
    bool PreviewPlaying() const;

    // The dialogs; each returns false for "Cancel". The values go to
    // sampleDialogValues.
    virtual bool AskSilenceLength();
    virtual bool AskMixVolume();
    virtual bool AskEffectValues(SampleEffect effect);

    // Repaint requests: the waveform display, the whole client area.
    void InvalidateDisplay() { displayDirty_ = true; }

    std::string TitleText() const;
    // Display column of the play cursor; -1 when nothing plays the sample.
    int PlayCursorX() const;
    const Sample& PreviewSample() const { return previewSample_; }

    int instrumentNumber;  // 1-based
    int sampleIndex;       // 0-based
    const int8_t* cachedData = nullptr;
    int viewStart = 0;
    int viewLength = 1;
    int64_t selectionStart = 0;
    int64_t selectionLength = 0;
    int displayWidth = 1;
    int displayHeight = 1;
    bool draggingLoopStart = false;
    bool draggingLoopEnd = false;
    bool draggingSustainStart = false;
    bool draggingSustainEnd = false;

    WaveformView* waveform = nullptr;
    SampleLift* lift = nullptr;
    PlaySampleButton* playButton = nullptr;
    SustainLoopButton* sustainButton = nullptr;

private:
    // The edit protocol around `change`, which works on a copy of the
    // sample and returns false when it changed nothing after all. `ask`,
    // when given, runs first (a dialog); false abandons the edit.
    void Edit(const char* what, const std::function<bool(Sample&)>& change,
              const std::function<bool()>& ask = nullptr);
    // The window's undo scope: its sample.
    UndoScope Scope() const;
    // The view follows the sample after it changed.
    void FinishEdit(bool wholeViewBefore);
    void TakeBack(bool undo);
    // Sets the view; the lift follows.
    void SetView(int64_t start, int64_t length);
    void UpdateLift();
    void SelectAll();
    void Layout(int clientWidth, int clientHeight);
    void Build();
    void CloseSelf();
    // The selection kept inside the data: start and length in frames.
    uint32_t SelectedStart() const;
    uint32_t SelectedLength() const;
    void DrawNow(const std::function<void()>& draw);
    void MoveLoopPoint(int64_t frame, bool start);
    int InsertGapInto(Sample& sample, uint32_t at, uint32_t count);

    Sample previewSample_{};
    Instrument previewInstrument_{};
    bool displayDirty_ = false;
    int shownCursor_ = -1;
    std::string shownTitle_;
    uint32_t shownGeneration_ = 0;
};

// Opens a sample editor on a sample of the current song, or brings the one
// that shows it to the front. Null when the song has no such sample.
SampleEditor* OpenSampleEditor(int instrumentNumber, int sampleIndex);
