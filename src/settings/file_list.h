// The list of a file dialog: the directories of the dialog's directory
// (in square brackets, sorted, first) and then the files matching its
// filter with their long names and sizes, at most kFileListEntries in all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/scroll_list.h"

constexpr int kFileListEntries = 400;
constexpr int kFileListRows = 10;
constexpr int kFileListRowHeight = 16;

struct FileListEntry {
    std::string name;      // as the file system has it
    std::string longName;  // "" when there is none
    int64_t size = -1;     // -1 for directories
    bool IsDirectory() const { return size < 0; }
    // The name as the list shows it: directories in square brackets.
    std::string Shown() const { return IsDirectory() ? "[" + name + "]" : name; }
};

// Asks before deleting the entry at `path` from disk (a directory must be
// empty) and tells the user when it cannot be deleted. Unless kept, the
// directory may have changed and its list wants reading again.
enum class DeleteOutcome { Kept, Deleted, Failed };
DeleteOutcome DeleteEntryAsking(const FileListEntry& entry, const std::string& path);

// The filter's patterns: space-separated wildcards ("*.xm *.mod").
std::vector<std::string> SplitFilter(const std::string& filter);

// Reads the entries of `directory` (absolute, without a trailing '/'
// except for the root). Patterns match without regard to case; hidden
// entries are left out. Of more than kFileListEntries entries, the first
// in name order are kept (directories first) and the others counted in
// *leftOut. False when the directory cannot be read.
bool ReadFileList(const std::string& directory, const std::string& filter, std::vector<FileListEntry>& entries,
                  size_t* leftOut = nullptr);
// The list's last row when entries were left out.
std::string LeftOutNote(size_t leftOut);

// A text cut at the end with "..." to fit `width` pixels of Font8x16.
std::string ElideText(const std::string& text, int width);

class FileListOwner {
public:
    virtual ~FileListOwner() = default;
    // A row was selected (press or keys).
    virtual void Picked(int index) = 0;
    // A double click on a row.
    virtual void Confirmed() = 0;
};

class FileList : public gui::VerticalScrollList {
public:
    FileList(gui::Rect rect, FileListOwner* owner);

    bool Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) override;
    void Paint(gui::Point origin, gui::Rect localRect) override;
    void DrawItem(gui::Point origin, int index) override;
    void Select(int index) override;

    // New entries: nothing selected, the first row on top, repainted.
    void SetEntries(std::vector<FileListEntry> newEntries, size_t newLeftOut = 0);
    // Sizes the name column to the longest name, within the room the long
    // names and the sizes leave (after the entries were set directly).
    void MeasureNames();
    // The entries, and a last row saying how many were left out.
    int RowCount() const;

    std::vector<FileListEntry> entries;
    size_t leftOut = 0;  // entries not listed: shown as the last row
    FileListOwner* owner;  // not owned; the dialog
    // Pixels of the name column; the long names follow it.
    int nameColumn = 120;
};
