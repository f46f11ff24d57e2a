// The instrument editor window on a small song: binding to the current
// instrument, the values in frames, the sample list's buttons, the piano
// and envelope mice, and opening the sample editor.
#include <string>
#include <vector>

#include "edit/edit_history.h"
#include "edit/instrument_edits.h"
#include "editors/envelope_editor.h"
#include "editors/instrument_editor.h"
#include "editors/instrument_fields.h"
#include "editors/note_field.h"
#include "editors/piano.h"
#include "editors/sample_list.h"
#include "gui/button.h"
#include "gui/key_map.h"
#include "midi/note_routing.h"
#include "sample_editor_fixture.h"

namespace {

// Replaces the conversion question with a fixed answer and counts how often it is asked. This lets
// the tests take both the converting path and the flag-only path of a quality change, and check
// that one change asks once.
class AnsweringInstrumentEditor : public InstrumentEditor {
public:
    using InstrumentEditor::InstrumentEditor;
    bool AskConvert() override {
        ++asked;
        return convert;
    }
    bool convert = true;
    int asked = 0;
};

class InstrumentEditorWindow : public SampleEditorScreen {
protected:
    // Instrument 1, the first record, is bound by default; tests that need no instrument set 0
    // themselves before opening the editor.
    void SetUp() override {
        SampleEditorScreen::SetUp();
        currentInstrument = 1;
    }
    void TearDown() override {
        SampleEditorScreen::TearDown();
        // The edit history is global, so it is cleared here; otherwise one test's undo steps would
        // be taken back by another test's Ctrl+Z.
        editHistory.Clear();
        currentInstrument = 0;
    }
    // The first RefreshDirty runs the editor's first update, which fills values and the widgets
    // from the bound instrument before the test reads them.
    AnsweringInstrumentEditor* OpenEditor() {
        auto* editor = new AnsweringInstrumentEditor({0, 0, kInstrumentEditorWidth - 1, kInstrumentEditorHeight - 1});
        manager->Open(editor);
        manager->RefreshDirty();
        return editor;
    }
    static Instrument& TheInstrument() { return currentSong->instruments[0]; }
    // Turns an offset inside a zone into screen coordinates for the scripted mouse by adding the
    // editor's client origin and the zone's top-left corner.
    static gui::Point ScreenOf(InstrumentEditor* editor, gui::EventZone* zone, int x, int y) {
        return editor->ClientOrigin() + zone->rect.TopLeft() + gui::Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    }
};

TEST_F(InstrumentEditorWindow, WithoutAnInstrumentEveryWidgetIsDisabled) {
    MakeSong(Ramp(100), false);
    currentInstrument = 0;
    InstrumentEditor* editor = OpenEditor();
    EXPECT_FALSE(editor->Bound());
    for (auto* list : {&editor->instrumentWidgets, &editor->sampleWidgets}) {
        for (gui::EventZone* zone : *list) {
            EXPECT_TRUE(zone->flags & gui::ZoneIgnoresMouse);
            if (auto* button = dynamic_cast<gui::Button*>(zone)) {
                EXPECT_TRUE(button->Disabled());
            }
        }
    }
    // With nothing bound, Add and Store leave the song alone: the sample count stays 1 and the
    // fadeout stays 0.
    editor->AddSample();
    editor->values.fadeoutPosition = 50;
    editor->Store(InstrumentField::Fadeout);
    EXPECT_EQ(TheInstrument().sampleCount, 1);
    EXPECT_EQ(TheInstrument().fadeout, 0);
    // An instrument chosen elsewhere fills the editor on its next update.
    currentInstrument = 1;
    // Changing only the global marks the editor dirty, so it notices the new instrument without
    // being told.
    EXPECT_TRUE(editor->IsDirty());
    manager->RefreshDirty();
    EXPECT_TRUE(editor->Bound());
    EXPECT_EQ(editor->selectedSample, 0);
    EXPECT_EQ(editor->values.length, 100);
    for (gui::EventZone* zone : editor->sampleWidgets) EXPECT_FALSE(zone->flags & gui::ZoneIgnoresMouse);
    // Past the instrument count is no instrument either.
    currentInstrument = 7;
    manager->RefreshDirty();
    EXPECT_FALSE(editor->Bound());
}

TEST_F(InstrumentEditorWindow, LengthAndLoopPointsInFrames) {
    // Here the stored length counts two units per frame, so the 1000-frame ramp has length 2000
    // while the editor shows 1000. Loop points are typed in frames and stored in units.
    Sample& sample = MakeSong(Ramp(1000), true, LoopForward, 0, 1000);
    InstrumentEditor* editor = OpenEditor();
    EXPECT_EQ(sample.length, 2000u);
    EXPECT_EQ(editor->values.length, 1000);
    struct Case {
        InstrumentField field;
        int frames;
        uint32_t loopStart;
        uint32_t loopEnd;
        int shownBegin;
        int shownEnd;
    };
    // An end of 600 frames stores 1200. An end of 5000 is clamped to the sample's 2000. A begin of
    // 700 stores 1400. An end of 300, below the begin, is raised to the begin. A begin of 900,
    // past the end, is held at the end, so the loop never turns inside out.
    for (Case c : {Case{InstrumentField::LoopEnd, 600, 0, 1200, 0, 600},
                   Case{InstrumentField::LoopEnd, 5000, 0, 2000, 0, 1000},
                   Case{InstrumentField::LoopBegin, 700, 700 * 2, 2000, 700, 1000},
                   Case{InstrumentField::LoopEnd, 300, 1400, 1400, 700, 700},
                   Case{InstrumentField::LoopBegin, 900, 1400, 1400, 700, 700}}) {
        (c.field == InstrumentField::LoopEnd ? editor->values.loopEnd : editor->values.loopBegin) = c.frames;
        editor->Store(c.field);
        EXPECT_EQ(sample.loopStart, c.loopStart) << c.frames;
        EXPECT_EQ(sample.loopEnd, c.loopEnd) << c.frames;
        EXPECT_EQ(editor->values.loopBegin, c.shownBegin) << c.frames;
        EXPECT_EQ(editor->values.loopEnd, c.shownEnd) << c.frames;
    }
}

TEST_F(InstrumentEditorWindow, InstrumentValuesAndTheirStoredForms) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    Instrument& instrument = TheInstrument();
    editor->values.fadeoutPosition = 100;
    // The fadeout is typed as a slider position and stored scaled: position 100 becomes 4100.
    editor->Store(InstrumentField::Fadeout);
    EXPECT_EQ(instrument.fadeout, 4100);
    editor->values.midiChannel = 10;
    editor->Store(InstrumentField::MidiChannel);
    editor->values.midiTranspose = -12;
    editor->Store(InstrumentField::MidiTranspose);
    editor->values.midiEnabled = 1;
    editor->Store(InstrumentField::MidiEnabled);
    EXPECT_EQ(instrument.midiChannel, 10);
    EXPECT_EQ(instrument.midiTranspose, -12);
    EXPECT_EQ(instrument.midiEnabled, 1);
    editor->values.defaultPanning = 1;
    editor->Store(InstrumentField::DefaultPanning);
    EXPECT_TRUE(instrument.flags & UseSamplePanning);
    editor->values.volumeOn = 1;
    editor->values.volumeLoop = 1;
    editor->Store(InstrumentField::VolumeEnvelopeFlags);
    EXPECT_EQ(instrument.volumeEnvelope.flags, EnvelopeOn | EnvelopeLoop);
    // The base note's octave buttons and the tuning that follows it.
    Sample& sample = TheSample();
    uint16_t period = sample.linearPeriod;
    // Raising the base note by an octave also recomputes the sample's linear period, so the tuning
    // follows the note.
    editor->BaseNoteOctaveUp();
    EXPECT_EQ(sample.baseNote, 60);
    EXPECT_NE(sample.linearPeriod, period);
    sample.baseNote = 110;
    // The direct write to baseNote is read into the editor by this refresh before the button acts
    // on it.
    manager->RefreshDirty();
    editor->BaseNoteOctaveUp();
    EXPECT_EQ(sample.baseNote, 110) << "at most 107 goes up";
    // The flag ends at 1 after all these edits: it is set, not counted up.
    EXPECT_EQ(songModified, 1);
}

