/*
 * Builds the window along the top of the screen and keeps it in step with the player, the song and
 * the editors. The constructor creates every widget and hands it to the bar through Add; the
 * transport buttons act on the player through the door functions and through each other's on
 * state. Paint draws everything once and records what it showed. Update runs each frame, compares
 * the song, the counters, the title and the record flag with those records, and redraws only what
 * changed. Keyboard play commands go through SetSwitch, and drawing from outside Paint or Update
 * goes through DrawOnBar.
 */
#include "app/control_bar.h"

#include <cstdio>
#include <cstring>

#include "app/main_manager.h"
#include "app/song_replacement.h"
#include "edit/edit_history.h"
#include "edit/instrument_list_edits.h"
#include "edit/object_key.h"
#include "edit/property_undo.h"
#include "edit/song_door.h"
#include "editors/pattern_editor.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/lift_button.h"
#include "gui/palette.h"
#include "gui/widget_art.h"
#include "midi/midi_output.h"
#include "platform/interrupt_lock.h"
#include "platform/sdl_video.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "settings/file_commands.h"
#include "song/name_text.h"
#include "song/song.h"
#include "sound/sound_device.h"

ControlBar* controlBar = nullptr;
int globalVolume = 64;

namespace {

using gui::Point;
using gui::Rect;

constexpr int kTitleBottom = 17;
// Colour index passed to ContextAt for the bar's body and for the labels, so the label text sits
// on the same face as the fill.
constexpr uint8_t kFace = 12;

// Copies at most kNameSize - 1 bytes and stops at the first zero, so a name field that fills its
// array is still read within bounds; empty when there is no song.
std::string SongName() {
    const Song* song = door::SongForReading();
    if (!song) return {};
    return std::string(song->name, strnlen(song->name, kNameSize - 1));
}

void DrawLabel(Point origin, int x, int y, const char* text) {
    gui::DrawContext dc = gui::ContextAt(origin, kFace, 0);
    gui::DrawText(dc, x, y, gui::Font8x16, text);
}

// The instruments a user would choose from: those with a name or samples.
bool WorthListing(const Instrument& instrument) {
    if (instrument.name[0] != 0) return true;
    for (int s = 0; s < instrument.sampleCount; ++s)
        if (instrument.samples && instrument.samples[s].length > 0) return true;
    return false;
}

// Holds a 1-based instrument number, the same numbering as currentInstrument. Execute only sets
// the global; Update later picks up the change for the counter and the name field.
class InstrumentChoice : public gui::MenuItem {
public:
    InstrumentChoice(std::string text, int number) : gui::MenuItem(std::move(text)), number(number) {}
    void Execute() override { currentInstrument = number; }
    int number;
};

// Each New command runs only when AskSaveChanges returns true.
void NewModuleCommand() {
    if (AskSaveChanges()) NewModule();
}
void NewSongCommand() {
    if (AskSaveChanges()) NewSong();
}
void NewInstrumentsCommand() {
    // A song without instruments has nothing to lose here: no question.
    const Song* song = door::SongForReading();
    // Without a song or with zero instruments, NewInstruments is skipped as well as the question.
    if (!song || song->instrumentCount == 0) return;
    if (AskSaveChanges()) NewInstruments();
}

}  // namespace

// Transport ----------------------------------------------------------------

bool SongHasPositions() {
    // Play refuses to switch on when this is false.
    const Song* song = door::SongForReading();
    return song && song->orderCount > 0;
}

namespace {

// The transport's stop: the player leaves the song where it is.
void StopPlaying() {
    door::StopSong();
}

}  // namespace

void RestartCurrentPosition() { SetPosition(GetPosition()); }

// Only the sign of delta counts, and the position stays within 0 to orderCount - 1. With
// orderCount 3 at position 2, a delta of +1 fails the check 3 < 3 and does nothing; a delta of 0
// does nothing.
void StepPosition(int delta) {
    const Song* song = door::SongForReading();
    if (!song) return;
    int position = GetPosition();
    if (delta < 0 && position > 0) SetPosition(static_cast<uint16_t>(position - 1));
    if (delta > 0 && position + 1 < song->orderCount) SetPosition(static_cast<uint16_t>(position + 1));
}

