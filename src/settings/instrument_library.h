// The instrument library window: the instrument and sample files of a
// directory with their titles, heard on the musical keyboard as soon as
// one is selected, loaded into the current instrument or its selected
// sample, and the current instrument or sample saved there; directories
// are made and entries deleted. The window keeps its directory as its own
// state: the program's working directory never changes.
#pragma once

#include <string>
#include <vector>

#include "gui/menu.h"
#include "gui/real_window.h"
#include "gui/scroll_list.h"
#include "settings/file_list.h"

struct Instrument;
class InstrumentLibrary;

constexpr int kLibraryLayoutNumber = 10;
constexpr int kLibraryRowHeight = 14;
constexpr int kLibraryMinimumRows = 4;
constexpr int kLibraryListTop = 20;          // client y of the first row
constexpr int kLibraryHeightWithoutRows = 74;  // window height around the rows

// The rows: directories in square brackets, then files with their
// extension, long name and size.
class LibraryList : public gui::VerticalScrollList {
public:
    LibraryList(gui::Rect rect, InstrumentLibrary* owner);
    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    void Select(int index) override;
    void DrawItem(gui::Point origin, int index) override;
    std::vector<FileListEntry> entries;
    InstrumentLibrary* owner;  // not owned
};

class InstrumentLibrary : public gui::SavedRealWindow {
public:
    // Opens on the configured instrument directory (else the current one).
    InstrumentLibrary(gui::Rect rect, gui::Rect* savedRect = nullptr);
    ~InstrumentLibrary() override;

    bool Key(uint32_t key) override;
    void Activate(bool active) override;
    void AdjustSize(int& width, int& height) override;
    void Moved(gui::Rect newRect) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;

    // Lists the directory again: selection and top row back to the first.
    void ReadList();
    // Makes `path` the library's directory (title and list follow); false
    // when it cannot be read (nothing changes).
    bool EnterDirectory(const std::string& path);
    void ChoosePlace(int index);
    void ChooseFilter(int index);

    // A row was selected: the old preview goes; the new entry is heard
    // unless another key is already waiting.
    void EntrySelected(int index);
    void ReleasePreview();

    void LoadInstrument();  // "Load I", Enter, double click
    void LoadSample();      // "Load S"
    void SaveInstrument();  // "Save I"
    void SaveSample();      // "Save S"
    void MakeDirectory();   // "Mkdir"
    void DeleteSelected();  // "Del"

    const FileListEntry* SelectedEntry() const;
    int VisibleRows() const;

    std::string directory;  // absolute
    int filterIndex = 0;
    int instrumentFormat = 0;  // 0 QZI, 1 XI
    int sampleFormat = 0;      // 0 QZS, 1 SMP
    std::vector<std::string> places;
    Instrument* preview = nullptr;  // owned; never part of the song
    LibraryList* list = nullptr;
    gui::ListVerticalLift* lift = nullptr;

private:
    void RenewTitle();
    void PlaceZones(int height);
    void SyncLiftQuietly();
    void RepaintList();
    gui::EventZone* upButton_ = nullptr;
    gui::EventZone* downButton_ = nullptr;
    std::vector<gui::EventZone*> bottomRow_;
};