// Ctrl+Z and Ctrl+Y in the window take back and make again its edits; a
// run of changes to one field (a slider dragged) is one step.
// Every field the editor stores keeps both ends of its range, clamps what
// lies beyond them, and reads back from the record it was stored into.
TEST_F(InstrumentEditorWindow, EveryStoredFieldKeepsTheEndsOfItsRange) {
    MakeSong(Ramp(100), false);
    for (Envelope* envelope :
         {&TheInstrument().volumeEnvelope, &TheInstrument().panningEnvelope, &TheInstrument().pitchEnvelope}) {
        // Each envelope is filled to its greatest point count, with x equal to the index, so every
        // point index is a valid value for the loop and sustain fields.
        envelope->pointCount = kMaxEnvelopePoints;
        for (int i = 0; i < kMaxEnvelopePoints; ++i) envelope->points[i].x = i;
        envelope->loopEnd = kMaxEnvelopePoints - 1;  // the loop's start may reach the last point
    }
    InstrumentEditor* editor = OpenEditor();
    int checked = 0;
    for (const InstrumentFieldEntry& entry : InstrumentFieldTable()) {
        // The loop points stop at the sample's length.
        if (!entry.Stored() || entry.field == InstrumentField::LoopBegin || entry.field == InstrumentField::LoopEnd)
            continue;
        // The top end first, so that an envelope loop's start and end can
        // both reach either end.
        for (int end : {entry.maximum, entry.minimum}) {
            std::vector<int> typed = {end};
            // For number fields, one past each end is typed as well. For example, maximum M is
            // typed as M and as M + 1, and both must read back as M.
            if (entry.number) typed.push_back(end == entry.minimum ? end - 1 : end + 1);
            for (int value : typed) {
                // Set writes the typed value into values, Store commits it to the instrument or
                // sample and refreshes values, and Get reads the refreshed value, so the check
                // covers the round trip.
                entry.Set(editor->values, value);
                editor->Store(entry.field);
                EXPECT_EQ(entry.Get(editor->values), end)
                    << "field " << static_cast<int>(entry.field) << " typed " << value;
                ++checked;
            }
        }
    }
    // More than 60 checks means the table still lists most fields as stored, and the loop did not
    // skip them all.
    EXPECT_GT(checked, 60);
}

