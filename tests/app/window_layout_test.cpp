// Every window and dialog of the tracker, opened as the user opens them on
// a desktop of each size (the fixed modes, and following a large window):
// each widget lies inside its window's client area, no two widgets share
// pixels unless one is a group drawn around the other, and painting the
// window changes no pixel outside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/control_bar.h"
#include "app/main_manager.h"
#include "app/tracker.h"
#include "edit/instrument_list_edits.h"
#include "editors/instrument_editor.h"
#include "editors/instruments.h"
#include "editors/sample_editor.h"
#include "editors/sample_list.h"
#include "gui/config_record.h"
#include "gui/container.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/desktop.h"
#include "gui/graphics.h"
#include "gui/pointer.h"
#include "gui/real_window.h"
#include "gui/window_layout.h"
#include "platform/sdl_video.h"
#include "settings/configuration_dialog.h"
#include "settings/disk_writer_dialog.h"
#include "settings/file_commands.h"
#include "settings/help.h"
#include "settings/load_dialog_box.h"
#include "settings/set_sound_device.h"
#include "settings/sound_file_dialog.h"
#include "tracker_fixture.h"

namespace {

using gui::Rect;

constexpr uint16_t kF9 = 0x43;
constexpr uint8_t kSentinel = 0xEE;

// Builds the failure text for a zone: its dynamic type name and inclusive corners, and for a text
// label its text in quotes. snprintf cuts anything past the 160-byte buffer, so a very long type
// name is shortened rather than overflowing.
std::string Describe(const gui::EventZone* zone) {
    const Rect& r = zone->rect;
    char text[160];
    std::snprintf(text, sizeof text, "%s (%d, %d)-(%d, %d)", typeid(*zone).name(), r.x1, r.y1, r.x2, r.y2);
    if (const auto* label = dynamic_cast<const gui::Text*>(zone)) return std::string(text) + " \"" + label->text + "\"";
    return text;
}

// Corners are inclusive, so a rectangle equal to the outer one counts as inside. No rectangle with
// x1 <= x2 fits in the empty {0, 0, -1, -1}, because it would need x1 >= 0 and x2 <= -1.
bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

// Bounds are inclusive, so rectangles sharing only an edge overlap: {0, 0, 5, 5} and {5, 0, 9, 5}
// meet on column 5 and count as overlapping.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// Zones a window lays on another one on purpose, each wholly on it: the
// names edited in place on their list's line.
using IntendedOverlaps = std::vector<const gui::EventZone*>;

// Only the instrument list and the instrument editor have a zone allowed over another (their name
// field). Every other window gets an empty list, so any overlap there must come from a group.
IntendedOverlaps IntendedOverlapsOf(gui::Window* window) {
    if (auto* list = dynamic_cast<Instruments*>(window)) return {list->nameField};
    if (auto* editor = dynamic_cast<InstrumentEditor*>(window)) return {editor->nameField};
    return {};
}

// A pair is excused only if one of the two is in the list and lies wholly inside the other. A name
// field that sticks out past the line it sits on still fails.
bool IsIntended(const IntendedOverlaps& intended, const gui::EventZone* a, const gui::EventZone* b) {
    for (const gui::EventZone* inner : intended)
        if ((a == inner && Inside(a->rect, b->rect)) || (b == inner && Inside(b->rect, a->rect))) return true;
    return false;
}

// Groups drawn around other widgets: a frame, a sunken outline, the pages
// of a tabbed container.
bool IsGroup(const gui::EventZone* zone) {
    return dynamic_cast<const gui::Frame*>(zone) || dynamic_cast<const gui::Rectangle3D*>(zone) ||
           dynamic_cast<const gui::Container*>(zone);
}

// The zones of one manager, checked against `area` (the same coordinates)
// and against each other; the pages of a container are checked in turn.
// `titleRow` holds the window's close box, above the client area.
void CheckZones(const gui::EventZoneManager& zones, Rect area, Rect titleRow, const IntendedOverlaps& intended,
                const std::string& where) {
    // Zones are collected in the manager's linked order, from head through next.
    std::vector<const gui::EventZone*> list;
    // Hidden zones (the channels window's rows below its edge) are left out.
    for (const gui::EventZone* zone = zones.head; zone; zone = zone->next)
        if (!(zone->flags & gui::ZoneNotDrawn)) list.push_back(zone);
    for (size_t i = 0; i < list.size(); ++i) {
        const gui::EventZone* zone = list[i];
        // A zone passes if it lies wholly in the client area or wholly in the title row. Pages and
        // frameless windows pass the empty {0, 0, -1, -1} as the title row, so for them only the
        // area counts.
        EXPECT_TRUE(Inside(zone->rect, area) || Inside(zone->rect, titleRow)) << where << ": " << Describe(zone) << " reaches outside (" << area.x1
                                              << ", " << area.y1 << ")-(" << area.x2 << ", " << area.y2 << ")";
        // Starting j at i + 1 tests each unordered pair once.
        for (size_t j = i + 1; j < list.size(); ++j) {
            const gui::EventZone* other = list[j];
            if (!Overlap(zone->rect, other->rect)) continue;
            // An overlap is allowed when either zone is a group that encloses the other, or when
            // the pair is an intended overlap. Two groups that merely cross each other still fail.
            const bool grouped = (IsGroup(zone) && Inside(other->rect, zone->rect)) ||
                                 (IsGroup(other) && Inside(zone->rect, other->rect)) ||
                                 IsIntended(intended, zone, other);
            EXPECT_TRUE(grouped) << where << ": " << Describe(zone) << " overlaps " << Describe(other);
        }
        // A container's pages are checked recursively in their own coordinates: the container's
        // extent shrunk by the inset on each side. For x1 = 10, x2 = 109 and an inset of 2, the
        // page runs from x 0 to 95.
        if (const auto* container = dynamic_cast<const gui::Container*>(zone)) {
            const int inset = gui::Container::kPageInset;
            const Rect page = {0, 0, static_cast<int16_t>(zone->rect.x2 - zone->rect.x1 - 2 * inset),
                               static_cast<int16_t>(zone->rect.y2 - zone->rect.y1 - 2 * inset)};
            for (size_t p = 0; p < container->pages.size(); ++p)
                CheckZones(*container->pages[p], page, {0, 0, -1, -1}, intended, where + " page " + std::to_string(p));
        }
    }
}

// Paints the window on a screen of sentinel pixels: nothing may change
// outside its rectangle.
void CheckPaintStaysInside(gui::Window& window, const std::string& where) {
    // The pointer is hidden and the box clip cleared before the sentinel fill, so the fill covers
    // the whole screen.
    gui::HidePointer();
    gui::ClearBoxClip();
    gui::DrawContext dc;
    dc.origin = {0, 0};
    dc.fill = kSentinel;
    const int width = gui::ScreenMaxX + 1, height = gui::ScreenMaxY + 1;
    gui::FillRect(dc, {0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)});
    // The drawing origin is saved around PaintAll and put back, so later drawing starts from the
    // same origin as before the paint.
    const gui::Point saved = gui::drawingOrigin;
    window.PaintAll();
    gui::drawingOrigin = saved;
    int outside = 0;
    gui::Point first{-1, -1};
    // Every screen pixel outside the window's inclusive rectangle that no longer holds the
    // sentinel is counted. Pixels inside the window may change freely.
    for (int16_t y = 0; y < height; ++y)
        for (int16_t x = 0; x < width; ++x) {
            if (x >= window.rect.x1 && x <= window.rect.x2 && y >= window.rect.y1 && y <= window.rect.y2) continue;
            if (gui::ScreenDC->GetPixel({x, y}) == kSentinel) continue;
            // The post-increment tests the old count, so only the first changed pixel is recorded
            // for the message.
            if (outside++ == 0) first = {x, y};
        }
    EXPECT_EQ(outside, 0) << where << ": painting changes pixels outside the window, the first at (" << first.x << ", "
                          << first.y << ")";
}