void ReleaseEveryTrack() {
    // Releases all kPlayerChannels, not just the song's trackCount.
    for (int channel = 0; channel < kPlayerChannels; ++channel) KeyOffChannel(channel);
}

void SwitchTransportOff() {
    if (controlBar) controlBar->TransportOff();
}

// The return value decides whether the switch takes the new state. With no positions, Play stays
// off. Otherwise a set Pause is cleared so playback resumes; if Pause is not set, the position is
// restarted. Either way PlaySong follows.
bool PlayButton::CanSwitch(bool newState) {
    if (!SongHasPositions()) return false;
    if (!newState) {
        // Play stays on; a press while playing starts the position again.
        RestartCurrentPosition();
        return false;
    }
    PauseButton* pause = controlBar ? controlBar->pause : nullptr;
    if (pause && pause->on) {
        pause->SetOn(false);  // resume where playback stopped
    } else {
        RestartCurrentPosition();
    }
    door::PlaySong();
    return true;
}

void PlayButton::PaintLabel(Point origin) {
    gui::DrawContext dc = gui::ContextAt(origin, face, Disabled() ? 10 : 0);
    // Centre of the button: for a width of 24 it is cx = 11. The loop draws five columns, from 9
    // pixels tall at cx - 2 down to 1 pixel at cx + 2, which forms a triangle pointing right.
    int cx = (gui::RectWidth(rect) - 1) / 2, cy = (gui::RectHeight(rect) - 2) / 2;
    for (int i = 0; i < 5; ++i) gui::DrawVLine(dc, cx - 2 + i, cy - 4 + i, cy + 4 - i);
}

// Switching Pause on stops the player and turns Play off. Switching it off does nothing here;
// PlayButton clears Pause itself when it resumes. Every change is accepted.
bool PauseButton::CanSwitch(bool newState) {
    if (newState) {
        StopPlaying();
        if (controlBar && controlBar->play) controlBar->play->SetOn(false);
    }
    return true;
}

void PauseButton::PaintLabel(Point origin) {
    gui::DrawContext dc = gui::ContextAt(origin, 0, Disabled() ? 10 : 0);
    int cx = (gui::RectWidth(rect) - 1) / 2, cy = (gui::RectHeight(rect) - 2) / 2;
    // Setting the fill to the pen makes the two 2-pixel bars drawn by FillRect take the pen
    // colour.
    dc.fill = dc.pen;
    gui::FillRect(dc, Rect(cx - 3, cy - 4, cx - 2, cy + 4));
    gui::FillRect(dc, Rect(cx + 2, cy - 4, cx + 3, cy + 4));
}

// Stops the player, switches Play and Pause off, and releases every channel's note, in that order,
// before the button's own Action.
void StopButton::OnClick(uint32_t buttonsAndEvents) {
    StopPlaying();
    SwitchTransportOff();
    ReleaseEveryTrack();
    Action();
}

void StopButton::PaintContents(Point origin, bool pressed) {
    gui::DrawContext dc = gui::ContextAt(origin, 0, 0);
    int cx = (gui::RectWidth(rect) - 1) / 2, cy = (gui::RectHeight(rect) - 2) / 2;
    gui::FillRect(dc, Rect(cx - 3, cy - 3, cx + 3, cy + 3));
}

void RewindButton::PaintContents(Point origin, bool pressed) {
    gui::DrawContext dc = gui::ContextAt(origin, face, 0);
    int cx = (gui::RectWidth(rect) - 1) / 2, cy = (gui::RectHeight(rect) - 2) / 2;
    // Two triangles side by side, each growing from 1 pixel at its left to 7 pixels at its right,
    // so both point left.
    for (int i = 0; i < 4; ++i) {
        gui::DrawVLine(dc, cx - 4 + i, cy - i, cy + i);
        gui::DrawVLine(dc, cx + i, cy - i, cy + i);
    }
}

