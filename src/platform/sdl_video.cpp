#include "platform/sdl_video.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/bios_ticks.h"
#include "platform/sdl_library.h"

namespace platform {
namespace {

struct ModeEntry {
    uint16_t number;
    uint16_t width;
    uint16_t height;
};

constexpr ModeEntry kModes[] = {
    {0x100, 640, 400}, {0x101, 640, 480}, {0x103, 800, 600}, {0x105, 1024, 768}, {0x107, 1280, 1024},
};

constexpr uint32_t kPhysicalBase = 0xE0000000u;
constexpr uint32_t kMinimumAperture = 1u << 20;  // what the program maps at least
constexpr uint32_t kBankGranularity = 65536;
constexpr int64_t kRefreshNanoseconds = 1'000'000'000 / 60;

struct Adapter {
    bool videoStarted = false;
    int biosMode = kTextVideoMode;
    std::vector<uint8_t> frameBuffer;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    uint8_t palette6[768] = {};
    uint8_t overscan = 0;
    uint32_t windowPosition[2] = {0, 0};
    uint32_t windowMoves = 0;
    int requestedScale = 0;
    int scale = 1;
    // While the free frame is shown it keeps `scale` whatever the window's
    // size; a fixed mode is placed at the largest scale the window fits.
    bool freeMode = false;
    // The window changed size since TakeWindowResize last said so.
    bool windowResized = false;
    // The screen size a test stands in for the host's (0 x 0: none).
    int testScreenWidth = 0;
    int testScreenHeight = 0;
    SDL_Window* window = nullptr;
    bool windowShown = false;  // text mode hides the window, keeping it
    // The frame buffer as last presented (width × height), so a present
    // uploads only the rows that differ.
    std::vector<uint8_t> shown;
    bool frameWritten = false;
    bool wholeFrameDue = true;  // palette, overscan, mode or window changed
    int surfaceWidth = 0;       // the window surface last drawn into
    int surfaceHeight = 0;
    int64_t lastPresent = std::numeric_limits<int64_t>::min() / 2;
    PresentHook presentHook = nullptr;
    std::string title = "Vexo Tracker";
};

Adapter& TheAdapter() {
    static Adapter adapter;
    return adapter;
}

const ModeEntry* FindMode(uint16_t mode) {
    mode &= static_cast<uint16_t>(~kVbeLinearFrameBufferBit);
    for (const ModeEntry& entry : kModes) {
        if (entry.number == mode) return &entry;
    }
    return nullptr;
}

int64_t NowNanoseconds() { return MonotonicNanoseconds(); }

// SDL's functions, loaded by StartVideo: every use of a window follows it.
const SdlFunctions& Sdl() { return *LoadedSdl(); }

bool StartVideo() {
    Adapter& a = TheAdapter();
    if (a.videoStarted) return true;
    if (!LoadSdl()) return false;
    // SIGINT and SIGTERM keep their own meaning (Ctrl+C does nothing, a
    // termination request ends the program) instead of becoming a quit event
    // a modal dialog may hold back.
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Presents send the host only the rows that changed, through its shared
    // memory image; a window surface kept by OpenGL would redraw the whole
    // window each time, which a software OpenGL (virtual X servers, machines
    // without a driver) pays for on the processor. The environment variable
    // SDL_FRAMEBUFFER_ACCELERATION still decides when set.
    Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL may fall back to an invisible driver; unless it
    // was asked for (tests), that is no screen at all.
    const char* driver = Sdl().GetCurrentVideoDriver();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(requested && std::strcmp(requested, driver) == 0)) {
        Sdl().QuitSubSystem(SDL_INIT_VIDEO);
        Sdl().SetError("No display available");
        return false;
    }
    a.videoStarted = true;
    return true;
}

int FittingScale(int width, int height) {
    Adapter& a = TheAdapter();
    if (a.requestedScale > 0) return a.requestedScale;
    int screenWidth = 0, screenHeight = 0;
    if (!HostScreenSize(screenWidth, screenHeight)) return 1;
    int scale = std::min(screenWidth / width, screenHeight / height);
    return std::max(scale, 1);
}

// Text mode hides the window rather than destroying it, and the next
// graphics mode shows it again. This SDL (2.26) can keep a destroyed window
// as the one its event wait wakes up, and a later wake-up sent to the X
// window that no longer exists ends the program with an X error: leaving
// graphics for the shell or idle mode and coming back made quitting fail.
void HideWindow() {
    Adapter& a = TheAdapter();
    if (a.window && a.windowShown) Sdl().HideWindow(a.window);
    a.windowShown = false;
    a.surfaceWidth = a.surfaceHeight = 0;
}

// Shows the window with a client area of width x height host pixels (the
// size it has when `resize` is false and it exists), maximized when asked.
bool ShowWindow(int width, int height, bool resize, bool maximize) {
    Adapter& a = TheAdapter();
    if (!a.window) {
        uint32_t flags = SDL_WINDOW_RESIZABLE | (maximize ? SDL_WINDOW_MAXIMIZED : 0);
        a.window = Sdl().CreateWindow(a.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                    height, flags);
        if (!a.window) return false;
    } else {
        if (resize) {
            // A maximized window keeps its size until the host restores it.
            if (Sdl().GetWindowFlags(a.window) & SDL_WINDOW_MAXIMIZED) Sdl().RestoreWindow(a.window);
            Sdl().SetWindowSize(a.window, width, height);
        }
        Sdl().ShowWindow(a.window);
        if (maximize) Sdl().MaximizeWindow(a.window);
    }
    a.windowShown = true;
    // The picture goes straight into the window's surface, so a present
    // sends the host only the rows that changed.
    if (!Sdl().GetWindowSurface(a.window)) {
        HideWindow();
        return false;
    }
    // The program draws its own pointer.
    Sdl().ShowCursor(SDL_DISABLE);
    return true;
}

bool WindowShown() {
    const Adapter& a = TheAdapter();
    return a.window && a.windowShown;
}

uint8_t Expand6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

const uint8_t* FrameRow(int y) {
    Adapter& a = TheAdapter();
    return a.frameBuffer.data() + static_cast<size_t>(y) * a.bytesPerLine;
}

uint8_t* ShownRow(int y) {
    Adapter& a = TheAdapter();
    return a.shown.data() + static_cast<size_t>(y) * a.width;
}

// Brings the shown copy up to date; `first` and `last` get the range of
// rows that changed. False when none did.
bool TakeChangedRows(int& first, int& last) {
    Adapter& a = TheAdapter();
    first = a.height;
    last = -1;
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(FrameRow(y), ShownRow(y), a.width) == 0) continue;
        std::memcpy(ShownRow(y), FrameRow(y), a.width);
        first = std::min(first, y);
        last = y;
    }
    return last >= 0;
}

