/*
 * Runs a file-open dialog over the filesystem. It has place buttons, a shortened current-directory
 * line, the file list of the current filter, a name field and OK, Delete and Cancel. Confirm is
 * reached from Enter in the field, from the dialog's key handler or from OK. It either passes a
 * plain file path to Accept or treats the text as a directory to enter or a new wildcard filter.
 * EnterDirectory is the one path that changes `directory`, and it updates the directory line, the
 * place buttons and the list together. Redraws outside the normal paint set the global drawing
 * origin to the client area and restore it afterwards.
 */
#include "settings/load_dialog_box.h"

#include <algorithm>

#include "gui/draw.h"
#include "gui/font.h"
#include "gui/graphics.h"
#include "gui/keyboard.h"
#include "gui/busy_pointer.h"
#include "gui/window_manager.h"
#include "platform/dos_directory.h"
#include "platform/file_status.h"

namespace {

// Place labels longer than this are cut, for example to the first 12 characters of the last path
// component.
constexpr int kPlaceLabelCharacters = 12;
// Left edge of the place buttons, the directory line and the name field.
constexpr int kFieldX = 90;

// Splits on '/' and drops empty parts. "/a//b/" gives {"a", "b"}, and "" or "/" gives nothing.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) parts.push_back(path.substr(start, end - start));
        // After the last part `end` is path.size(), so `start` passes the end and the loop stops.
        start = end + 1;
    }
    return parts;
}

std::string LastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PlaceLabel(const std::string& place, const std::string& home) {
    // The root and the home directory get symbols instead of their last component.
    if (place == "/") return "/";
    if (place == home) return "~";
    std::string label = LastComponent(place);
    if (label.size() > kPlaceLabelCharacters) label = label.substr(0, kPlaceLabelCharacters);
    return label;
}

// The place holding `path`: the longest place that is a prefix of it.
int PlaceOf(const std::vector<std::string>& places, const std::string& path) {
    int best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        const std::string& place = places[i];
        // The appended "/" keeps "/home" from matching "/homework". "/" holds every path.
        const bool inside = place == "/" || path == place || path.compare(0, place.size() + 1, place + "/") == 0;
        // Among matches the longest place wins, and on equal length the earlier one stays. The
        // result is -1 when no place holds the path.
        if (inside && (best < 0 || place.size() > bestLength)) {
            best = static_cast<int>(i);
            bestLength = place.size();
        }
    }
    return best;
}

class PlaceGroup : public gui::RadioGroup {
public:
    PlaceGroup(int* variable, LoadDialogBox* dialog) : RadioGroup(variable), dialog(dialog) {}
    bool CanSelect(int value) override {
        // A radio choice counts only when its directory can be entered, and an out-of-range value
        // is refused.
        if (value < 0 || value >= static_cast<int>(dialog->places.size())) return false;
        return dialog->EnterDirectory(dialog->places[static_cast<size_t>(value)]);
    }
    LoadDialogBox* dialog;
};

class FileNameField : public gui::QuietTextField {
public:
    FileNameField(gui::Rect rect, LoadDialogBox* dialog) : QuietTextField(rect, "", 1024), dialog(dialog) {}
    bool OnKey(uint32_t key) override {
        if (key == gui::KeyEnter) {
            dialog->Confirm();
            return true;
        }
        // Escape cancels the dialog, whose field has the keyboard from the
        // start, rather than only the edit.
        if (key == gui::KeyEscape) return false;
        return QuietTextField::OnKey(key);
    }
    LoadDialogBox* dialog;
};

class ValidButton : public gui::TextButton {
public:
    ValidButton(gui::Rect rect, LoadDialogBox* dialog) : TextButton(rect, "OK"), dialog(dialog) {}
    void Action() override { dialog->Confirm(); }
    LoadDialogBox* dialog;
};

class DeleteButton : public gui::TextButton {
public:
    DeleteButton(gui::Rect rect, LoadDialogBox* dialog) : TextButton(rect, "Delete"), dialog(dialog) {}
    void Action() override { dialog->DeleteSelected(); }
    LoadDialogBox* dialog;
};

}  // namespace

