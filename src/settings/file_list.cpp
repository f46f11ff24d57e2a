/*
 * Reads a directory into FileListEntry rows and shows them in a scrolling list. ReadFileList first
 * collects the subdirectories, then the files that match any of the filter's patterns. Each group
 * goes through FirstEntries, which keeps only the first names in name order up to the
 * kFileListEntries limit shared by both groups, and counts the rest. FileList holds the entries
 * and sizes the name column in MeasureNames. Each row gets a name, a long name when there is one,
 * and a right-aligned size. Selections and double clicks go to the FileListOwner, and an extra
 * last row tells how many entries were left out.
 */
#include "settings/file_list.h"

#include <algorithm>
#include <cctype>

#include "gui/dialog_box.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "platform/dos_directory.h"
#include "platform/dos_file.h"
#include "platform/file_status.h"
#include "song/formats/long_names.h"

namespace {

// Pixel widths: the name column never gets narrower than 120, the size column is 64 wide, and the
// gap goes after the widest name.
constexpr int kNarrowestNameColumn = 120;
constexpr int kSizeWidth = 64;
// A long name keeps at least this much of the row.
constexpr int kLongNameRoom = 120;
constexpr int kColumnGap = 8;

// By name without regard to case, then by the exact bytes, so the order is
// always the same.
bool NameOrder(const FileListEntry& a, const FileListEntry& b) {
    // For example, "abc" sorts before "ABD" (c < d), and "ab" before "ABC" because it is shorter.
    // "B" and "b" are equal without case, so the bytes decide and 'B' (66) comes before 'b' (98).
    const size_t length = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < length; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a.name[i]));
        const int y = std::tolower(static_cast<unsigned char>(b.name[i]));
        if (x != y) return x < y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

std::string PatternIn(const std::string& directory, const std::string& pattern) {
    return directory == "/" ? "/" + pattern : directory + "/" + pattern;
}

// The first `limit` entries in name order of all that are offered, found
// with memory for `limit` entries only; the others are counted.
class FirstEntries {
public:
    explicit FirstEntries(size_t limit) : limit_(limit) {}
    // kept_ is a heap ordered by NameOrder, so its front is the greatest name. Once the heap is
    // full, every further offer counts one as left out. A newcomer that sorts before the front
    // replaces the front, and the total stays right because the displaced entry is now the one
    // left out. With a limit of 0 nothing is kept and every entry is counted.
    void Offer(FileListEntry entry) {
        if (kept_.size() < limit_) {
            kept_.push_back(std::move(entry));
            std::push_heap(kept_.begin(), kept_.end(), NameOrder);
            return;
        }
        ++leftOut_;
        // The heap's front is the last in name order of those kept.
        if (kept_.empty() || !NameOrder(entry, kept_.front())) return;
        std::pop_heap(kept_.begin(), kept_.end(), NameOrder);
        kept_.back() = std::move(entry);
        std::push_heap(kept_.begin(), kept_.end(), NameOrder);
    }
    // Appends the kept entries, sorted.
    void MoveSortedTo(std::vector<FileListEntry>& entries) {
        // sort_heap leaves the kept entries in ascending name order, which is the order of the
        // list.
        std::sort_heap(kept_.begin(), kept_.end(), NameOrder);
        for (FileListEntry& entry : kept_) entries.push_back(std::move(entry));
        kept_.clear();
    }
    size_t LeftOut() const { return leftOut_; }

private:
    size_t limit_;
    std::vector<FileListEntry> kept_;
    size_t leftOut_ = 0;
};

// False only when the directory cannot be read. A readable directory in which the search finds
// nothing still gives true with no entries. Directories may fill the whole kFileListEntries limit.
bool AddDirectories(const std::string& directory, std::vector<FileListEntry>& entries, size_t& leftOut) {
    if (!platform::DirectoryReadable(directory.c_str())) return false;
    platform::DosFindData find;
    if (!platform::DosFindFirst(PatternIn(directory, "*").c_str(), platform::AttributeDirectory, find)) return true;
    FirstEntries first(kFileListEntries);
    do {
        if (!(find.attributes & platform::AttributeDirectory) || find.name == ".") continue;
        // ".." stays in every directory but the root, so the user can go up.
        if (find.name == ".." && directory == "/") continue;
        // A size of -1 marks the entry as a directory.
        first.Offer({find.name, std::string(), -1});
    } while (platform::DosFindNext(find));
    first.MoveSortedTo(entries);
    leftOut += first.LeftOut();
    return true;
}