// Any failed check is reported under `where`, the window's menu text or a fixed label.
void CheckWindow(gui::Window* window, const std::string& where) {
    ASSERT_NE(window, nullptr) << where;
    // A framed window's zones use client coordinates starting at (0, 0). The close box is the one
    // thing allowed in the 18 rows above the client area, across its full width.
    if (auto* real = dynamic_cast<gui::RealWindow*>(window)) {
        const Rect client = {0, 0, static_cast<int16_t>(real->ClientWidth() - 1),
                             static_cast<int16_t>(real->ClientHeight() - 1)};
        const Rect titleRow = {0, -18, client.x2, -1};
        CheckZones(*real, client, titleRow, IntendedOverlapsOf(window), where);
    } else {
        // A frameless window (the control bar): its zones fill the window.
        auto* zones = dynamic_cast<gui::EventZoneManager*>(window);
        ASSERT_NE(zones, nullptr) << where;
        // A frameless window's zones are checked against its own width and height, with no title
        // row and no intended overlaps.
        CheckZones(*zones, {0, 0, static_cast<int16_t>(window->Width() - 1), static_cast<int16_t>(window->Height() - 1)},
                   {0, 0, -1, -1}, {}, where);
    }
    CheckPaintStaysInside(*window, where);
}

// The help directory is derived from this source file's own path by cutting at the last "/tests/":
// ".../tests/app/window_layout_test.cpp" becomes ".../data/help". If "/tests/" is absent, rfind
// gives npos and substr keeps the whole path.
std::string ShippedHelpDirectory() {
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/")) + "/data/help";
}