TEST_F(InstrumentEditorWindow, UndoKeysTakeBackTheWindowsEditsARunOfChangesAtOnce) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    Instrument& instrument = TheInstrument();
    const int32_t volume = TheSample().defaultVolume;
    // Three stores in a row to the fadeout field are one run, so they make a single undo step.
    for (int position : {10, 20, 30}) {
        editor->values.fadeoutPosition = position;
        editor->Store(InstrumentField::Fadeout);
    }
    editor->values.defaultVolume = 20;
    editor->Store(InstrumentField::DefaultVolume);
    editor->AddSample();
    ASSERT_EQ(instrument.sampleCount, 2);

    constexpr uint32_t kCtrlZ = 26, kCtrlY = 25;
    // The first Ctrl+Z takes back the added sample, the second the default volume, and the third
    // the whole fadeout run, back to 0 rather than to 10 or 20.
    ASSERT_TRUE(editor->Key(kCtrlZ));
    EXPECT_EQ(instrument.sampleCount, 1);
    EXPECT_EQ(editor->values.sampleCount, 1) << "the window shows what came back";
    ASSERT_TRUE(editor->Key(kCtrlZ));
    EXPECT_EQ(TheSample().defaultVolume, volume);
    ASSERT_TRUE(editor->Key(kCtrlZ));
    EXPECT_EQ(instrument.fadeout, 0);
    // Redo gives back the run's last value, 30, and the window shows it as its slider position.
    ASSERT_TRUE(editor->Key(kCtrlY));
    EXPECT_EQ(instrument.fadeout, 30 * kFadeoutStep);
    EXPECT_EQ(editor->values.fadeoutPosition, 30);
    // The default key map is loaded so its Undo binding is present. The Undo then takes back the
    // redo.
    ResetKeyMap();
    ASSERT_TRUE(editor->Key(uint32_t{0x208} << 16)) << "Shift+Backspace, the key map's Undo";
    EXPECT_EQ(instrument.fadeout, 0);
}