// Whether an earlier pattern of the filter matched the name already.
bool ListedBefore(const std::vector<std::string>& patterns, size_t current, const std::string& name) {
    for (size_t i = 0; i < current; ++i)
        if (platform::MatchWildcard(patterns[i].c_str(), name.c_str())) return true;
    return false;
}

void AddFiles(const std::string& directory, const std::string& filter, std::vector<FileListEntry>& entries,
              size_t& leftOut) {
    // Every matching name is seen, so the list holds the first ones in name
    // order however many there are and in whatever order the directory
    // gives them.
    FirstEntries first(kFileListEntries - std::min<size_t>(entries.size(), kFileListEntries));
    const std::vector<std::string> patterns = SplitFilter(filter);
    for (size_t p = 0; p < patterns.size(); ++p) {
        LongNameListing listing;
        // Every listing runs to its end, so the cache is brought up to date.
        for (int more = OpenLongNameDirectory(PatternIn(directory, patterns[p]).c_str(), listing, 0); more == 0;
             more = NextLongName(listing)) {
            if (ListedBefore(patterns, p, listing.find.name)) continue;
            first.Offer({listing.find.name, listing.longName, static_cast<int64_t>(listing.find.size)});
        }
    }
    first.MoveSortedTo(entries);
    leftOut += first.LeftOut();
}

// A long name that only repeats the name says nothing more.
bool HasOwnLongName(const FileListEntry& entry) { return !entry.longName.empty() && entry.longName != entry.name; }

}  // namespace

// For example, "*.xm  *.mod " gives {"*.xm", "*.mod"}. Doubled or trailing spaces make empty
// pieces, and those are skipped. When no space is found, find returns npos and min turns it into
// the text's end.
std::vector<std::string> SplitFilter(const std::string& filter) {
    std::vector<std::string> patterns;
    size_t start = 0;
    while (start < filter.size()) {
        const size_t end = std::min(filter.find(' ', start), filter.size());
        if (end > start) patterns.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    return patterns;
}

// The entries and *leftOut are cleared even when false is returned. The directory must both exist
// and be readable before any files are read.
bool ReadFileList(const std::string& directory, const std::string& filter, std::vector<FileListEntry>& entries,
                  size_t* leftOut) {
    entries.clear();
    size_t left = 0;
    if (leftOut) *leftOut = 0;
    if (!platform::DosDirectoryExists(directory.c_str()) || !AddDirectories(directory, entries, left)) return false;
    AddFiles(directory, filter, entries, left);
    if (leftOut) *leftOut = left;
    return true;
}

// For example, 12 gives "... 12 more not listed".
std::string LeftOutNote(size_t leftOut) { return "... " + std::to_string(leftOut) + " more not listed"; }

// Takes one character at a time off the end until the text and "..." fit. When even "..." is too
// wide, the result is "..." alone.
std::string ElideText(const std::string& text, int width) {
    const auto fits = [width](const std::string& t) {
        return gui::TextWidth(gui::Font8x16, gui::TextProportional, t.c_str()) <= width;
    };
    if (fits(text)) return text;
    std::string cut = text;
    while (!cut.empty() && !fits(cut + "...")) cut.pop_back();
    return cut + "...";
}

FileList::FileList(gui::Rect rect, FileListOwner* owner)
    : VerticalScrollList(rect, kFileListRowHeight, 0), owner(owner) {
    // Only left presses and double clicks reach Mouse.
    eventMask = gui::EventLeftPressed | gui::EventLeftDoubleClick;
}

// The note of left-out entries is a row of its own, so 400 entries with 5 left out make 401 rows.
int FileList::RowCount() const { return static_cast<int>(entries.size()) + (leftOut > 0 ? 1 : 0); }

// For example, a list 400 pixels wide with some long names has room 400 - 64 - 120 = 216, and a
// widest name of 150 gives 158. When the room is under 120, std::max keeps the clamp's upper bound
// at 120, so the column is 120.
void FileList::MeasureNames() {
    int widest = 0;
    bool longNames = false;
    for (const FileListEntry& entry : entries) {
        widest = std::max(widest, gui::TextWidth(gui::Font8x16, gui::TextProportional, entry.Shown().c_str()));
        longNames = longNames || HasOwnLongName(entry);
    }
    const int room = gui::RectWidth(rect) - kSizeWidth - (longNames ? kLongNameRoom : 0);
    nameColumn = std::clamp(widest + kColumnGap, kNarrowestNameColumn, std::max(room, kNarrowestNameColumn));
}

// MeasureNames must run before the repaint, and itemCount must be set before SyncLift, so the lift
// and the rows follow the new entries.
void FileList::SetEntries(std::vector<FileListEntry> newEntries, size_t newLeftOut) {
    entries = std::move(newEntries);
    leftOut = newLeftOut;
    MeasureNames();
    itemCount = RowCount();
    firstVisible = 0;
    selected = -1;
    SyncLift();
    RepaintRows();
}

bool FileList::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    const uint16_t events = gui::EventsOf(buttonsAndEvents);
    // Presses above the list are ignored. Every event is reported as handled.
    if (!(events & (gui::EventLeftPressed | gui::EventLeftDoubleClick)) || local.y < 0) return true;
    const int index = local.y / rowHeight + firstVisible;
    // Presses on the note row or below the last visible row select nothing.
    if (index >= static_cast<int>(entries.size()) || local.y >= visibleRows * rowHeight) return true;
    // Uses the origin of the list's container, since the rows are repainted relative to it.
    gui::drawingOrigin = origin - rect.TopLeft();
    if (index != selected) Select(index);
    else if (owner) owner->Picked(index);
    // A double click first selects or re-reports the row, then confirms it.
    if ((events & gui::EventLeftDoubleClick) && owner) owner->Confirmed();
    return true;
}