void TakeWholeFrame() {
    Adapter& a = TheAdapter();
    for (int y = 0; y < a.height; ++y) std::memcpy(ShownRow(y), FrameRow(y), a.width);
}

// Where the frame sits in the window surface: the largest whole factor that
// fits (at least 1), centred; the overscan colour fills around it.
struct Placement {
    int scale = 1;
    int left = 0;
    int top = 0;
};

Placement PlaceFrame(int windowWidth, int windowHeight) {
    Adapter& a = TheAdapter();
    Placement place;
    if (a.width <= 0 || a.height <= 0) return place;
    if (a.freeMode) {
        // The free frame keeps its scale; what the window cannot show is
        // cut at the right and the bottom, so the top-left stays in view.
        place.scale = a.scale;
        place.left = std::max(0, (windowWidth - a.width * place.scale) / 2);
        place.top = std::max(0, (windowHeight - a.height * place.scale) / 2);
        return place;
    }
    place.scale = std::max(1, std::min(windowWidth / a.width, windowHeight / a.height));
    place.left = (windowWidth - a.width * place.scale) / 2;
    place.top = (windowHeight - a.height * place.scale) / 2;
    return place;
}

int FloorDivide(int value, int divisor) { return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor); }

void PaletteLookup(uint32_t lookup[256]) {
    Adapter& a = TheAdapter();
    for (int i = 0; i < 256; ++i) {
        lookup[i] = 0xFF000000u | (Expand6(a.palette6[i * 3]) << 16) |
                    (Expand6(a.palette6[i * 3 + 1]) << 8) | Expand6(a.palette6[i * 3 + 2]);
    }
}