// Rebuilds an absolute path with "." removed and ".." applied. With directory "/a/b", the input
// "../c/./d" gives "/a/c/d". A leading "~" stands for the home directory, and ".." above the root
// stays at "/".
std::string ResolvePath(const std::string& directory, const std::string& typed) {
    std::string full;
    if (typed == "~" || typed.compare(0, 2, "~/") == 0) full = platform::UserHomeDirectory() + typed.substr(1);
    else if (!typed.empty() && typed[0] == '/') full = typed;
    else full = directory + "/" + typed;
    std::vector<std::string> kept;
    for (const std::string& part : SplitPath(full)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string path;
    for (const std::string& part : kept) path += "/" + part;
    return path.empty() ? "/" : path;
}

// Drops leading components behind "/..." until the text fits `width` in the 8x16 proportional
// font. "/a/b/c" tries "/.../b/c" and then "/.../c". The last component alone is returned even
// when it is still too wide.
std::string ShortenDirectory(const std::string& directory, int width) {
    const auto fits = [width](const std::string& text) {
        return gui::TextWidth(gui::Font8x16, gui::TextProportional, text.c_str()) <= width;
    };
    if (fits(directory)) return directory;
    std::vector<std::string> parts = SplitPath(directory);
    for (size_t first = 1; first < parts.size(); ++first) {
        std::string text = "/...";
        for (size_t i = first; i < parts.size(); ++i) text += "/" + parts[i];
        if (fits(text)) return text;
    }
    return "/.../" + (parts.empty() ? std::string() : parts.back());
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

FileDialogSize FileDialogSizeFor(int screenWidth, int screenHeight) {
    // What a 640 x 480 screen leaves around the dialog stays free on any.
    constexpr int kSpareWidth = 640 - kFileDialogWidth;
    constexpr int kSpareHeight = 480 - kFileListRows * kFileListRowHeight;
    FileDialogSize size;
    size.width = std::clamp(screenWidth - kSpareWidth, kFileDialogWidth, kLargestFileDialogWidth);
    // Each extra kFileListRowHeight of screen height adds one list row, up to kMostFileListRows.
    // Smaller screens never go below the base count.
    size.rows = std::clamp((screenHeight - kSpareHeight) / kFileListRowHeight, kFileListRows, kMostFileListRows);
    return size;
}

LoadDialogBox::LoadDialogBox(std::string title, std::string* rememberedDirectory, std::string filter, int extra)
    : DialogBox(std::move(title)),
      rememberedDirectory(rememberedDirectory),
      filter(std::move(filter)),
      extra(extra),
      size(FileDialogSizeFor(gui::ScreenMaxX + 1, gui::ScreenMaxY + 1)) {
    // The start directory falls back from the remembered one to the current one, and then to "/".
    std::string start = rememberedDirectory ? *rememberedDirectory : std::string();
    directory = platform::CanonicalDirectory(start);
    if (directory.empty()) directory = platform::CanonicalDirectory(".");
    // assign(), not = "/": GCC 12 at -O3 misreads the literal assignment.
    if (directory.empty()) directory.assign(1, '/');
    places = platform::FilePlaces();
    placeIndex = PlaceOf(places, directory);

    const int y = extra;
    Add(new gui::Text(8, 8 + y, "Drive"));
    const std::string home = platform::UserHomeDirectory();
    auto* group = new PlaceGroup(&placeIndex, this);
    placeGroup_.reset(group);
    int x = kFieldX;
    for (size_t i = 0; i < places.size(); ++i) {
        const std::string label = PlaceLabel(places[i], home);
        const int width = 24 + gui::TextWidth(gui::Font8x16, gui::TextProportional, label.c_str()) + 8;
        // Place buttons are laid out left to right. Once one would pass the right margin, it and
        // all later places get no button.
        if (x + width > size.width - 4) break;
        Add(new gui::TextRadioButton(x, 8 + y, label, group, static_cast<int>(i)));
        x += width;
    }
    // The right edge of the fields, the list's bottom and the rows below it
    // follow the dialog's size.
    const int right = size.width - 9;
    const int listBottom = 56 + y + size.rows * kFileListRowHeight - 1;
    // `below` works out to extra plus the height of the rows added beyond kFileListRows. The name
    // row and buttons move down by that much.
    const int below = listBottom + 1 - (56 + kFileListRows * kFileListRowHeight);
    Add(new gui::Text(8, 32 + y, "Directory"));
    Add(directoryText = new gui::Text(gui::Rect(kFieldX, 32 + y, kFieldX + DirectoryTextWidth() - 1, 47 + y),
                                      ShortenDirectory(directory, DirectoryTextWidth())));
    // The list stops 16 pixels short of `right`, leaving the columns for its lift.
    Add(list = new FileList(gui::Rect(8, 56 + y, right - 16, listBottom), this));
    {
        gui::BusyPointer busy;
        ReadFileList(directory, this->filter, list->entries, &list->leftOut);
    }
    list->itemCount = list->RowCount();
    // Nothing is selected at first, so Delete does nothing until a row is picked.
    list->selected = -1;
    list->MeasureNames();
    Add(new gui::Rectangle3D(gui::Rect(7, 55 + y, right + 1, listBottom + 1)));
    Add(new gui::ListVerticalLift(gui::Rect(right - 15, 56 + y, right, listBottom), list));
    Add(new gui::Text(8, 224 + below, "Filename"));
    Add(nameField = new FileNameField(gui::Rect(kFieldX, 224 + below, right, 239 + below), this));
    Add(new DeleteButton(gui::Rect(8, 248 + below, 79, 267 + below), this));
    Add(new ValidButton(gui::Rect(right - 151, 248 + below, right - 80, 267 + below), this));
    Add(new gui::CancelButton(gui::Rect(right - 71, 248 + below, right, 267 + below), this));
}

// The directory line widens by as much as the dialog exceeds its base width.
int LoadDialogBox::DirectoryTextWidth() const { return size.width - kFileDialogWidth + kDirectoryTextWidth; }

int LoadDialogBox::RunDialog() {
    // The height grows by `extra` and by the added list rows, matching the layout built in the
    // constructor.
    return Run(size.width, kFileDialogHeight + extra + (size.rows - kFileListRows) * kFileListRowHeight);
}

// The base refuses every path, so Confirm never closes the dialog unless a subclass accepts.
bool LoadDialogBox::Accept(const std::string& path, bool foundAsDirectory) { return false; }

bool LoadDialogBox::Key(uint32_t key) {
    // The dialog's own key handling goes first. Only an Enter it leaves unhandled confirms.
    if (DialogBox::Key(key)) return true;
    if (key != gui::KeyEnter) return false;
    Confirm();
    return true;
}

void LoadDialogBox::Repaint(gui::EventZone* zone) {
    const gui::Point saved = gui::drawingOrigin;
    zone->Draw(ClientOrigin(), zone->rect);
    gui::drawingOrigin = saved;
}

void LoadDialogBox::ShowDirectory() {
    const std::string shown = ShortenDirectory(directory, DirectoryTextWidth());
    // An unchanged text is not redrawn.
    if (shown == directoryText->text) return;
    const gui::Point saved = gui::drawingOrigin;
    gui::drawingOrigin = ClientOrigin();
    directoryText->SetText(shown);
    gui::drawingOrigin = saved;
}

void LoadDialogBox::SelectPlaceOf(const std::string& path) {
    const int index = PlaceOf(places, path);
    if (index == placeIndex) return;
    placeIndex = index;
    // Every radio button of the place group is repainted, so the old choice clears and the new one
    // shows. With index -1 no button is marked.
    for (gui::EventZone* zone = head; zone; zone = zone->next) {
        auto* button = dynamic_cast<gui::RadioButton*>(zone);
        if (!button || button->group != placeGroup_.get()) continue;
        if (button->value == index) placeGroup_->selected = button;
        Repaint(button);
    }
}

void LoadDialogBox::RefreshList() {
    std::vector<FileListEntry> entries;
    size_t leftOut = 0;
    {
        gui::BusyPointer busy;
        // The directory is read into a new vector, and the list is replaced only once the read is
        // done.
        ReadFileList(directory, filter, entries, &leftOut);
    }
    const gui::Point saved = gui::drawingOrigin;
    gui::drawingOrigin = ClientOrigin();
    list->SetEntries(std::move(entries), leftOut);
    gui::drawingOrigin = saved;
}

bool LoadDialogBox::EnterDirectory(const std::string& path) {
    const std::string resolved = platform::CanonicalDirectory(path);
    // A path that does not resolve or cannot be read leaves the directory, buttons and list as
    // they were.
    if (resolved.empty() || !platform::DirectoryReadable(resolved.c_str())) return false;
    directory = resolved;
    ShowDirectory();
    SelectPlaceOf(directory);
    RefreshList();
    return true;
}

void LoadDialogBox::Picked(int index) {
    // A double or single pick of a row only fills the name field, and Confirm does the rest.
    if (index < 0 || index >= static_cast<int>(list->entries.size())) return;
    const gui::Point saved = gui::drawingOrigin;
    gui::drawingOrigin = ClientOrigin();
    nameField->SetText(list->entries[static_cast<size_t>(index)].name);
    gui::drawingOrigin = saved;
}

void LoadDialogBox::Confirm() {
    std::string name = nameField->text;
    // An empty field reapplies the filter, which has wildcards and so rereads the list. With both
    // empty, nothing happens.
    if (name.empty()) name = filter;
    if (name.empty()) return;
    const std::string path = ResolvePath(directory, name);
    const bool isDirectory = platform::DosDirectoryExists(path.c_str());
    // A trailing '/', an existing directory, or a leading '.' or '~' makes the text a path to
    // enter rather than a file to accept.
    const bool looksLikePath = name.back() == '/' || isDirectory || name[0] == '.' || name[0] == '~';
    if (!HasWildcard(name) && !looksLikePath) {
        if (Accept(path, false)) {
            // The next dialog opens where this file is.
            if (rememberedDirectory) *rememberedDirectory = path.substr(0, std::max<size_t>(1, path.rfind('/')));
            // The result and the close only follow when Accept returned true.
            if (result) *result = 1;
            if (manager && manager->top == this) manager->CloseTop();
        }
        return;
    }
    // A path: a directory to enter, or a last part with wildcards that
    // becomes the filter (a filter of several patterns has no '/').
    std::string newDirectory = path;
    std::string shownName;
    if (HasWildcard(name)) {
        const size_t slash = name.rfind('/');
        const std::string patterns = slash == std::string::npos ? name : name.substr(slash + 1);
        newDirectory = slash == std::string::npos ? directory : ResolvePath(directory, name.substr(0, slash + 1));
        filter = patterns;
        shownName = patterns;
    }
    const gui::Point saved = gui::drawingOrigin;
    gui::drawingOrigin = ClientOrigin();
    // A directory clears the field, and a wildcard entry leaves its patterns shown.
    nameField->SetText(shownName);
    gui::drawingOrigin = saved;
    // When the directory cannot be entered, the current one is reread so a changed filter still
    // takes effect.
    if (!EnterDirectory(newDirectory)) RefreshList();
}

void LoadDialogBox::DeleteSelected() {
    const int index = list->selected;
    if (index < 0 || index >= static_cast<int>(list->entries.size())) return;
    // The entry is copied because RefreshList replaces the list's entries.
    const FileListEntry entry = list->entries[static_cast<size_t>(index)];
    // The parent entry is never offered for deletion.
    if (entry.name == "..") return;
    const std::string path = ResolvePath(directory, entry.name);
    // The list is reread only when the entry was actually deleted.
    if (DeleteEntryAsking(entry, path) == DeleteOutcome::Kept) return;
    RefreshList();
}