void FileList::Select(int index) {
    // The note of entries left out is no entry to pick.
    if (leftOut > 0 && index >= static_cast<int>(entries.size())) {
        if (entries.empty()) return;
        index = static_cast<int>(entries.size()) - 1;
    }
    VerticalScrollList::Select(index);
    if (owner && selected >= 0) owner->Picked(selected);
}

void FileList::Paint(gui::Point origin, gui::Rect localRect) {
    VerticalScrollList::Paint(origin, localRect);
    // Shown only when there are no rows at all; a list whose entries were all left out still has
    // the note row.
    if (itemCount == 0) gui::DrawText(gui::ContextAt(origin, 0, 7), 8, 0, gui::Font8x16, "No file found");
}

void FileList::DrawItem(gui::Point origin, int index) {
    const int width = gui::RectWidth(rect);
    if (index >= static_cast<int>(entries.size())) {
        gui::DrawText(gui::ContextAt(origin, 0, 12), 1, 0, gui::Font8x16, ElideText(LeftOutNote(leftOut), width - 4).c_str());
        return;
    }
    const FileListEntry& entry = entries[static_cast<size_t>(index)];
    // The selected row is drawn with its colours swapped.
    const gui::DrawContext dc = gui::ContextAt(origin, index == selected ? 28 : 0, index == selected ? 0 : 7);
    // A name without a long name may run on to the size.
    const int nameRoom = (HasOwnLongName(entry) ? nameColumn : width - kSizeWidth) - 4;
    gui::DrawText(dc, 1, 0, gui::Font8x16, ElideText(entry.Shown(), nameRoom).c_str());
    // A long name starts at nameColumn and stops short of the size column.
    if (HasOwnLongName(entry))
        gui::DrawText(dc, nameColumn, 0, gui::Font8x16,
                      ElideText(entry.longName, width - nameColumn - kSizeWidth - 4).c_str());
    if (entry.IsDirectory()) return;
    const std::string size = std::to_string(entry.size);
    const int sizeWidth = gui::TextWidth(gui::Font8x16, gui::TextProportional, size.c_str());
    // Right-aligned 2 pixels from the list's right edge; directories show no size.
    gui::DrawText(dc, width - 2 - sizeWidth, 0, gui::Font8x16, size.c_str());
}

DeleteOutcome DeleteEntryAsking(const FileListEntry& entry, const std::string& path) {
    if (entry.IsDirectory()) {
        // Only "Yes" (answer 1) deletes; "No" and closing the box keep the entry.
        if (gui::MessageBox("Delete", "Delete directory " + entry.name + " from disk ?", "Yes,No") != 1)
            return DeleteOutcome::Kept;
        if (platform::DosRemoveDirectory(path.c_str()) == platform::DirectoryResult::Ok) return DeleteOutcome::Deleted;
        // The same message is shown whatever the cause of the failure.
        gui::MessageBox("Error", "Access denied.\nDirectory not empty.", "OK");
        return DeleteOutcome::Failed;
    }
    if (gui::MessageBox("Delete", "Delete file " + entry.name + " from disk ?", "Yes,No") != 1) return DeleteOutcome::Kept;
    if (platform::DosDelete(path.c_str())) return DeleteOutcome::Deleted;
    gui::MessageBox("Error", "Access denied.", "OK");
    return DeleteOutcome::Failed;
}