TEST_F(InstrumentEditorWindow, AddStopsAtOneHundredAndSubRemovesTheLastEvenWithTheFirstSelected) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    // Adding stops at 100 samples, and each add selects the new sample, so the last one, 99, ends
    // selected.
    for (int i = 0; i < 120; ++i) editor->AddSample();
    EXPECT_EQ(TheInstrument().sampleCount, 100);
    EXPECT_EQ(editor->selectedSample, 99);
    editor->SelectSample(0);
    std::strcpy(TheInstrument().samples[98].name, "kept");
    // With sample 0 selected, Sub still removes the last sample, 99. Sample 98 keeps its name, the
    // selection moves to the new last sample, and the list's item count follows.
    editor->SubSample();
    EXPECT_EQ(TheInstrument().sampleCount, 99);
    EXPECT_STREQ(TheInstrument().samples[98].name, "kept");
    EXPECT_EQ(editor->selectedSample, 98);
    EXPECT_EQ(editor->sampleList->itemCount, 99);
}

TEST_F(InstrumentEditorWindow, EditSampleOpensTheSampleEditorAndSubClosesIt) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    editor->AddSample();  // sample 1, selected
    // The sample editor opens on top, for the selected sample's index.
    editor->EditSample();
    auto* sampleEditor = dynamic_cast<SampleEditor*>(manager->top);
    ASSERT_NE(sampleEditor, nullptr);
    EXPECT_EQ(sampleEditor->sampleIndex, 1);
    manager->BringToTop(editor);
    // A second EditSample finds the sample editor already open and raises it instead of opening
    // another, so two windows remain. The raise takes effect at the next refresh.
    editor->EditSample();  // brings the open one to the front
    EXPECT_EQ(manager->WindowCount(), 2);
    manager->RefreshDirty();
    EXPECT_EQ(manager->top, sampleEditor);
    // Removing sample 1 closes its sample editor at the next refresh.
    editor->SubSample();
    manager->RefreshDirty();
    EXPECT_EQ(manager->WindowCount(), 1) << "the editor of the removed sample closed";
}

TEST_F(InstrumentEditorWindow, QualityChoiceAsksAndConverts) {
    Sample& sample = MakeSong({16, -16}, false);
    AnsweringInstrumentEditor* editor = OpenEditor();
    editor->values.quality = 1;
    // Converting the two 8-bit frames 16 and -16 to 16 bits multiplies them by 256, giving 4096
    // and -4096. The stored length doubles from 2 to 4 while the frame count shown stays 2.
    editor->Store(InstrumentField::Quality);
    EXPECT_EQ(editor->asked, 1);
    EXPECT_EQ(sample.length, 4u);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{4096, -4096}));
    EXPECT_EQ(editor->values.length, 2);
    editor->convert = false;
    editor->values.quality = 0;
    // Declined, only the quality flag is cleared and the 4 stored units are left as they are, so
    // they read as 4 frames.
    editor->Store(InstrumentField::Quality);
    EXPECT_EQ(sample.length, 4u) << "the flag alone";
    EXPECT_EQ(editor->values.length, 4);
}

TEST_F(InstrumentEditorWindow, PianoDragMapsTheRangeToTheSelectedSample) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    for (int i = 0; i < 3; ++i) editor->AddSample();
    editor->SelectSample(3);
    // Each octave shown on the piano is 70 pixels wide, so 2 * 70 is the left edge of the third
    // shown octave. Inside it, +25 falls on E and +3 on C.
    ASSERT_EQ(editor->firstOctave, 2);
    // E-4 is the third white key of the third octave shown, C-4 its first.
    gui::Point e4 = ScreenOf(editor, editor->piano, 2 * 70 + 25, 40);
    gui::Point c4 = ScreenOf(editor, editor->piano, 2 * 70 + 3, 40);
    MoveTo(e4.x, e4.y);
    Press();
    Then([&] { MoveTo(c4.x, c4.y); });
    Then([] { Release(); });
    Pump();
    // Dragging from E-4 back to C-4 maps notes 48 to 52, C through E, to sample 3. The notes just
    // outside, 46, 47, 53 and 54, stay on sample 0.
    for (int note = 46; note <= 54; ++note)
        EXPECT_EQ(TheInstrument().sampleMap[note], note >= 48 && note <= 52 ? 3 : 0) << note;
    editor->PianoOctaveUp();
    editor->PianoOctaveUp();
    editor->PianoOctaveUp();
    // The piano's first octave stops at 4, however many more times it is raised.
    EXPECT_EQ(editor->firstOctave, 4);
}

