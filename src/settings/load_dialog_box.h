// The file dialog: a row of places (the root, the home directory, mounted
// volumes), the directory, the list of directories and matching files, the
// file-name field, and OK, Cancel and Delete. The dialog keeps its
// directory as its own state: the program's working directory never
// changes. Accept decides what a confirmed file name means.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/dialog_box.h"
#include "gui/frame.h"
#include "gui/text_field.h"
#include "gui/tick_box.h"
#include "settings/file_list.h"

// The client size on a 640 x 480 screen; on a larger screen the dialog
// grows with it, up to kLargestFileDialogWidth and kMostFileListRows rows.
constexpr int kFileDialogWidth = 464;
constexpr int kFileDialogHeight = 272;
constexpr int kDirectoryTextWidth = 372;
constexpr int kLargestFileDialogWidth = 1024;
constexpr int kMostFileListRows = 40;

// The client width and the list's rows a file dialog takes on a screen of
// this size: what a 640 x 480 screen gives, and more on larger screens.
struct FileDialogSize {
    int width;
    int rows;
};
FileDialogSize FileDialogSizeFor(int screenWidth, int screenHeight);

// A typed name made into an absolute path against `directory`: "~" is the
// home directory, "." and ".." and repeated slashes are resolved.
std::string ResolvePath(const std::string& directory, const std::string& typed);
// The directory as the dialog shows it: leading directories replaced by
// "/..." until it fits `width` pixels of Font8x16.
std::string ShortenDirectory(const std::string& directory, int width);
// Whether a name holds a wildcard.
bool HasWildcard(const std::string& name);

class LoadDialogBox : public gui::DialogBox, public FileListOwner {
public:
    // `rememberedDirectory` (owned by the caller) is where the dialog opens
    // ("" for the current directory); it becomes the dialog's directory
    // when a name is accepted. `extra` moves everything down (the save
    // dialog's format row).
    LoadDialogBox(std::string title, std::string* rememberedDirectory, std::string filter, int extra = 0);

    // A confirmed file name (an absolute path); true closes the dialog
    // with answer 1.
    virtual bool Accept(const std::string& path, bool foundAsDirectory);

    // Runs the dialog; 1 when a name was accepted.
    int RunDialog();

    // OK, Enter and double clicks.
    void Confirm();
    void DeleteSelected();
    // Makes `path` the dialog's directory and lists it; false (nothing
    // changed) when it cannot be read.
    bool EnterDirectory(const std::string& path);
    // Lists the dialog's directory again.
    void RefreshList();

    void Picked(int index) override;
    void Confirmed() override { Confirm(); }
    bool Key(uint32_t key) override;

    std::string* rememberedDirectory;  // not owned
    std::string directory;             // absolute
    std::string filter;
    int extra;
    FileDialogSize size;
    int placeIndex = -1;
    std::vector<std::string> places;

    gui::Text* directoryText = nullptr;
    FileList* list = nullptr;
    gui::TextField* nameField = nullptr;

protected:
    // How wide the directory's text may be.
    int DirectoryTextWidth() const;
    void SelectPlaceOf(const std::string& path);
    void Repaint(gui::EventZone* zone);
    void ShowDirectory();
    std::unique_ptr<gui::RadioGroup> placeGroup_;
};