// A desktop: one of the fixed modes, or following the window on a host
// screen of this size.
struct DesktopCase {
    const char* name;
    // The host screen size, set before the tracker starts.
    int screenWidth, screenHeight;
    int mode;  // 0: following the window
    // The desktop size Start expects to find, in pixels.
    int width, height;
};

class WindowLayout : public TrackerTest, public ::testing::WithParamInterface<DesktopCase> {
protected:
    // For a fixed mode the tracker first starts following the window, then switches to that mode.
    // Either way the resulting desktop must match the case's width and height exactly.
    void Start() {
        const DesktopCase& desktop = GetParam();
        platform::SetHostScreenSizeForTest(desktop.screenWidth, desktop.screenHeight);
        ASSERT_EQ(TrackerTest::Start(), kTrackerRunning);
        if (desktop.mode != 0) {
            config.desktopFollowsWindow = 0;
            config.videoMode = desktop.mode;
            ASSERT_TRUE(gui::ApplyDesktopChoice());
        }
        ASSERT_EQ(gui::ScreenMaxX + 1, desktop.width);
        ASSERT_EQ(gui::ScreenMaxY + 1, desktop.height);
    }
};

// Every fixed mode is tried on a 640 x 480 host, so a mode may be smaller (640 x 400) or larger
// than the host screen. Only the two "Following" cases change the host size.
const DesktopCase kDesktops[] = {
    {"Following640x480", 640, 480, 0, 640, 480},       {"Mode640x400", 640, 480, gui::Mode640x400, 640, 400},
    {"Mode800x600", 640, 480, gui::Mode800x600, 800, 600}, {"Mode1024x768", 640, 480, gui::Mode1024x768, 1024, 768},
    {"Mode1280x1024", 640, 480, gui::Mode1280x1024, 1280, 1024},
    {"Following1920x1200", 1920, 1200, 0, 1920, 1200},
};