TEST_F(InstrumentEditorWindow, EnvelopeMouseInsertsDragsAndDeletes) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    Envelope& envelope = TheInstrument().volumeEnvelope;
    envelope.points[1].x = 200;
    // Moving the last point to tick 200 and rebuilding the table widens the grid to 200 ticks.
    BuildEnvelopeTable(envelope);
    manager->RefreshDirty();
    EnvelopeEditor* view = editor->volumeEditor;
    // A press on the empty grid at tick 100, value 64.
    gui::Point at = ScreenOf(editor, view, view->PointX(100), view->PointY(64));
    MoveTo(at.x, at.y);
    Press();
    Then([] { Release(); });
    Pump();
    ASSERT_EQ(envelope.pointCount, 3);
    EXPECT_EQ(envelope.points[1].x, 100);
    // The value is read back from a pixel, so it may land a few steps off 64.
    EXPECT_NEAR(envelope.points[1].y, 64, 4);
    // The table holds one entry per tick from 0 to 200, that is 201.
    EXPECT_EQ(envelope.tableSize, 201) << "the table was rebuilt";
    EXPECT_EQ(view->selected, 1);
    // Dragged far right it stops one tick before its successor.
    at = ScreenOf(editor, view, view->PointX(100), view->PointY(envelope.points[1].y));
    MoveTo(at.x, at.y);
    Press();
    Then([&] { MoveTo(at.x + 150, at.y); });
    Then([] { Release(); });
    Pump();
    // The drag is clamped at 199, one tick before the next point at 200.
    EXPECT_EQ(envelope.points[1].x, 199);
    // A right press deletes it; the previous point becomes selected.
    at = ScreenOf(editor, view, view->PointX(199), view->PointY(envelope.points[1].y));
    MoveTo(at.x, at.y);
    // Button 1 is the right button.
    Press(1);
    Release(1);
    Pump();
    EXPECT_EQ(envelope.pointCount, 2);
    EXPECT_EQ(view->selected, 0);
}

// The pitch envelope's view: an instrument without one gets a flat line
// at the first press, then points go in as on the others, at one value per
// row, -32..32; its table follows.
TEST_F(InstrumentEditorWindow, PitchEnvelopeStartsFlatAtTheFirstPress) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    Envelope& pitch = TheInstrument().pitchEnvelope;
    ASSERT_EQ(pitch.pointCount, 0);
    EnvelopeEditor* view = editor->pitchEditor;
    gui::Point at = ScreenOf(editor, view, view->PointX(30), view->PointY(20));
    // The first press only gives the points: nothing is dragged.
    Click(at.x, at.y);
    Pump();
    ASSERT_EQ(pitch.pointCount, 2);
    EXPECT_EQ(pitch.points[1].y, 0);
    MoveTo(at.x, at.y);
    Press();
    Then([] { Release(); });
    Pump();
    ASSERT_EQ(pitch.pointCount, 3);
    EXPECT_EQ(pitch.points[1].x, 30);
    EXPECT_EQ(pitch.points[1].y, 20);
    // The rebuilt table gives 20 at tick 30, the inserted point's value.
    EXPECT_EQ(EnvelopePanningAt(pitch, 30), 20) << "the table was rebuilt";
    // Editing the pitch view leaves the volume view showing the volume envelope.
    EXPECT_EQ(editor->volumeEditor->Shown(), &TheInstrument().volumeEnvelope);
    // The undo key takes back the insertion (and the drag its press began)
    // and then the flat line.
    constexpr uint32_t kCtrlZ = 26;
    // The loop allows at most three presses and stops as soon as no points remain. With none left,
    // the table is freed to null.
    for (int i = 0; i < 3 && pitch.pointCount > 0; ++i) ASSERT_TRUE(editor->Key(kCtrlZ));
    EXPECT_EQ(pitch.pointCount, 0);
    EXPECT_EQ(pitch.table, nullptr);
}