void ForwardButton::PaintContents(Point origin, bool pressed) {
    gui::DrawContext dc = gui::ContextAt(origin, face, 0);
    int cx = (gui::RectWidth(rect) - 1) / 2, cy = (gui::RectHeight(rect) - 2) / 2;
    // Two 7-pixel columns that each narrow to 1 pixel toward the right, so both point right.
    for (int i = 0; i < 4; ++i) {
        gui::DrawVLine(dc, cx - 3 + i, cy - 3 + i, cy + 3 - i);
        gui::DrawVLine(dc, cx + 1 + i, cy - 3 + i, cy + 3 - i);
    }
}

bool RepButton::CanSwitch(bool newState) {
    // Passes 1 or 0 to the player and always accepts the change.
    SetRepeatPattern(newState ? 1 : 0);
    return true;
}

// Values ---------------------------------------------------------------------

GlobalVolumeLift::GlobalVolumeLift(Rect rect) : gui::HorizontalLift(rect, &globalVolume, 0, 64, 24) { step = 1; }

// Passes the value the lift wrote into globalVolume on to the player.
void GlobalVolumeLift::Changed() { SetGlobalVolume(globalVolume); }

NumTrackCounter::NumTrackCounter(Rect rect)
    : gui::QuietTextFieldCounter(rect, &shown, 1, kMaxTracks, "%2i", gui::TextFieldReplaceOnType) {
    // Without a song, the field's initial value of 4 stays.
    if (const Song* song = door::SongForReading()) shown = song->trackCount;
}

void NumTrackCounter::Changed() {
    const Song* song = door::SongForReading();
    // Nothing is written when there is no song or the count has not changed. Otherwise shown takes
    // whatever SetTrackCount returns.
    if (!song || shown == song->trackCount) return;
    shown = door::SetTrackCount(door::ReadSong(), shown);
}

OctaveCounter::OctaveCounter(Rect rect)
    : gui::QuietTextFieldCounter(rect, &gui::editingOctave, 0, 9, "%i", gui::TextFieldReplaceOnType) {}

// Three digits, 0 to 255. 0 and any number above instrumentCount mean no current instrument, as
// CurrentInstrumentRecord checks.
InstrumentCounter::InstrumentCounter(Rect rect)
    : gui::QuietTextFieldCounter(rect, &currentInstrument, 0, 255, "%03i", gui::TextFieldReplaceOnType) {}

InstrNameField2::InstrNameField2(Rect rect)
    : gui::QuietTextField(rect, "", kNameSize - 1, 0, gui::Font8x16, gui::TextProportional) {
    // Lets Mouse see right presses as well as left ones, because both can open the instrument
    // list.
    eventMask = gui::EventLeftPressed | gui::EventRightPressed;
}

namespace {

const Instrument* CurrentInstrumentRecord() {
    const Song* song = door::SongForReading();
    // Numbers start at 1, so currentInstrument 1 maps to instruments[0]; 0, values above
    // instrumentCount and a missing song all give null.
    if (!song || currentInstrument < 1 || currentInstrument > song->instrumentCount) return nullptr;
    return &song->instruments[currentInstrument - 1];
}

// The instrument list's name field edits the same name: both keep their
// keys' run as one step of the list's history.
constexpr int kNameRun = 200;

}  // namespace

std::string InstrNameField2::CurrentName() const {
    const Song* song = door::SongForReading();
    if (!song || currentInstrument < 1 || currentInstrument > song->instrumentCount) return {};
    const char* name = song->instruments[currentInstrument - 1].name;
    return std::string(name, strnlen(name, kNameSize - 1));
}

void InstrNameField2::Follow() {
    // Leaves the text alone while the user is typing, so the field does not overwrite keystrokes
    // in progress.
    if (!Editing() && text != CurrentName()) SetText(CurrentName());
}