// One frame row, scaled, into the surface (clipped to it when the window is
// smaller than the frame).
void DrawRow(SDL_Surface* surface, const Placement& place, int y, const uint32_t lookup[256],
             std::vector<uint32_t>& line) {
    Adapter& a = TheAdapter();
    int firstX = std::max(0, -place.left);
    int lastX = std::min(a.width * place.scale, surface->w - place.left);
    if (lastX <= firstX) return;
    line.resize(static_cast<size_t>(lastX - firstX));
    const uint8_t* source = FrameRow(y);
    for (int x = firstX; x < lastX; ++x) line[x - firstX] = lookup[source[x / place.scale]];
    bool direct = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                  surface->format->format == SDL_PIXELFORMAT_RGB888;
    for (int repeat = 0; repeat < place.scale; ++repeat) {
        int row = place.top + y * place.scale + repeat;
        if (row < 0 || row >= surface->h) continue;
        uint8_t* target = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(row) * surface->pitch +
                          static_cast<size_t>(place.left + firstX) * surface->format->BytesPerPixel;
        int count = lastX - firstX;
        if (direct) {
            std::memcpy(target, line.data(), static_cast<size_t>(count) * 4);
        } else {
            Sdl().ConvertPixels(count, 1, SDL_PIXELFORMAT_ARGB8888, line.data(), count * 4,
                              surface->format->format, target, surface->pitch);
        }
    }
}

// Draws frame rows first..last into the window surface and shows them;
// `whole` also paints the border and shows the whole window.
void RenderRows(int first, int last, bool whole) {
    Adapter& a = TheAdapter();
    if (!a.window) return;
    SDL_Surface* surface = Sdl().GetWindowSurface(a.window);
    if (!surface || a.width <= 0 || a.height <= 0) return;
    uint32_t lookup[256];
    PaletteLookup(lookup);
    // A window resized since the last present has a new surface, with
    // nothing in it yet.
    if (surface->w != a.surfaceWidth || surface->h != a.surfaceHeight) {
        whole = true;
        first = 0;
        last = a.height - 1;
        a.surfaceWidth = surface->w;
        a.surfaceHeight = surface->h;
    }
    Placement place = PlaceFrame(surface->w, surface->h);
    bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock && Sdl().LockSurface(surface) != 0) return;
    if (whole) {
        uint32_t border = lookup[a.overscan];
        Sdl().FillRect(surface, nullptr,
                     Sdl().MapRGB(surface->format, (border >> 16) & 0xFF, (border >> 8) & 0xFF, border & 0xFF));
    }
    std::vector<uint32_t> line;
    for (int y = first; y <= last; ++y) DrawRow(surface, place, y, lookup, line);
    if (mustLock) Sdl().UnlockSurface(surface);
    if (whole) {
        Sdl().UpdateWindowSurface(a.window);
        return;
    }
    SDL_Rect changed{0, place.top + first * place.scale, surface->w, (last - first + 1) * place.scale};
    changed.h = std::min(changed.h, surface->h - changed.y);
    if (changed.y < 0) {
        changed.h += changed.y;
        changed.y = 0;
    }
    if (changed.h > 0) Sdl().UpdateWindowSurfaceRects(a.window, &changed, 1);
}

void RenderWholeFrame() {
    Adapter& a = TheAdapter();
    TakeWholeFrame();
    RenderRows(0, a.height - 1, true);
    a.frameWritten = false;
    a.wholeFrameDue = false;
}

void FinishPresent() {
    Adapter& a = TheAdapter();
    a.lastPresent = NowNanoseconds();
    if (a.presentHook) a.presentHook(CurrentFrameBuffer());
}

}  // namespace

bool VbeGetControllerInfo(VbeControllerInfo& info) {
    if (!StartVideo()) return false;
    std::memcpy(info.signature, "VESA", 4);
    info.versionMajor = 2;
    info.versionMinor = 0;
    info.oemString = "Vexo SDL display";
    return true;
}