// The voices' column: the choices and sliders store the instrument's
// values; a filter value's tick box sets or clears it, its slider sets it
// to its value.
TEST_F(InstrumentEditorWindow, VoiceFieldsStoreTheInstrumentsValues) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    Instrument& instrument = TheInstrument();
    // Finds the ChoiceButton with both this field and this choice among the instrument widgets and
    // clicks 3 pixels inside it. If no button matches, the test fails.
    auto choose = [&](InstrumentField field, int choice) {
        for (gui::EventZone* zone : editor->instrumentWidgets) {
            auto* button = dynamic_cast<ChoiceButton*>(zone);
            if (!button || button->field != field || button->choice != choice) continue;
            gui::Point at = ScreenOf(editor, button, 3, 3);
            Click(at.x, at.y);
            Pump();
            return;
        }
        ADD_FAILURE() << "no button " << choice << " of field " << static_cast<int>(field);
    };
    choose(InstrumentField::NewNoteAction, NewNoteFade);
    choose(InstrumentField::DuplicateCheckType, DuplicateCheckSample);
    choose(InstrumentField::DuplicateCheckAction, DuplicateNoteOff);
    EXPECT_EQ(instrument.newNoteAction, NewNoteFade);
    EXPECT_EQ(instrument.duplicateCheckType, DuplicateCheckSample);
    EXPECT_EQ(instrument.duplicateCheckAction, DuplicateNoteOff);
    struct Step {
        InstrumentField field;
        int value;
        uint8_t cutoff, resonance;
    };
    // The cutoff slider stores the set flag with 90. Ticking the cutoff off clears it to 0,
    // dropping the 90. Ticking the resonance on stores the flag with value 0, and its slider then
    // sets 127. Ticking the cutoff on again stores the flag with 0, not the earlier 90.
    for (Step step : {Step{InstrumentField::FilterCutoff, 90, kFilterValueSet | 90, 0},
                      Step{InstrumentField::FilterCutoffOn, 0, 0, 0},
                      Step{InstrumentField::FilterResonanceOn, 1, 0, kFilterValueSet},
                      Step{InstrumentField::FilterResonance, 127, 0, kFilterValueSet | 127},
                      Step{InstrumentField::FilterCutoffOn, 1, kFilterValueSet, kFilterValueSet | 127}}) {
        for (const InstrumentFieldEntry& entry : InstrumentFieldTable())
            if (entry.field == step.field) entry.Set(editor->values, step.value);
        editor->Store(step.field);
        EXPECT_EQ(instrument.filterCutoff, step.cutoff) << static_cast<int>(step.field);
        EXPECT_EQ(instrument.filterResonance, step.resonance) << static_cast<int>(step.field);
    }
    EXPECT_EQ(editor->values.filterCutoffOn, 1);
    editor->values.randomVolume = 40;
    editor->Store(InstrumentField::RandomVolume);
    editor->values.pitchFilter = 1;
    editor->Store(InstrumentField::PitchEnvelopeFlags);
    EXPECT_EQ(instrument.randomVolume, 40);
    EXPECT_EQ(instrument.pitchEnvelope.flags, EnvelopeFilter);
    // The undo key takes them back one by one.
    constexpr uint32_t kCtrlZ = 26;
    // The steps are 3 choices, 5 filter stores, the random volume and the pitch flags, which makes
    // 10 undo steps. After them the new-note action is back to NewNoteCut.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(editor->Key(kCtrlZ)) << i;
    EXPECT_EQ(instrument.newNoteAction, NewNoteCut);
    EXPECT_EQ(instrument.filterCutoff, 0);
    EXPECT_EQ(instrument.pitchEnvelope.flags, 0);
}

}  // namespace

namespace {

TEST_F(InstrumentEditorWindow, BaseNoteWaitsForAPlayedNoteOrAPress) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    gui::Point at = ScreenOf(editor, editor->noteField, 3, 3);
    // The played round runs first, so the press round starts with the base note already at 62 and
    // shows that a press ends the wait without changing the note.
    for (bool played : {true, false}) {
        MoveTo(at.x, at.y);
        Press();
        Then([] { Release(); });
        Then([&] { EXPECT_TRUE(editor->noteField->waiting); });
        if (played) {
            // Note 62 is played as if from a global note source while the field is waiting.
            Then([] { GlobalNoteOn(62, -1); });
        } else {
            Then([] { Press(); });
            Then([] { Release(); });
        }
        // The idle frames let the scripted steps run before the checks.
        Idle(3);
        Pump();
        // The played note is let go so that no key stays held into the next round or test.
        GlobalNoteOff(62);
        EXPECT_FALSE(editor->noteField->waiting);
        EXPECT_EQ(TheSample().baseNote, 62) << (played ? "played" : "a press leaves it");
        // The press that ended the wait is let go.
        script.clear();
        Release();
        Pump();
    }
    EXPECT_EQ(NoteName(62), "D-5");
    EXPECT_EQ(NoteName(255), std::string(3, '\xFA'));
}