bool InstrNameField2::OnKey(uint32_t key) {
    const bool taken = gui::QuietTextField::OnKey(key);
    const Instrument* instrument = CurrentInstrumentRecord();
    // A record is made only when the base field took the key, an instrument is current and the
    // text now differs. The PropertyUndo is created before WriteName and lasts to the end of the
    // block, so it spans the write.
    if (taken && instrument && text != CurrentName()) {
        PropertyUndo undo(*instrument, kNameRun, "instrument name", {kInstrumentListScope, InstrumentListKey()});
        door::WriteName(instrument->name, kNameSize, text);
    }
    return taken;
}

bool InstrNameField2::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    const Song* song = door::SongForReading();
    const uint16_t events = gui::EventsOf(buttonsAndEvents);
    // A right press, or a left press with no current instrument, opens the list; any other event
    // is handled as plain text editing.
    const bool choose = (events & gui::EventRightPressed) || ((events & gui::EventLeftPressed) && !CurrentInstrumentRecord());
    if (!choose) return gui::QuietTextField::Mouse(inside, local, buttonsAndEvents, origin);
    if (!song) return true;
    gui::Menu menu;
    // Menu entries that fit on the screen at 16 pixels each, less one; with ScreenMaxY 479 that is
    // 480 / 16 - 1 = 29.
    int room = (gui::ScreenMaxY + 1) / 16 - 1;
    for (int i = 0; i < song->instrumentCount && menu.Count() < room; ++i) {
        const Instrument& instrument = song->instruments[i];
        if (!WorthListing(instrument)) continue;
        char text[64];
        // Instrument 7 named "Bass" appears as "007 Bass"; at most kNameSize - 1 bytes of the name
        // are read.
        std::snprintf(text, sizeof text, "%03i %.*s", i + 1, kNameSize - 1, instrument.name);
        menu.Add(new InstrumentChoice(text, i + 1));
    }
    // Returns true even with no song or an empty list, so the press is used up either way.
    if (menu.Count() > 0) gui::PopupMenu(menu, origin);
    return true;
}

void LibraryButton::Action() {
    constexpr int kLibraryEntry = 10;
    // Nothing happens when window entry 10 is not set.
    if (WindowEntry* entry = windowEntries[kLibraryEntry]) entry->Execute();
}

void MainCloseButton::Action() {
    // Only raises the manager's quit flag; nothing is closed here.
    if (mainManager) mainManager->quitFlag = 1;
}

void MainCloseButton::PaintContents(Point origin, bool pressed) {
    gui::DrawContext dc = gui::ContextAt(origin, face, 0);
    int width = gui::RectWidth(rect), height = gui::RectHeight(rect);
    // Two lines per diagonal, one pixel apart, draw a 2-pixel-wide cross inset 4 pixels from the
    // edges.
    gui::DrawLine(dc, 4, 4, width - 6, height - 6);
    gui::DrawLine(dc, 5, 4, width - 5, height - 6);
    gui::DrawLine(dc, 4, height - 6, width - 6, 4);
    gui::DrawLine(dc, 5, height - 6, width - 5, 4);
}

NewMenu::NewMenu(Rect rect) : gui::PullDownMenu(rect, new gui::Menu) {
    // The face shows label_, which is not one of the menu's entries.
    chosen = &label_;
    menu->Add(new gui::FunctionMenuItem("Module", NewModuleCommand));
    menu->Add(new gui::FunctionMenuItem("Song", NewSongCommand));
    menu->Add(new gui::FunctionMenuItem("Instruments", NewInstrumentsCommand));
}

void NewMenu::Chose(gui::MenuItem* item) {
    // The face always reads "New"; the entry only runs.
    SetChosen(&label_);
    // A null item means nothing was chosen.
    if (item) item->Execute();
}

// The bar ----------------------------------------------------------------------