bool VbeGetModeInfo(uint16_t mode, VbeModeInfo& info) {
    info = VbeModeInfo{};
    const ModeEntry* entry = FindMode(mode);
    if (!entry) return true;
    info.attributes = VbeModeSupported | VbeModeLinearFrameBuffer;
    info.windowAAttributes = VbeWindowExists | VbeWindowReadable | VbeWindowWritable;
    info.windowBAttributes = 0;
    info.windowGranularityKiB = kBankGranularity / 1024;
    info.windowSizeKiB = kBankGranularity / 1024;
    info.windowASegment = 0xA000;
    info.windowBSegment = 0;
    info.bytesPerScanLine = entry->width;
    info.width = entry->width;
    info.height = entry->height;
    info.physicalBase = kPhysicalBase;
    return true;
}

namespace {

// A new, cleared frame buffer of width x height.
void AllocateFrame(int width, int height) {
    Adapter& a = TheAdapter();
    a.width = width;
    a.height = height;
    a.bytesPerLine = width;
    size_t bytes = std::max<size_t>(static_cast<size_t>(a.bytesPerLine) * a.height, kMinimumAperture);
    a.frameBuffer.assign(bytes, 0);
    a.shown.assign(static_cast<size_t>(a.width) * a.height, 0);
    a.wholeFrameDue = true;
    a.windowPosition[0] = a.windowPosition[1] = 0;
    a.windowMoves = 0;
}

void SetMinimumWindowSize(int width, int height) {
    Adapter& a = TheAdapter();
    if (a.window) Sdl().SetWindowMinimumSize(a.window, std::max(width, 1), std::max(height, 1));
}

bool FreeSizeInRange(int width, int height) {
    return width >= 1 && height >= 1 && width <= kLargestFreeFrame && height <= kLargestFreeFrame;
}

}  // namespace

// The window is shown before the frame buffer is replaced, so that a
// failure leaves the frame of the previous mode (and what maps it) as it
// was.
bool VbeSetMode(uint16_t mode) {
    const ModeEntry* entry = FindMode(mode);
    if (!entry || !StartVideo()) return false;
    Adapter& a = TheAdapter();
    const int scale = FittingScale(entry->width, entry->height);
    SetMinimumWindowSize(1, 1);
    if (!ShowWindow(entry->width * scale, entry->height * scale, true, false)) return false;
    AllocateFrame(entry->width, entry->height);
    a.freeMode = false;
    a.scale = scale;
    a.biosMode = mode & ~kVbeLinearFrameBufferBit;
    return true;
}

bool GetFreeModeInfo(int width, int height, VbeModeInfo& info) {
    info = VbeModeInfo{};
    if (!FreeSizeInRange(width, height)) return true;
    info.attributes = VbeModeSupported | VbeModeLinearFrameBuffer;
    info.windowAAttributes = VbeWindowExists | VbeWindowReadable | VbeWindowWritable;
    info.windowGranularityKiB = kBankGranularity / 1024;
    info.windowSizeKiB = kBankGranularity / 1024;
    info.windowASegment = 0xA000;
    info.bytesPerScanLine = static_cast<uint16_t>(width);
    info.width = static_cast<uint16_t>(width);
    info.height = static_cast<uint16_t>(height);
    info.physicalBase = kPhysicalBase;
    return true;
}

bool SetFreeMode(const FreeModeRequest& request) {
    if (!FreeSizeInRange(request.width, request.height) || request.scale < 1 || !StartVideo()) return false;
    Adapter& a = TheAdapter();
    const bool resize = request.sizing != FreeWindowSizing::KeepWindow || !a.window;
    const bool maximize = request.sizing == FreeWindowSizing::Maximize;
    SetMinimumWindowSize(request.minimumWindowWidth, request.minimumWindowHeight);
    if (!ShowWindow(request.width * request.scale, request.height * request.scale, resize, maximize)) return false;
    AllocateFrame(request.width, request.height);
    a.freeMode = true;
    a.scale = request.scale;
    return true;
}

bool FreeModeShown() { return TheAdapter().freeMode && WindowShown(); }

void VbeSetWindowPosition(int window, uint32_t granules) {
    Adapter& a = TheAdapter();
    if (window < 0 || window > 1) return;
    a.windowPosition[window] = granules * kBankGranularity;
    ++a.windowMoves;
}

uint8_t* VbeWindowAddress(int window) {
    Adapter& a = TheAdapter();
    if (window < 0 || window > 1 || a.frameBuffer.empty()) return nullptr;
    // The window shows the frame buffer from its position on; the caller
    // never goes past the window size, nor past the end of the screen.
    return a.frameBuffer.data() + std::min<size_t>(a.windowPosition[window], a.frameBuffer.size());
}

