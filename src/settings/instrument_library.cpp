/*
 * Runs the instrument library window: LibraryList draws and picks the rows of the window's
 * directory, and InstrumentLibrary lays out the menus, buttons, lift and list and carries out what
 * they ask. Reading a directory goes through ReadList, which replaces the entries, resets the
 * selection and repaints; selecting a row through LibraryList::Select reaches EntrySelected, which
 * loads a preview instrument for the musical keyboard. Loading and saving act on the current
 * instrument of the song behind door::SongForReading. Any list change, deactivation, undo or load
 * first releases the preview, so at most one preview is held at a time.
 */
#include "settings/instrument_library.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "edit/edit_history.h"
#include "edit/instrument_list_edits.h"
#include "edit/song_door.h"
#include "gui/busy_pointer.h"
#include "gui/button.h"
#include "gui/config_record.h"
#include "gui/dialog_box.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/frame.h"
#include "gui/key_map.h"
#include "gui/keyboard.h"
#include "gui/lift_button.h"
#include "gui/mouse.h"
#include "gui/text_field.h"
#include "gui/widget_art.h"
#include "midi/note_routing.h"
#include "platform/dos_directory.h"
#include "platform/file_status.h"
#include "settings/application_hooks.h"
#include "settings/library_files.h"
#include "settings/load_dialog_box.h"
#include "song/formats/file_name_parts.h"
#include "song/formats/load_error.h"
#include "song/formats/sound_file_sample.h"
#include "song/song.h"
#include "sound/sample_store.h"

using gui::Point;
using gui::Rect;