// The case's name becomes the test-name suffix, e.g.
// EveryToolWindowKeepsItsWidgetsInsideAndApart/Mode800x600.
INSTANTIATE_TEST_SUITE_P(Desktops, WindowLayout, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

TEST_P(WindowLayout, EveryToolWindowKeepsItsWidgetsInsideAndApart) {
    SetHelpDirectory(ShippedHelpDirectory());
    Start();
    std::vector<std::string> checked;
    // Slots with no entry or no factory are skipped, as are entries whose Execute opens no window.
    // The checked names are compared in slot order, so the expected list must follow the slots.
    for (int number = 0; number < kWindowEntrySlots; ++number) {
        WindowEntry* entry = windowEntries[number];
        if (!entry || !entry->factory) continue;
        entry->Execute();
        if (!entry->window) continue;
        CheckWindow(entry->window, entry->text);
        checked.push_back(entry->text);
        entry->Execute();  // closes it again: it is on top
    }
    EXPECT_EQ(checked, (std::vector<std::string>{"Scopes", "Instrument list", "Channels", "Module vars", "Pattern editor",
                                                 "Order", "Instrument library", "Instrument editor", "Help"}));
    // The help directory is cleared before the control bar is checked, so that the shipped help
    // does not stay set.
    SetHelpDirectory("");
    CheckWindow(controlBar, "control bar");
}

TEST_P(WindowLayout, TheSampleEditorKeepsItsWidgetsInsideAndApartDownToItsNarrowest) {
    Start();
    // The instrument editor needs an instrument with one sample before the sample editor can open
    // on instrument 1, sample 0.
    ASSERT_TRUE(AddInstrument(*currentSong));
    currentInstrument = 1;
    windowEntries[LayoutInstrumentEditor]->Execute();
    auto* instruments = dynamic_cast<InstrumentEditor*>(windowEntries[LayoutInstrumentEditor]->window);
    ASSERT_NE(instruments, nullptr);
    instruments->AddSample();
    ASSERT_EQ(currentSong->instruments[0].sampleCount, 1);
    SampleEditor* editor = OpenSampleEditor(1, 0);
    ASSERT_NE(editor, nullptr);
    CheckWindow(editor, "sample editor");
    // Setting x2 = x1 + minWidth - 1 makes the window exactly minWidth pixels wide. For x1 = 40
    // and minWidth = 300, x2 = 339; the height follows the same rule.
    Rect narrowest = editor->rect;
    narrowest.x2 = static_cast<int16_t>(narrowest.x1 + editor->minWidth - 1);
    narrowest.y2 = static_cast<int16_t>(narrowest.y1 + editor->minHeight - 1);
    mainManager->SetWindowRect(editor, narrowest);
    CheckWindow(editor, "sample editor at its smallest");
}

TEST_P(WindowLayout, EveryConfigurationPageKeepsItsWidgetsInsideAndApart) {
    Start();
    bool seen = false;
    // The check and the dialog's answer are set up before the key press that opens the dialog. The
    // callback reports false while the top window is something else and true once the
    // configuration dialog has been checked; `seen` shows afterwards that it ran.
    Then([&seen] {
        auto* dialog = dynamic_cast<EnvSetup*>(mainManager->top);
        if (!dialog) return false;
        CheckWindow(dialog, "configuration");
        seen = true;
        return true;
    });
    AnswerDialog("Close");
    PressKey(kF9);
    Turn();
    EXPECT_TRUE(seen);
}

TEST_P(WindowLayout, TheDiskWriterDialogKeepsItsWidgetsInsideAndApart) {
    Start();
    bool seen = false;
    Then([&seen] {
        // The disk writer dialog is accepted as any DialogBox on top.
        auto* dialog = dynamic_cast<gui::DialogBox*>(mainManager->top);
        if (!dialog) return false;
        CheckWindow(dialog, "disk writer");
        seen = true;
        return true;
    });
    RenderSettings settings;
    AskRenderSettings(settings);
    EXPECT_TRUE(seen);
}

TEST_P(WindowLayout, TheFileDialogsKeepTheirWidgetsInsideAndApart) {
    Start();
    struct Dialog {
        const char* name;
        void (*run)();
    };
    const Dialog dialogs[] = {
        {"load", LoadModuleCommand},
        {"save", SaveAsCommand},
        {"render", RenderToWavCommand},
        {"sound file", [] { LoadSampleThroughDialog(1, 0); }},
    };
    // An instrument is added so the sound file dialog has instrument 1 to load into.
    ASSERT_TRUE(AddInstrument(*currentSong));
    songModified = 0;  // no question before the load dialog
    // Each dialog gets its own check and Cancel answer before it runs. `name` is captured by value
    // and `seen` by reference, so the loop variable can be tested after run returns.
    for (const Dialog& d : dialogs) {
        bool seen = false;
        const std::string name = d.name;
        Then([&seen, name] {
            auto* dialog = dynamic_cast<LoadDialogBox*>(mainManager->top);
            if (!dialog) return false;
            CheckWindow(dialog, name);
            seen = true;
            return true;
        });
        AnswerDialog("Cancel");
        d.run();
        EXPECT_TRUE(seen) << name;
    }
}

TEST_P(WindowLayout, TheSoundDeviceDialogKeepsItsWidgetsInsideAndApart) {
    Start();
    bool seen = false;
    Then([&seen] {
        // The check fires only when the top window is a SetSoundDevice.
        auto* dialog = dynamic_cast<SetSoundDevice*>(mainManager->top);
        if (!dialog) return false;
        CheckWindow(dialog, "sound device");
        seen = true;
        return true;
    });
    AnswerDialog("Cancel");
    SetSoundDeviceDialog();
    EXPECT_TRUE(seen);
}

}  // namespace