ControlBar::ControlBar(Rect rect) : gui::Window(rect) {
    layoutNumber = gui::kUnsavedLayout;
    // The title says what undo did from now on, not what it said before
    // the bar was made.
    historyMessageCount_ = editHistory.MessageCount();
    // A click on the bar leaves the keyboard with the window that had it.
    flags |= gui::WindowPassesKeys;
    // File buttons on the left of the status panel.
    Add(load = new gui::TextFunctionButton(Rect(2, 21, 41, 36), "Load", LoadModuleCommand));
    Add(save = new gui::TextFunctionButton(Rect(2, 38, 41, 53), "Save", SaveCommand));
    Add(newMenu = new NewMenu(Rect(2, 55, 41, 71)));

    // Transport to the right of the panel.
    Add(play = new PlayButton(Rect(290, 21, 313, 40)));
    Add(pause = new PauseButton(Rect(316, 21, 339, 40)));
    Add(stop = new StopButton(Rect(342, 21, 365, 40)));
    Add(rewind = new RewindButton(Rect(368, 21, 391, 40)));
    Add(forward = new ForwardButton(Rect(394, 21, 417, 40)));
    Add(rep = new RepButton(Rect(420, 21, 455, 40)));
    // Starts in step with the player's repeat setting.
    rep->on = GetRepeatPattern();

    // Global volume under the transport.
    Add(volume = new GlobalVolumeLift(Rect(306, 46, 439, 61)));
    // Each minus and plus button steps the lift or counter it is given.
    Add(new gui::LiftMinusButton(Rect(290, 46, 305, 61), volume));
    Add(new gui::LiftPlusButton(Rect(440, 46, 455, 61), volume));

    // Counters on the right; each number has two pixels before it.
    Add(tracks = new NumTrackCounter(Rect(552, 21, 569, 36)));
    Add(new gui::LiftMinusButton(Rect(518, 21, 533, 36), tracks));
    Add(new gui::LiftPlusButton(Rect(534, 21, 549, 36), tracks));
    Add(octave = new OctaveCounter(Rect(518, 38, 527, 53)));
    Add(new gui::LiftMinusButton(Rect(486, 38, 501, 53), octave));
    Add(new gui::LiftPlusButton(Rect(502, 38, 517, 53), octave));
    Add(instrument = new InstrumentCounter(Rect(598, 38, 623, 53)));
    Add(new gui::LiftMinusButton(Rect(566, 38, 581, 53), instrument));
    Add(new gui::LiftPlusButton(Rect(582, 38, 597, 53), instrument));
    // A 3D frame one pixel larger on every side than the name field placed inside it.
    Add(new gui::Rectangle3D(Rect(462, 55, 637, 71)));
    Add(instrumentName = new InstrNameField2(Rect(463, 56, 636, 70)));
    Add(library = new LibraryButton(Rect(574, 20, 637, 36)));

    Add(quitBox = new MainCloseButton(Rect(621, 1, 637, 16)));
    // Update resets Rep from the player only after songGeneration moves past this value.
    shownGeneration_ = songGeneration;
}

ControlBar::~ControlBar() {
    // Clears the global only when it points at this bar, so destroying any other bar leaves it
    // alone.
    if (controlBar == this) controlBar = nullptr;
}

namespace {

// The file the song was loaded from or saved to, without its directory.
std::string SongFileName() {
    // Splits only at '/': "/songs/a.xm" gives "a.xm", a path without a slash is returned whole,
    // and an empty path stays empty.
    const size_t slash = currentSongPath.rfind('/');
    return slash == std::string::npos ? currentSongPath : currentSongPath.substr(slash + 1);
}

// "name (file.xm)", or whichever of the two there is.
std::string SongAndFileName() {
    const std::string name = SongName(), file = SongFileName();
    if (file.empty()) return name;
    // Name "Intro" and file "a.xm" give "Intro (a.xm)".
    return name.empty() ? file : name + " (" + file + ")";
}

}  // namespace

// A star marks unsaved changes, as in the host window's title.
std::string ControlBar::TitleText() const {
    // A history message is shown only while editGeneration still equals the value recorded when
    // the message was taken, so the next edit brings back the normal title.
    if (!historyMessage_.empty() && historyMessageGeneration_ == door::editGeneration) return historyMessage_;
    return std::string(kTrackerTitle) + " - " + (songModified ? "*" : "") + SongAndFileName();
}