uint32_t VbeWindowMoves() { return TheAdapter().windowMoves; }

uint8_t* MapPhysicalMemory(uint32_t physical, uint32_t size) {
    Adapter& a = TheAdapter();
    if (physical != kPhysicalBase || a.frameBuffer.empty() || size > a.frameBuffer.size()) return nullptr;
    return a.frameBuffer.data();
}

void UnmapPhysicalMemory(uint8_t*) {}

void SetDacPalette(int first, int count, const uint8_t* rgb6) {
    Adapter& a = TheAdapter();
    for (int i = 0; i < count; ++i) {
        int entry = first + i;
        if (entry < 0 || entry > 255) continue;
        for (int c = 0; c < 3; ++c) {
            uint8_t value = rgb6[i * 3 + c] & 63;
            if (a.palette6[entry * 3 + c] == value) continue;
            a.palette6[entry * 3 + c] = value;
            a.wholeFrameDue = true;
        }
    }
}

void SetOverscanColour(uint8_t colour) {
    Adapter& a = TheAdapter();
    if (a.overscan == colour) return;
    a.overscan = colour;
    a.wholeFrameDue = true;
}

int BiosGetVideoMode() { return TheAdapter().biosMode; }

void BiosSetVideoMode(int mode) {
    Adapter& a = TheAdapter();
    if (mode == kTextVideoMode) {
        HideWindow();
        a.frameBuffer.clear();
        a.frameBuffer.shrink_to_fit();
        a.shown.clear();
        a.shown.shrink_to_fit();
        a.width = a.height = a.bytesPerLine = 0;
        a.freeMode = false;
    }
    a.biosMode = mode;
}

void PresentScreen() {
    Adapter& a = TheAdapter();
    if (!WindowShown() || a.frameBuffer.empty()) return;
    RenderWholeFrame();
    FinishPresent();
}

namespace {

// Presents what changed since the last present, if anything did.
bool PresentChanges() {
    Adapter& a = TheAdapter();
    if (!WindowShown() || a.frameBuffer.empty()) return false;
    if (a.wholeFrameDue) {
        PresentScreen();
        return true;
    }
    a.frameWritten = false;
    int first = 0, last = -1;
    // Writes that put back the same pixels need no present.
    if (!TakeChangedRows(first, last)) return false;
    RenderRows(first, last, false);
    FinishPresent();
    return true;
}

}  // namespace

bool PresentScreenIfChanged() { return MillisecondsUntilPresent() == 0 && PresentChanges(); }