namespace {

// Pixel sizes used by PlaceZones and DrawItem; the lift column is this wide at the list's right
// edge.
constexpr int kLiftWidth = 16;
constexpr int kLongNameX = 32;
constexpr int kSizeEndInset = 30;
constexpr int kTitleDirectoryWidth = 140;
// The most characters the "Make directory" name field takes.
constexpr int kMakeDirectoryNameLength = 12;
constexpr uint32_t kKeyEnter = gui::KeyEnter;

// A text button that calls one InstrumentLibrary member on its owner when pressed, so each button
// needs no class of its own.
class LibraryButtonZone : public gui::TextButton {
public:
    using Operation = void (InstrumentLibrary::*)();
    LibraryButtonZone(Rect rect, const char* label, InstrumentLibrary* owner, Operation operation)
        : gui::TextButton(rect, label), owner(owner), operation(operation) {}
    void Action() override { (owner->*operation)(); }
    InstrumentLibrary* owner;
    Operation operation;
};

// A choice menu whose items stand for the numbers 0, 1, ...
class LibraryChoiceMenu : public gui::SelectMenu {
public:
    using Chosen = void (*)(InstrumentLibrary*, int);
    // `chosen` is clamped into the item range, so an out-of-range index picks the first or last
    // item rather than none.
    LibraryChoiceMenu(Rect rect, const std::vector<std::string>& labels, int chosen, InstrumentLibrary* owner,
                      Chosen chosenFunction)
        : gui::SelectMenu(rect, MakeMenu(labels)), owner(owner), chosenFunction(chosenFunction) {
        // Not painted yet: the window paints it when it opens.
        this->chosen = menu->ItemAt(std::clamp(chosen, 0, std::max(0, menu->Count() - 1)));
    }
    // The item's index is found by walking the menu from its first item; a null item would count
    // every item, so the callback is only made for a real item.
    void Selected(gui::MenuItem* item) override {
        int index = 0;
        for (gui::MenuItem* at = menu->first; at && at != item; at = at->next) ++index;
        if (item) chosenFunction(owner, index);
    }
    static gui::Menu* MakeMenu(const std::vector<std::string>& labels) {
        auto* menu = new gui::Menu;
        for (const std::string& label : labels) menu->Add(new gui::MenuItem(label));
        return menu;
    }
    InstrumentLibrary* owner;
    Chosen chosenFunction;
};

class MakeDirectoryDialog : public gui::DialogBox {
public:
    // The field is placed right of its label; OK and Cancel sit below it, matching the 190 by 62
    // box that MakeDirectory runs.
    explicit MakeDirectoryDialog(std::string* name) : gui::DialogBox("Make directory"), name(name) {
        Add(new gui::Text(8, 8, "Name"));
        Add(field = new gui::QuietTextField(Rect(56, 8, 175, 23), "", kMakeDirectoryNameLength));
        Add(new gui::OKButton(Rect(8, 36, 67, 53), this));
        Add(new gui::CancelButton(Rect(80, 36, 139, 53), this));
    }
    // The typed text reaches the caller only when the dialog is destroyed, through the pointer
    // given at construction.
    ~MakeDirectoryDialog() override { *name = field->text; }
    std::string* name;
    gui::TextField* field = nullptr;
};

// currentInstrument is 1-based: instrument 1 is instruments[0]. Null without a song or when the
// number is outside 1..instrumentCount.
const Instrument* CurrentInstrumentRecord() {
    const Song* song = door::SongForReading();
    if (!song || currentInstrument < 1 || currentInstrument > song->instrumentCount) return nullptr;
    return &song->instruments[currentInstrument - 1];
}

// The steps name things of the current song: without one there is nothing
// to take back.
// The library's scope is the current instrument, into which it loads.
void TakeBackOrRedo(UndoKey which) {
    if (!door::SongForReading()) return;
    // Undo and redo are limited to steps recorded under the library's layout number for the
    // current instrument, so steps from other windows are untouched.
    const UndoScope scope{kLibraryLayoutNumber, InstrumentKey(currentInstrument)};
    if (which == UndoKey::Undo) editHistory.Undo(scope);
    else editHistory.Redo(scope);
}

int SelectedSampleIndex() { return InstrumentEditorSample(); }

// The format takes the file name first and the load error text second; the result is cut at 511
// characters.
std::string ErrorText(const char* format, const std::string& name) {
    char text[512];
    std::snprintf(text, sizeof text, format, name.c_str(), LoadErrorText(LoadError));
    return text;
}

// A sample file beyond 16 bits (float) whose values went past full scale
// was clipped on loading: said once it is in place.
void WarnOfClipping() {
    // Zero means the last loaded sample lost nothing, and no box is shown.
    const uint32_t clipped = LastSampleClippedValues();
    if (clipped == 0) return;
    char text[80];
    std::snprintf(text, sizeof text, "%u values were clipped\nto 16 bits", static_cast<unsigned>(clipped));
    gui::MessageBox("Warning", text, "OK");
}

// Returns the extension without its dot, in upper case: "bass.xi" gives "XI", a name without
// extension gives "".
std::string UpperExtension(const std::string& name) {
    std::string extension = SplitFileName(name.c_str()).extension;
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

// A name the user typed for a new directory: one component, never a way
// out of the library's directory.
bool IsPlainName(const std::string& name) {
    // Empty, "." and ".." are refused, and so is any name holding '/', a control character or DEL;
    // "a/b" therefore fails while "drums" passes.
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

LibraryList::LibraryList(Rect rect, InstrumentLibrary* owner)
    : gui::VerticalScrollList(rect, kLibraryRowHeight, 0), owner(owner) {
    // Only left presses and double clicks reach Mouse.
    eventMask = gui::EventLeftPressed | gui::EventLeftDoubleClick;
    // No row starts selected until ReadList fills the list.
    selected = -1;
}

bool LibraryList::Mouse(bool inside, Point local, uint32_t buttonsAndEvents, Point origin) {
    const uint16_t events = gui::EventsOf(buttonsAndEvents);
    // A double click loads whatever the first press of it selected.
    if (events & gui::EventLeftDoubleClick) {
        owner->LoadInstrument();
        return true;
    }
    if (!(events & gui::EventLeftPressed) || local.y < 0) return true;
    // The row under the pointer: with 14-pixel rows, y = 30 and firstVisible = 5 give index 2 + 5
    // = 7. Presses above the list, past the last entry or below the visible rows are ignored.
    const int index = local.y / rowHeight + firstVisible;
    if (index >= itemCount || local.y >= visibleRows * rowHeight) return true;
    // Set before Select so that the rows it repaints are drawn at the list's place on screen.
    gui::drawingOrigin = origin - rect.TopLeft();
    if (index != selected) Select(index);
    return true;
}

void LibraryList::Select(int index) {
    const int before = selected;
    gui::VerticalScrollList::Select(index);
    // The owner hears of a selection only when it moved to a valid row, so pressing the selected
    // row again plays nothing new.
    if (selected >= 0 && selected != before) owner->EntrySelected(selected);
}

void LibraryList::DrawItem(Point origin, int index) {
    const FileListEntry& entry = entries[static_cast<size_t>(index)];
    const int width = gui::RectWidth(rect);
    // The selected row is drawn with a different background.
    const gui::DrawContext dc = gui::ContextAt(origin, index == selected ? 28 : 0, 7);
    // Directories show only their shown text, elided to the row width.
    if (entry.IsDirectory()) {
        gui::DrawText(dc, 1, 0, gui::Font8x14, ElideText(entry.Shown(), width - 2).c_str());
        return;
    }
    const std::string size = std::to_string(entry.size);
    const int sizeWidth = gui::TextWidth(gui::Font8x14, gui::TextProportional, size.c_str());
    // The size is right-aligned 30 pixels before the row end; in a 260-pixel row a size 40 pixels
    // wide starts at x 190, and the name from x 32 is elided to 154 pixels.
    const int sizeX = width - kSizeEndInset - sizeWidth;
    // At most three letters of the extension fit before the name column at x 32.
    gui::DrawText(dc, 1, 0, gui::Font8x14, UpperExtension(entry.name).substr(0, 3).c_str());
    // The long name (the file's title) is preferred; the file name is shown when it has none.
    const std::string& shown = entry.longName.empty() ? entry.name : entry.longName;
    gui::DrawText(dc, kLongNameX, 0, gui::Font8x14, ElideText(shown, sizeX - kLongNameX - 4).c_str());
    gui::DrawText(dc, sizeX, 0, gui::Font8x14, size.c_str());
}

InstrumentLibrary::InstrumentLibrary(Rect rect, Rect* savedRect)
    : gui::SavedRealWindow(rect, "Inst. library", savedRect,
                           gui::StyleCloseButton | gui::StyleResizeHorizontal | gui::StyleResizeVertical) {
    layoutNumber = kLibraryLayoutNumber;
    minWidth = 300;
    // The smallest height holds four rows: 74 + 4 * 14 = 130.
    minHeight = kLibraryHeightWithoutRows + kLibraryMinimumRows * kLibraryRowHeight;
    int width = Width(), height = Height();
    // The starting rectangle is snapped to a whole number of rows before any zone is placed.
    AdjustSize(width, height);
    this->rect.x2 = static_cast<int16_t>(this->rect.x1 + width - 1);
    this->rect.y2 = static_cast<int16_t>(this->rect.y1 + height - 1);

    const std::string configured = config.instrumentDirectory;
    // A configured directory that does not resolve falls back to the current directory, and that
    // to "/".
    std::string start = configured.empty() ? std::string() : platform::CanonicalDirectory(configured);
    if (start.empty()) start = platform::CanonicalDirectory(platform::DosGetCurrentDirectory());
    directory = start.empty() ? "/" : start;
    places = platform::FilePlaces();

    const int clientWidth = ClientWidth();
    std::vector<std::string> placeLabels;
    for (const std::string& place : places) placeLabels.push_back(ElideText(place, 200));
    int placeIndex = 0;
    // A later place replaces the chosen one when it is a prefix of the directory and at least as
    // long, so "/home/u" wins over "/" for "/home/u/inst".
    for (size_t i = 0; i < places.size(); ++i)
        if (directory.compare(0, places[i].size(), places[i]) == 0 &&
            places[i].size() >= places[static_cast<size_t>(placeIndex)].size())
            placeIndex = static_cast<int>(i);
    // The top row is split into thirds: with a client width of 300, third is 97, the place menu
    // spans 0..96, the filter menu 101..197, and half is 47, giving Mkdir 202..248 and Del
    // 253..299.
    const int third = (clientWidth - 8) / 3;
    Add(new LibraryChoiceMenu(Rect(0, 0, third - 1, 15), placeLabels, placeIndex, this,
                              [](InstrumentLibrary* library, int index) { library->ChoosePlace(index); }));
    std::vector<std::string> filterLabels;
    for (const LibraryFilter& filter : kLibraryFilters) filterLabels.push_back(filter.label);
    Add(new LibraryChoiceMenu(Rect(third + 4, 0, 2 * third + 3, 15), filterLabels, 0, this,
                              [](InstrumentLibrary* library, int index) { library->ChooseFilter(index); }));
    const int half = (clientWidth - 2 * third - 8 - 4) / 2;
    Add(new LibraryButtonZone(Rect(2 * third + 8, 0, 2 * third + 7 + half, 15), "Mkdir", this,
                              &InstrumentLibrary::MakeDirectory));
    Add(new LibraryButtonZone(Rect(2 * third + 12 + half, 0, clientWidth - 1, 15), "Del", this,
                              &InstrumentLibrary::DeleteSelected));

    const int listBottom = kLibraryListTop + kLibraryMinimumRows * kLibraryRowHeight - 1;
    // PlaceZones below sets the list, lift and buttons from the window height; these rectangles
    // only hold the widths the zones keep.
    list = new LibraryList(Rect(0, kLibraryListTop, clientWidth - kLiftWidth - 3, listBottom), this);
    Add(list);
    lift = new gui::ListVerticalLift(Rect(0, 0, kLiftWidth - 1, 47), list);
    Add(lift);
    upButton_ = new gui::LiftUpButton(Rect(0, 0, kLiftWidth - 1, 15), lift);
    Add(upButton_);
    downButton_ = new gui::LiftDownButton(Rect(0, 0, kLiftWidth - 1, 15), lift);
    Add(downButton_);

    bottomRow_.push_back(new LibraryButtonZone(Rect(0, 0, 51, 15), "Load I", this, &InstrumentLibrary::LoadInstrument));
    bottomRow_.push_back(new LibraryButtonZone(Rect(0, 0, 51, 15), "Save I", this, &InstrumentLibrary::SaveInstrument));
    // The chosen index is stored as instrumentFormat: 0 saves QZI, 1 saves XI.
    bottomRow_.push_back(new LibraryChoiceMenu(Rect(0, 0, 39, 15), {"QZI", "XI"}, 0, this,
                                               [](InstrumentLibrary* l, int index) { l->instrumentFormat = index; }));
    bottomRow_.push_back(new LibraryButtonZone(Rect(0, 0, 51, 15), "Load S", this, &InstrumentLibrary::LoadSample));
    bottomRow_.push_back(new LibraryButtonZone(Rect(0, 0, 51, 15), "Save S", this, &InstrumentLibrary::SaveSample));
    // The chosen index is stored as sampleFormat: 0 saves QZS, 1 saves SMP.
    bottomRow_.push_back(new LibraryChoiceMenu(Rect(0, 0, 39, 15), {"QZS", "SMP"}, 0, this,
                                               [](InstrumentLibrary* l, int index) { l->sampleFormat = index; }));
    for (gui::EventZone* zone : bottomRow_) Add(zone);
    PlaceZones(Height());
    RenewTitle();
    // Reading the list last means the title, zones and lift are set when it is filled; RepaintList
    // paints nothing while the window is not open.
    ReadList();
}

InstrumentLibrary::~InstrumentLibrary() { ReleasePreview(); }

int InstrumentLibrary::VisibleRows() const {
    // The same row count as AdjustSize, from the current height, never below four.
    return std::max(kLibraryMinimumRows, (Height() - kLibraryHeightWithoutRows) / kLibraryRowHeight);
}

void InstrumentLibrary::AdjustSize(int& width, int& height) {
    (void)width;
    // Only the height is snapped: 150 gives (150 - 74) / 14 = 5 rows, so 74 + 70 = 144, while 200
    // stays 200 with 9 rows.
    const int rows = std::max(kLibraryMinimumRows, (height - kLibraryHeightWithoutRows) / kLibraryRowHeight);
    height = kLibraryHeightWithoutRows + rows * kLibraryRowHeight;
}

void InstrumentLibrary::PlaceZones(int height) {
    const int clientWidth = ClientWidth();
    const int rows = std::max(kLibraryMinimumRows, (height - kLibraryHeightWithoutRows) / kLibraryRowHeight);
    // The last row's pixel: four rows give 20 + 56 - 1 = 75.
    const int bottom = kLibraryListTop + rows * kLibraryRowHeight - 1;
    const int liftX = clientWidth - kLiftWidth;
    list->rect = Rect(0, kLibraryListTop, liftX - 3, bottom);
    list->visibleRows = rows;
    upButton_->rect = Rect(liftX, kLibraryListTop, clientWidth - 1, kLibraryListTop + 15);
    // The up button takes the list's first 16 pixels and the down button its last 16, and the lift
    // fills between; four rows give up 20..35, lift 36..59, down 60..75.
    lift->rect = Rect(liftX, kLibraryListTop + 16, clientWidth - 1, std::max(kLibraryListTop + 16, bottom - 16));
    downButton_->rect = Rect(liftX, bottom - 15, clientWidth - 1, bottom);
    // When the list would end above the last row, the last entry moves to
    // the bottom.
    list->firstVisible = std::clamp(list->firstVisible, 0, list->LastFirstVisible());
    SyncLiftQuietly();
    // The bottom row sits five pixels under the list; each zone keeps its width with two pixels
    // between, so the six zones span 298 pixels.
    const int y = bottom + 5;
    int x = 0;
    for (gui::EventZone* zone : bottomRow_) {
        const int width = gui::RectWidth(zone->rect);
        zone->rect = Rect(x, y, x + width - 1, y + 15);
        x += width + 2;
    }
}

// The lift's range and value without painting: the window paints it.
void InstrumentLibrary::SyncLiftQuietly() {
    lift->minimum = 0;
    lift->maximum = list->LastFirstVisible();
    lift->page = list->visibleRows;
    // The base ValueLink::SetValue is called by name so that the lift does not draw itself at each
    // layout.
    lift->gui::ValueLink::SetValue(list->firstVisible);
}

void InstrumentLibrary::Moved(Rect newRect) { PlaceZones(newRect.y2 - newRect.y1 + 1); }

void InstrumentLibrary::RenewTitle() {
    SetTitle("Inst. library - " + ShortenDirectory(directory, kTitleDirectoryWidth));
}

void InstrumentLibrary::RepaintList() {
    // Before the window is opened (as from the constructor) there is nothing to paint.
    if (!manager || !manager->IsOpen(this)) return;
    // The title, the rows and the lift all change with a new list.
    manager->BeginWindowDraw(this);
    PaintAll();
    manager->EndWindowDraw();
}

void InstrumentLibrary::Paint(Point at, Rect localRect) {
    // The rectangle may have been set without Moved (a saved height).
    PlaceZones(Height());
    gui::SavedRealWindow::Paint(at, localRect);
}

void InstrumentLibrary::ReadList() {
    // The preview belongs to an entry of the list about to be replaced.
    ReleasePreview();
    std::vector<FileListEntry> entries;
    {
        gui::BusyPointer busy;
        // The busy pointer shows only while the directory is read.
        ReadFileList(directory, kLibraryFilters[filterIndex].patterns, entries);
    }
    list->entries = std::move(entries);
    list->itemCount = static_cast<int>(list->entries.size());
    list->firstVisible = 0;
    // The first entry is selected directly, not through Select, so reading a directory plays no
    // preview.
    list->selected = list->itemCount > 0 ? 0 : -1;
    SyncLiftQuietly();
    RepaintList();
}

bool InstrumentLibrary::EnterDirectory(const std::string& path) {
    const std::string resolved = platform::CanonicalDirectory(path);
    // A path that does not resolve or cannot be read leaves directory, title and list as they
    // were.
    if (resolved.empty() || !platform::DirectoryReadable(resolved.c_str())) return false;
    directory = resolved;
    RenewTitle();
    ReadList();
    return true;
}

void InstrumentLibrary::ChoosePlace(int index) {
    if (index < 0 || index >= static_cast<int>(places.size())) return;
    EnterDirectory(places[static_cast<size_t>(index)]);
}

void InstrumentLibrary::ChooseFilter(int index) {
    // Out-of-range indexes are clamped to a valid filter before the list is read again.
    filterIndex = std::clamp(index, 0, kLibraryFilterCount - 1);
    ReadList();
}

const FileListEntry* InstrumentLibrary::SelectedEntry() const {
    if (list->selected < 0 || list->selected >= static_cast<int>(list->entries.size())) return nullptr;
    return &list->entries[static_cast<size_t>(list->selected)];
}

void InstrumentLibrary::ReleasePreview() { ReleasePreviewInstrument(preview); }

void InstrumentLibrary::EntrySelected(int index) {
    ReleasePreview();
    // Keys typed ahead: only the entry the user stops at is heard.
    if (gui::KeyAvailable() || index < 0 || index >= static_cast<int>(list->entries.size())) return;
    const FileListEntry& entry = list->entries[static_cast<size_t>(index)];
    if (entry.IsDirectory()) return;
    {
        gui::BusyPointer busy;
        // The musical keyboard stays off while the preview loads.
        gui::MusicalKeyboardOff keyboardOff;
        preview = LoadPreviewInstrument(LibraryPath(directory, entry.name));
    }
    // What was typed while the file was read is dropped, so that a held
    // key stops where it was released.
    while (gui::KeyAvailable()) gui::GetKey();
    if (!preview) return;
    // previewInstrument is only pointed at the preview once it loaded.
    Relayout();
    previewInstrument = preview;
}

bool InstrumentLibrary::Key(uint32_t key) {
    // The undo keys take back the last instrument or sample loaded here.
    if (const UndoKey which = UndoKeyOf(gui::KeyMapCode(key)); which != UndoKey::None) {
        // The undone load also drops the preview and tells the rest of the program the instruments
        // changed.
        TakeBackOrRedo(which);
        ReleasePreview();
        NoteInstrumentsChanged();
        return true;
    }
    if (key == kKeyEnter) {
        LoadInstrument();
        return true;
    }
    // Set so that the list draws at this window's client area when a key moves the selection.
    gui::drawingOrigin = ClientOrigin();
    if (list->OnKey(key)) return true;
    return gui::SavedRealWindow::Key(key);
}

void InstrumentLibrary::Activate(bool active) {
    if (!active) ReleasePreview();
    gui::SavedRealWindow::Activate(active);
}

void InstrumentLibrary::LoadInstrument() {
    const FileListEntry* selected = SelectedEntry();
    if (!selected || !door::SongForReading()) return;
    // Copied because entering a directory replaces list->entries, which would leave `selected`
    // pointing at freed storage.
    const FileListEntry entry = *selected;
    if (entry.IsDirectory()) {
        // ".." is resolved against the directory; other directories are joined to it.
        EnterDirectory(entry.name == ".." ? ResolvePath(directory, "..") : LibraryPath(directory, entry.name));
        return;
    }
    if (!CurrentInstrumentRecord()) {
        // With no current instrument a new one is added to the song and becomes current as its
        // last instrument; if adding fails nothing is loaded.
        if (!AddInstrument(door::ReadSong())) return;
        currentInstrument = door::ReadSong().instrumentCount;
    }
    const Instrument* instrument = CurrentInstrumentRecord();
    // An instrument used in a pattern is only replaced after "Yes" (answer 1), and only when the
    // configuration asks for confirmation.
    if (instrument->usedInPattern && config.confirmReplace) {
        char question[64];
        std::snprintf(question, sizeof question, "Instrument %i used\nReplace ?", static_cast<int>(currentInstrument));
        if (gui::MessageBox("Warning", question, "Yes,No") != 1) return;
    }
    ReleasePreview();
    int result;
    {
        gui::BusyPointer busy;
        gui::MusicalKeyboardOff keyboardOff;
        // The instrument is replaced from the file under the busy pointer with the musical
        // keyboard off.
        result = ReplaceInstrumentFromFile(door::ReadSong(), currentInstrument, LibraryPath(directory, entry.name),
                                           entry.name);
    }
    if (result != LoadOk) {
        gui::MessageBox("Error", ErrorText("Error while loading %s :\n%s.", entry.name), "OK");
        return;
    }
    WarnOfClipping();
    Relayout();
    NoteInstrumentsChanged();
    // An open instrument editor shows the new instrument from its start.
    RefreshInstrumentEditor();
}

void InstrumentLibrary::LoadSample() {
    const Instrument* instrument = CurrentInstrumentRecord();
    const FileListEntry* selected = SelectedEntry();
    // A sample loads only into an existing instrument; unlike LoadInstrument no instrument is
    // added.
    if (!instrument || !selected) return;
    const FileListEntry entry = *selected;
    ReleasePreview();
    int result;
    {
        gui::BusyPointer busy;
        gui::MusicalKeyboardOff keyboardOff;
        // The file replaces the sample selected in the instrument editor.
        result = ReplaceSampleFromFile(*instrument, SelectedSampleIndex(), LibraryPath(directory, entry.name),
                                       entry.name);
    }
    if (result != LoadOk) {
        gui::MessageBox("Error", ErrorText("Error while loading %s :\n%s.", entry.Shown()), "OK");
        return;
    }
    WarnOfClipping();
    Relayout();
    NoteInstrumentsChanged();
}

void InstrumentLibrary::SaveInstrument() {
    const Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument) return;
    // The file is named after the instrument with the chosen format's extension, in the library
    // directory.
    const std::string path = LibrarySavePath(directory, instrument->name, instrumentFormat == 1 ? ".xi" : ".qzi");
    int result;
    {
        gui::BusyPointer busy;
        result = SaveInstrumentFile(path, *instrument, instrumentFormat == 1);
    }
    if (result != LoadOk) {
        // Only the part after the last '/' is shown; a path without '/' gives rfind npos, and npos
        // + 1 wraps to 0, showing the whole path.
        gui::MessageBox("Error", ErrorText("Error while saving %s :\n%s.", path.substr(path.rfind('/') + 1)), "OK");
        return;
    }
    // The list is read again so that the saved file appears, which also resets the selection to
    // the first row.
    ReadList();
}

void InstrumentLibrary::SaveSample() {
    const Instrument* instrument = CurrentInstrumentRecord();
    if (!instrument) return;
    const int index = SelectedSampleIndex();
    // Nothing is saved when the selected sample index is past the instrument's samples.
    if (index >= instrument->sampleCount) return;
    const Sample& sample = instrument->samples[index];
    const std::string path = LibrarySavePath(directory, sample.name, sampleFormat == 1 ? ".smp" : ".qzs");
    int result;
    {
        gui::BusyPointer busy;
        result = SaveSampleFile(path, sample, sampleFormat == 1);
    }
    if (result != LoadOk) {
        gui::MessageBox("Error", ErrorText("Error while saving %s :\n%s.", path.substr(path.rfind('/') + 1)), "OK");
        return;
    }
    ReadList();
}

void InstrumentLibrary::MakeDirectory() {
    std::string name;
    auto* dialog = new MakeDirectoryDialog(&name);
    // Anything but OK (1) leaves the directory as it was.
    if (dialog->Run(190, 62) != 1) return;
    // Names refused by IsPlainName get the same message as a failed creation.
    if (!IsPlainName(name) ||
        platform::DosMakeDirectory(LibraryPath(directory, name).c_str()) != platform::DirectoryResult::Ok)
        gui::MessageBox("Error", "Cannot create directory.", "OK");
    // The list is read again even after a failure.
    ReadList();
}

void InstrumentLibrary::DeleteSelected() {
    const FileListEntry* selected = SelectedEntry();
    if (!selected) return;
    const FileListEntry entry = *selected;
    // Names starting with '.' are never deleted, which covers ".." and ".".
    if (entry.name.empty() || entry.name[0] == '.') return;
    const std::string path = LibraryPath(directory, entry.name);
    if (!platform::PathExists(path.c_str())) return;
    // DeleteEntryAsking puts the question; the list is read again only when the entry was not
    // kept.
    if (DeleteEntryAsking(entry, path) == DeleteOutcome::Kept) return;
    ReadList();
}