void ControlBar::FollowHistoryMessage() {
    // Only a change in the message count counts as new, and the edit generation current at that
    // moment is recorded with it.
    if (historyMessageCount_ == editHistory.MessageCount()) return;
    historyMessageCount_ = editHistory.MessageCount();
    historyMessage_ = editHistory.LastMessage();
    historyMessageGeneration_ = door::editGeneration;
}

// The host's title is UTF-8 text: the song's name is converted from the
// code page it is drawn in, and no control character is passed on.
std::string HostWindowTitle() {
    const Song* song = door::SongForReading();
    const std::string songName = song ? NameToUtf8(song->name, kNameSize - 1) : std::string();
    const std::string file = SongFileName();
    // Puts the file in parentheses after the name, the same way SongAndFileName does, but from the
    // UTF-8 name.
    std::string name = file.empty() ? songName : songName.empty() ? file : songName + " (" + file + ")";
    name = TerminalText(name);
    std::string title = name.empty() ? std::string(kTrackerTitle) : name + " - " + kTrackerTitle;
    // Unlike TitleText, the star comes first with a space and the tracker's name comes last:
    // modified, "Intro" and "a.xm" give "* Intro (a.xm) - " followed by kTrackerTitle.
    return songModified ? "* " + title : title;
}

void ControlBar::PaintTitle(Point at) {
    gui::DrawContext dc = gui::ContextAt(at, active ? 20 : 21, active ? 7 : 0);
    gui::DrawBox3D(dc, Rect(0, 0, Width() - 1, kTitleBottom), false);
    // The full text is stored before it is shortened, so Update compares whole titles.
    shownTitle_ = TitleText();
    // The text stops before the record indicator; a long one is shortened.
    constexpr size_t kTitleColumns = (580 - 8) / 8;
    std::string shown = shownTitle_;
    if (shown.size() > kTitleColumns) shown = shown.substr(0, kTitleColumns - 3) + "...";
    gui::DrawText(dc, 8, 1, gui::Font8x16, shown.c_str());
    // The record indicator: the pattern editor's edit mode.
    shownRecording_ = patternEditor && patternEditor->editMode;
    if (shownRecording_) {
        gui::DrawContext rec = gui::ContextAt(at, 4, 15);
        gui::FillRect(rec, Rect(580, 2, 615, 15));
        gui::DrawText(rec, 586, 1, gui::Font8x16, "REC");
    }
    // The quit box sits in the title row and is painted over it.
    quitBox->PaintLook(at + quitBox->rect.TopLeft(), false);
}

void ControlBar::Paint(Point at, Rect localRect) {
    gui::DrawContext dc = gui::ContextAt(at, kFace, 0);
    // Fills only the body below the title row, which PaintTitle draws itself.
    gui::FillRect(dc, Rect(0, kTitleBottom + 1, Width() - 1, Height() - 1));
    PaintTitle(at);
    DrawLabel(at, 466, 21, "Tracks");
    DrawLabel(at, 462, 38, "Oct");
    status.PaintAll(at, ReadStatusValues());
    // Widgets are drawn after the fill and the labels, so they end up on top.
    EventZoneManager::Redraw(at, localRect);
    // Recording these values keeps the next Update from redrawing the counters at once.
    shownOctave_ = gui::editingOctave;
    shownInstrument_ = currentInstrument;
}

bool ControlBar::Mouse(Point local, uint32_t buttonsAndEvents, Point at) {
    return EventZoneManager::Mouse(local, buttonsAndEvents, at);
}

bool ControlBar::Wheel(Point local, int notches, uint8_t modifiers, Point at) {
    return EventZoneManager::Wheel(local, notches, modifiers, at);
}

namespace {

gui::TextField* EditedField(gui::EventZoneManager& zones) {
    // Only a text field that is the active zone and is being edited counts.
    auto* field = dynamic_cast<gui::TextField*>(zones.active);
    return field && field->Editing() ? field : nullptr;
}

}  // namespace

bool ControlBar::Key(uint32_t key) {
    // Without a field being typed into, it returns false so the caller can pass the key on.
    if (!EditedField(*this)) return false;
    return EventZoneManager::Key(key, origin);
}