int MillisecondsUntilPresent() {
    Adapter& a = TheAdapter();
    if (!WindowShown() || a.frameBuffer.empty() || !(a.frameWritten || a.wholeFrameDue)) return -1;
    int64_t wait = a.lastPresent + kRefreshNanoseconds - NowNanoseconds();
    // Longer than a refresh only when the clock was changed (tests).
    if (wait <= 0 || wait > kRefreshNanoseconds) return 0;
    // Rounded up, so waking on time finds the present due.
    return static_cast<int>((wait + 999'999) / 1'000'000);
}

void MarkFrameBufferWritten() { TheAdapter().frameWritten = true; }

void MarkWindowExposed() { TheAdapter().wholeFrameDue = true; }

void WindowToFrame(int& x, int& y) {
    Adapter& a = TheAdapter();
    if (!WindowShown()) return;
    int width = 0, height = 0;
    Sdl().GetWindowSize(a.window, &width, &height);
    Placement place = PlaceFrame(width, height);
    x = FloorDivide(x - place.left, place.scale);
    y = FloorDivide(y - place.top, place.scale);
}

void SetWindowScale(int scale) {
    Adapter& a = TheAdapter();
    a.requestedScale = std::max(scale, 0);
    // The free frame's caller chooses its scale again.
    if (WindowShown() && a.width > 0 && !a.freeMode) {
        a.scale = FittingScale(a.width, a.height);
        Sdl().SetWindowSize(a.window, a.width * a.scale, a.height * a.scale);
    }
}

int WindowScale() { return TheAdapter().scale; }

int RequestedWindowScale() { return TheAdapter().requestedScale; }

void MarkWindowResized() { TheAdapter().windowResized = true; }

bool TakeWindowResize(int& width, int& height) {
    Adapter& a = TheAdapter();
    if (!a.windowResized) return false;
    a.windowResized = false;
    return WindowClientSize(width, height);
}

bool WindowClientSize(int& width, int& height) {
    Adapter& a = TheAdapter();
    if (!WindowShown()) return false;
    Sdl().GetWindowSize(a.window, &width, &height);
    return width > 0 && height > 0;
}

void ResizeHostWindow(int width, int height) {
    Adapter& a = TheAdapter();
    if (!WindowShown() || width < 1 || height < 1) return;
    if (Sdl().GetWindowFlags(a.window) & SDL_WINDOW_MAXIMIZED) Sdl().RestoreWindow(a.window);
    Sdl().SetWindowSize(a.window, width, height);
}

bool HostScreenSize(int& width, int& height) {
    Adapter& a = TheAdapter();
    if (a.testScreenWidth > 0 && a.testScreenHeight > 0) {
        width = a.testScreenWidth;
        height = a.testScreenHeight;
        return true;
    }
    if (!StartVideo()) return false;
    int display = a.window ? std::max(Sdl().GetWindowDisplayIndex(a.window), 0) : 0;
    SDL_Rect usable;
    if (Sdl().GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return false;
    width = usable.w;
    height = usable.h;
    return true;
}

void SetHostScreenSizeForTest(int width, int height) {
    Adapter& a = TheAdapter();
    a.testScreenWidth = std::max(width, 0);
    a.testScreenHeight = std::max(height, 0);
}

bool FullScreen() {
    Adapter& a = TheAdapter();
    return a.window && (Sdl().GetWindowFlags(a.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// The host reports the new client size like a user's resize, and the
// desktop follows it at its crisp whole factor.
bool ToggleFullScreen() {
    Adapter& a = TheAdapter();
    if (!WindowShown()) return false;
    if (Sdl().SetWindowFullscreen(a.window, FullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    a.wholeFrameDue = true;
    return true;
}

void SetWindowTitle(const char* title) {
    Adapter& a = TheAdapter();
    a.title = title ? title : "";
    if (a.window) Sdl().SetWindowTitle(a.window, a.title.c_str());
}

const char* WindowTitle() { return TheAdapter().title.c_str(); }

PresentHook SetPresentHook(PresentHook hook) {
    PresentHook previous = TheAdapter().presentHook;
    TheAdapter().presentHook = hook;
    return previous;
}

FrameBufferView CurrentFrameBuffer() {
    Adapter& a = TheAdapter();
    if (a.frameBuffer.empty()) return {};
    return {a.frameBuffer.data(), a.width, a.height, a.bytesPerLine};
}

void CurrentPaletteRgb(uint8_t rgb[768]) {
    for (int i = 0; i < 768; ++i) rgb[i] = Expand6(TheAdapter().palette6[i]);
}

bool CaptureWindow(std::vector<uint32_t>& pixels, int& width, int& height) {
    Adapter& a = TheAdapter();
    if (!WindowShown() || a.frameBuffer.empty()) return false;
    PresentChanges();
    SDL_Surface* surface = Sdl().GetWindowSurface(a.window);
    if (!surface) return false;
    width = surface->w;
    height = surface->h;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock && Sdl().LockSurface(surface) != 0) return false;
    bool ok = Sdl().ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                                SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
    if (mustLock) Sdl().UnlockSurface(surface);
    return ok;
}

bool WindowPlacement(int& x, int& y, int& width, int& height) {
    Adapter& a = TheAdapter();
    if (!WindowShown()) return false;
    Sdl().GetWindowPosition(a.window, &x, &y);
    Sdl().GetWindowSize(a.window, &width, &height);
    return true;
}

std::string HostDisplayName() {
    Adapter& a = TheAdapter();
    if (!a.videoStarted) return "";
    const char* driver = Sdl().GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    // The frame goes to the window's own surface, not through a renderer.
    if (WindowShown()) name += ", window surface";
    return name;
}

std::string HostLibraryVersion() {
    const SdlFunctions* sdl = LoadSdl();
    if (!sdl) return "none (" + SdlLoadError() + ")";
    SDL_version version;
    sdl->GetVersion(&version);
    return "SDL " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

}  // namespace platform