TEST_F(InstrumentEditorWindow, AConvertedSampleStartsItsSampleEditorOver) {
    MakeSong(Ramp(100), false);
    AnsweringInstrumentEditor* editor = OpenEditor();
    editor->EditSample();
    auto* sampleEditor = dynamic_cast<SampleEditor*>(manager->top);
    ASSERT_NE(sampleEditor, nullptr);
    // The view is narrowed to 10 frames so that the reset after conversion can be seen.
    sampleEditor->SetViewLength(10);
    editor->values.quality = 1;
    editor->Store(InstrumentField::Quality);
    manager->RefreshDirty();
    // After the conversion the sample editor starts over: its view returns to the full 100 frames
    // and it reports 16 bits.
    EXPECT_EQ(sampleEditor->viewLength, 100);
    EXPECT_TRUE(sampleEditor->SixteenBit());
    EXPECT_TRUE(TheSample().editorFlags & SampleShownInEditor);
    // A loop change asks it to redraw, and it takes the request.
    editor->values.loopEnd = 50;
    editor->Store(InstrumentField::LoopEnd);
    // The loop change only sets the redraw request; the sample editor clears it when it redraws at
    // the next refresh.
    EXPECT_TRUE(TheSample().editorFlags & SampleEditorRedraw);
    manager->RefreshDirty();
    EXPECT_FALSE(TheSample().editorFlags & SampleEditorRedraw);
}

}  // namespace

namespace {

// The notes are kept in a global because the preview player takes a plain function, which cannot
// capture a test local.
std::vector<int> playedNotes;
void RecordNote(int, const Instrument*, int note) { playedNotes.push_back(note); }

TEST_F(InstrumentEditorWindow, RightPressOnThePianoPlaysTheKeysUnderThePointer) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    playedNotes.clear();
    // The preview player is saved and put back, so later tests play notes through the usual player
    // rather than RecordNote.
    NotePreviewPlayer saved = notePreviewPlayer;
    notePreviewPlayer.playNote = RecordNote;
    gui::Point c4 = ScreenOf(editor, editor->piano, 2 * 70 + 3, 40);
    gui::Point d4 = ScreenOf(editor, editor->piano, 2 * 70 + 13, 40);
    MoveTo(c4.x, c4.y);
    Press(1);
    // A one-pixel move inside C-4 plays nothing new; moving onto D-4, 13 pixels into the octave,
    // plays 50.
    Then([&] { MoveTo(c4.x + 1, c4.y); });
    Then([&] { MoveTo(d4.x, d4.y); });
    Then([] { Release(1); });
    Pump();
    notePreviewPlayer = saved;
    EXPECT_EQ(playedNotes, (std::vector<int>{48, 50}));
    // Letting go of the right button releases every key it played, so none of them stays in
    // heldKeys.
    for (int key : {48, 50}) EXPECT_FALSE(heldKeys.Contains(key)) << key << " was released";
    EXPECT_EQ(TheInstrument().sampleMap[48], 0) << "playing maps nothing";
}

TEST_F(InstrumentEditorWindow, SampleNameFieldSilencesTheMusicalKeyboardWhileEditing) {
    MakeSong(Ramp(10), false);
    InstrumentEditor* editor = OpenEditor();
    // Turning the musical keyboard on first shows that the name field turns it off while editing,
    // so typed letters go into the name instead of playing notes.
    gui::SetMusicalKeyboard(true);
    gui::Point at = ScreenOf(editor, editor->nameField, 4, 4);
    Click(at.x, at.y);
    Pump();
    EXPECT_TRUE(editor->nameField->Editing());
    EXPECT_FALSE(gui::MusicalKeyboard());
    editor->nameField->text = "Renamed";
    // A press elsewhere ends the edit and keeps the name.
    gui::Point away = ScreenOf(editor, editor->piano, 5, 45);
    // The click away on the piano ends the edit, stores the text into the sample's name and turns
    // the musical keyboard back on.
    Click(away.x, away.y);
    Pump();
    EXPECT_TRUE(gui::MusicalKeyboard());
    EXPECT_STREQ(TheSample().name, "Renamed");
}

}  // namespace