void ControlBar::Activate(bool nowActive) {
    // A number being typed is taken as it stands when another window is
    // clicked, so that the musical keyboard comes back.
    if (!nowActive) {
        // The field is left whenever the bar is deactivated, before the test below, so typing ends
        // even if active was already false.
        if (gui::TextField* field = EditedField(*this)) DrawOnBar([&] { field->Leave(origin); });
    }
    if (active == nowActive) return;
    active = nowActive;
    DrawOnBar([&] { PaintTitle(origin); });
}

template <typename Draw>
void ControlBar::DrawOnBar(Draw draw) {
    Point saved = gui::drawingOrigin;
    // Inside the window manager the bar draws through Begin/EndWindowDraw; otherwise only the
    // drawing origin is moved. In both cases the previous origin is restored afterwards.
    bool managed = gui::windowManager && gui::windowManager->IsOpen(this);
    if (managed) {
        gui::windowManager->BeginWindowDraw(this);
    } else {
        gui::drawingOrigin = origin;
    }
    draw();
    if (managed) gui::windowManager->EndWindowDraw();
    gui::drawingOrigin = saved;
}

// Runs every frame and sets the drawing origin directly rather than through DrawOnBar.
void ControlBar::Update() {
    if (midiInterface) midiInterface->Poll();
    Point saved = gui::drawingOrigin;
    gui::drawingOrigin = origin;
    status.Update(origin, ReadStatusValues());
    const Song* song = door::SongForReading();
    // Catches track counts changed from elsewhere, such as by a new song.
    if (song && tracks->shown != song->trackCount) tracks->SetValue(song->trackCount);
    if (shownOctave_ != gui::editingOctave) {
        shownOctave_ = gui::editingOctave;
        octave->Redraw();
    }
    if (shownInstrument_ != currentInstrument) {
        shownInstrument_ = currentInstrument;
        instrument->Redraw();
    }
    instrumentName->Follow();
    bool recording = patternEditor && patternEditor->editMode;
    // Takes any new history message before the title comparison, so the message shows on the same
    // frame.
    FollowHistoryMessage();
    if (shownTitle_ != TitleText() || shownRecording_ != recording) PaintTitle(origin);
    if (shownGeneration_ != songGeneration) {
        shownGeneration_ = songGeneration;
        rep->SetOn(GetRepeatPattern() != 0);
    }
    std::string hostTitle = HostWindowTitle();
    // The platform title is set only when the text changes, not on every frame.
    if (hostTitle != shownHostTitle_) {
        shownHostTitle_ = hostTitle;
        platform::SetWindowTitle(hostTitle.c_str());
    }
    gui::drawingOrigin = saved;
}

void ControlBar::SetSwitch(gui::SwitchButton* button, bool on) {
    DrawOnBar([&] {
        // The new state is stored while CanSwitch runs, then the old one is put back so SetOn
        // starts from the old state. The final state is the new one only if CanSwitch accepted it;
        // with no positions, PlayKey leaves Play off.
        bool old = button->on;
        button->on = on;
        bool accepted = button->CanSwitch(on);
        button->on = old;
        button->SetOn(accepted ? on : old);
    });
}

void ControlBar::PlayKey() {
    // Rep is set before Play so the player has the repeat mode before playback starts.
    SetSwitch(rep, false);
    SetSwitch(play, true);
}

void ControlBar::PlayPatternKey() {
    SetSwitch(rep, true);
    SetSwitch(play, true);
}

void ControlBar::PlayFromCursorKey() {
    // Pause on stops the player and turns Play off. Play then finds Pause on, clears it and calls
    // PlaySong without restarting the position, so playback continues from where it stopped.
    SetSwitch(pause, true);
    SetSwitch(play, true);
}

void ControlBar::StartPlaying() { SetSwitch(play, true); }

void ControlBar::TransportOff() {
    DrawOnBar([&] {
        play->SetOn(false);
        pause->SetOn(false);
    });
}
