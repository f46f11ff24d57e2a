#include "platform/sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/bios_ticks.h"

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

bool StartVideo() {
    Adapter& a = TheAdapter();
    if (a.videoStarted) return true;
    // SIGINT and SIGTERM keep their own meaning (Ctrl+C does nothing, a
    // termination request ends the program) instead of becoming a quit event
    // a modal dialog may hold back.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Presents send the host only the rows that changed, through its shared
    // memory image; a window surface kept by OpenGL would redraw the whole
    // window each time, which a software OpenGL (virtual X servers, machines
    // without a driver) pays for on the processor. The environment variable
    // SDL_FRAMEBUFFER_ACCELERATION still decides when set.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL may fall back to an invisible driver; unless it
    // was asked for (tests), that is no screen at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(requested && std::strcmp(requested, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("No display available");
        return false;
    }
    a.videoStarted = true;
    return true;
}

int FittingScale(int width, int height) {
    Adapter& a = TheAdapter();
    if (a.requestedScale > 0) return a.requestedScale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return 1;
    int scale = std::min(usable.w / width, usable.h / height);
    return std::max(scale, 1);
}

// Text mode hides the window rather than destroying it, and the next
// graphics mode shows it again. This SDL (2.26) can keep a destroyed window
// as the one its event wait wakes up, and a later wake-up sent to the X
// window that no longer exists ends the program with an X error: leaving
// graphics for the shell or idle mode and coming back made quitting fail.
void HideWindow() {
    Adapter& a = TheAdapter();
    if (a.window && a.windowShown) SDL_HideWindow(a.window);
    a.windowShown = false;
    a.surfaceWidth = a.surfaceHeight = 0;
}

bool ShowWindow(int width, int height) {
    Adapter& a = TheAdapter();
    a.scale = FittingScale(width, height);
    if (!a.window) {
        a.window = SDL_CreateWindow(a.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width * a.scale, height * a.scale, SDL_WINDOW_RESIZABLE);
        if (!a.window) return false;
    } else {
        SDL_SetWindowSize(a.window, width * a.scale, height * a.scale);
        SDL_ShowWindow(a.window);
    }
    a.windowShown = true;
    // The picture goes straight into the window's surface, so a present
    // sends the host only the rows that changed.
    if (!SDL_GetWindowSurface(a.window)) {
        HideWindow();
        return false;
    }
    // The program draws its own pointer.
    SDL_ShowCursor(SDL_DISABLE);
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
            SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_ARGB8888, line.data(), count * 4,
                              surface->format->format, target, surface->pitch);
        }
    }
}

// Draws frame rows first..last into the window surface and shows them;
// `whole` also paints the border and shows the whole window.
void RenderRows(int first, int last, bool whole) {
    Adapter& a = TheAdapter();
    SDL_Surface* surface = SDL_GetWindowSurface(a.window);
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
    if (mustLock && SDL_LockSurface(surface) != 0) return;
    if (whole) {
        uint32_t border = lookup[a.overscan];
        SDL_FillRect(surface, nullptr,
                     SDL_MapRGB(surface->format, (border >> 16) & 0xFF, (border >> 8) & 0xFF, border & 0xFF));
    }
    std::vector<uint32_t> line;
    for (int y = first; y <= last; ++y) DrawRow(surface, place, y, lookup, line);
    if (mustLock) SDL_UnlockSurface(surface);
    if (whole) {
        SDL_UpdateWindowSurface(a.window);
        return;
    }
    SDL_Rect changed{0, place.top + first * place.scale, surface->w, (last - first + 1) * place.scale};
    changed.h = std::min(changed.h, surface->h - changed.y);
    if (changed.y < 0) {
        changed.h += changed.y;
        changed.y = 0;
    }
    if (changed.h > 0) SDL_UpdateWindowSurfaceRects(a.window, &changed, 1);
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

bool VbeSetMode(uint16_t mode) {
    const ModeEntry* entry = FindMode(mode);
    if (!entry || !StartVideo()) return false;
    Adapter& a = TheAdapter();
    a.width = entry->width;
    a.height = entry->height;
    a.bytesPerLine = entry->width;
    size_t bytes = std::max<size_t>(static_cast<size_t>(a.bytesPerLine) * a.height, kMinimumAperture);
    a.frameBuffer.assign(bytes, 0);
    a.shown.assign(static_cast<size_t>(a.width) * a.height, 0);
    a.wholeFrameDue = true;
    a.windowPosition[0] = a.windowPosition[1] = 0;
    a.windowMoves = 0;
    if (!ShowWindow(a.width, a.height)) {
        a.frameBuffer.clear();
        a.shown.clear();
        a.width = a.height = a.bytesPerLine = 0;
        return false;
    }
    a.biosMode = mode & ~kVbeLinearFrameBufferBit;
    return true;
}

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
    SDL_GetWindowSize(a.window, &width, &height);
    Placement place = PlaceFrame(width, height);
    x = FloorDivide(x - place.left, place.scale);
    y = FloorDivide(y - place.top, place.scale);
}

void SetWindowScale(int scale) {
    Adapter& a = TheAdapter();
    a.requestedScale = std::max(scale, 0);
    if (WindowShown() && a.width > 0) {
        a.scale = FittingScale(a.width, a.height);
        SDL_SetWindowSize(a.window, a.width * a.scale, a.height * a.scale);
    }
}

int WindowScale() { return TheAdapter().scale; }

bool FullScreen() {
    Adapter& a = TheAdapter();
    return a.window && (SDL_GetWindowFlags(a.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// The desktop's size keeps its crisp whole factor: full screen only
// places it, letterboxed, on the host's screen.
bool ToggleFullScreen() {
    Adapter& a = TheAdapter();
    if (!WindowShown()) return false;
    if (SDL_SetWindowFullscreen(a.window, FullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    a.wholeFrameDue = true;
    return true;
}

void SetWindowTitle(const char* title) {
    Adapter& a = TheAdapter();
    a.title = title ? title : "";
    if (a.window) SDL_SetWindowTitle(a.window, a.title.c_str());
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
    SDL_Surface* surface = SDL_GetWindowSurface(a.window);
    if (!surface) return false;
    width = surface->w;
    height = surface->h;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock && SDL_LockSurface(surface) != 0) return false;
    bool ok = SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                                SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
    if (mustLock) SDL_UnlockSurface(surface);
    return ok;
}

bool WindowPlacement(int& x, int& y, int& width, int& height) {
    Adapter& a = TheAdapter();
    if (!WindowShown()) return false;
    SDL_GetWindowPosition(a.window, &x, &y);
    SDL_GetWindowSize(a.window, &width, &height);
    return true;
}

std::string HostDisplayName() {
    Adapter& a = TheAdapter();
    if (!a.videoStarted) return "";
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    // The frame goes to the window's own surface, not through a renderer.
    if (WindowShown()) name += ", window surface";
    return name;
}

std::string HostLibraryVersion() {
    SDL_version version;
    SDL_GetVersion(&version);
    return "SDL " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

}  // namespace platform
