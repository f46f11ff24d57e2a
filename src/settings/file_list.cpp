#include "settings/file_list.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "gui/draw.h"
#include "gui/font.h"
#include "gui/mouse.h"
#include "gui/widget_art.h"
#include "platform/dos_directory.h"
#include "platform/file_status.h"
#include "song/formats/long_names.h"

namespace {

constexpr int kLongNameX = 120;
constexpr int kSizeWidth = 64;

// By name without regard to case, then by the exact bytes, so the order is
// always the same.
bool NameOrder(const FileListEntry& a, const FileListEntry& b) {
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

bool AddDirectories(const std::string& directory, std::vector<FileListEntry>& entries) {
    if (!platform::DirectoryReadable(directory.c_str())) return false;
    platform::DosFindData find;
    if (!platform::DosFindFirst(PatternIn(directory, "*").c_str(), platform::AttributeDirectory, find)) return true;
    do {
        if (!(find.attributes & platform::AttributeDirectory) || find.name == ".") continue;
        if (find.name == ".." && directory == "/") continue;
        if (entries.size() < kFileListEntries) entries.push_back({find.name, std::string(), -1});
    } while (platform::DosFindNext(find));
    std::sort(entries.begin(), entries.end(), NameOrder);
    return true;
}

void AddFiles(const std::string& directory, const std::string& filter, std::vector<FileListEntry>& entries) {
    const size_t firstFile = entries.size();
    std::set<std::string> listed;
    for (const std::string& pattern : SplitFilter(filter)) {
        LongNameListing listing;
        // Every listing runs to its end, so the cache is brought up to date.
        for (int more = OpenLongNameDirectory(PatternIn(directory, pattern).c_str(), listing, 0); more == 0;
             more = NextLongName(listing)) {
            if (entries.size() >= kFileListEntries || !listed.insert(listing.find.name).second) continue;
            entries.push_back({listing.find.name, listing.longName, static_cast<int64_t>(listing.find.size)});
        }
    }
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(firstFile), entries.end(), NameOrder);
}

}  // namespace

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

bool ReadFileList(const std::string& directory, const std::string& filter, std::vector<FileListEntry>& entries) {
    entries.clear();
    if (!platform::DosDirectoryExists(directory.c_str()) || !AddDirectories(directory, entries)) return false;
    AddFiles(directory, filter, entries);
    return true;
}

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
    eventMask = gui::EventLeftPressed | gui::EventLeftDoubleClick;
}

void FileList::SetEntries(std::vector<FileListEntry> newEntries) {
    entries = std::move(newEntries);
    itemCount = static_cast<int>(entries.size());
    firstVisible = 0;
    selected = -1;
    SyncLift();
    RepaintRows();
}

bool FileList::Mouse(bool inside, gui::Point local, uint32_t buttonsAndEvents, gui::Point origin) {
    const uint16_t events = gui::EventsOf(buttonsAndEvents);
    if (!(events & (gui::EventLeftPressed | gui::EventLeftDoubleClick)) || local.y < 0) return true;
    const int index = local.y / rowHeight + firstVisible;
    if (index >= itemCount || local.y >= visibleRows * rowHeight) return true;
    gui::drawingOrigin = origin - rect.TopLeft();
    if (index != selected) Select(index);
    else if (owner) owner->Picked(index);
    if ((events & gui::EventLeftDoubleClick) && owner) owner->Confirmed();
    return true;
}

void FileList::Select(int index) {
    VerticalScrollList::Select(index);
    if (owner && selected >= 0) owner->Picked(selected);
}

void FileList::Paint(gui::Point origin, gui::Rect localRect) {
    VerticalScrollList::Paint(origin, localRect);
    if (itemCount == 0) gui::DrawText(gui::ContextAt(origin, 0, 7), 8, 0, gui::Font8x16, "No file found");
}

void FileList::DrawItem(gui::Point origin, int index) {
    const FileListEntry& entry = entries[static_cast<size_t>(index)];
    const int width = gui::RectWidth(rect);
    const gui::DrawContext dc = gui::ContextAt(origin, index == selected ? 28 : 0, index == selected ? 0 : 7);
    gui::DrawText(dc, 1, 0, gui::Font8x16, ElideText(entry.Shown(), kLongNameX - 4).c_str());
    if (!entry.longName.empty())
        gui::DrawText(dc, kLongNameX, 0, gui::Font8x16,
                      ElideText(entry.longName, width - kLongNameX - kSizeWidth - 4).c_str());
    if (entry.IsDirectory()) return;
    const std::string size = std::to_string(entry.size);
    const int sizeWidth = gui::TextWidth(gui::Font8x16, gui::TextProportional, size.c_str());
    gui::DrawText(dc, width - 2 - sizeWidth, 0, gui::Font8x16, size.c_str());
}
