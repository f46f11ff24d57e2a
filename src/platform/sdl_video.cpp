#include "platform/sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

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
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int64_t lastPresent = 0;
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

int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool StartVideo() {
    Adapter& a = TheAdapter();
    if (a.videoStarted) return true;
    // SIGINT and SIGTERM keep their own meaning (Ctrl+C does nothing, a
    // termination request ends the program) instead of becoming a quit event
    // a modal dialog may hold back.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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

void CloseWindow() {
    Adapter& a = TheAdapter();
    if (a.texture) SDL_DestroyTexture(a.texture);
    if (a.renderer) SDL_DestroyRenderer(a.renderer);
    if (a.window) SDL_DestroyWindow(a.window);
    a.texture = nullptr;
    a.renderer = nullptr;
    a.window = nullptr;
}

bool OpenWindow(int width, int height) {
    Adapter& a = TheAdapter();
    CloseWindow();
    a.scale = FittingScale(width, height);
    a.window = SDL_CreateWindow(a.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width * a.scale, height * a.scale, SDL_WINDOW_RESIZABLE);
    if (!a.window) return false;
    a.renderer = SDL_CreateRenderer(a.window, -1, 0);
    if (!a.renderer) a.renderer = SDL_CreateRenderer(a.window, -1, SDL_RENDERER_SOFTWARE);
    if (!a.renderer) {
        CloseWindow();
        return false;
    }
    // Whole-factor nearest-neighbour scaling; SDL also maps mouse positions
    // back to frame-buffer pixels through the logical size.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_RenderSetLogicalSize(a.renderer, width, height);
    SDL_RenderSetIntegerScale(a.renderer, SDL_TRUE);
    a.texture = SDL_CreateTexture(a.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    if (!a.texture) {
        CloseWindow();
        return false;
    }
    // The program draws its own pointer.
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

uint8_t Expand6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

void RenderFrame() {
    Adapter& a = TheAdapter();
    uint32_t lookup[256];
    for (int i = 0; i < 256; ++i) {
        lookup[i] = 0xFF000000u | (Expand6(a.palette6[i * 3]) << 16) |
                    (Expand6(a.palette6[i * 3 + 1]) << 8) | Expand6(a.palette6[i * 3 + 2]);
    }
    void* texturePixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(a.texture, nullptr, &texturePixels, &pitch) == 0) {
        for (int y = 0; y < a.height; ++y) {
            const uint8_t* source = a.frameBuffer.data() + static_cast<size_t>(y) * a.bytesPerLine;
            auto* target = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texturePixels) +
                                                       static_cast<size_t>(y) * pitch);
            for (int x = 0; x < a.width; ++x) target[x] = lookup[source[x]];
        }
        SDL_UnlockTexture(a.texture);
    }
    uint32_t border = lookup[a.overscan];
    SDL_SetRenderDrawColor(a.renderer, (border >> 16) & 0xFF, (border >> 8) & 0xFF, border & 0xFF, 255);
    SDL_RenderClear(a.renderer);
    SDL_RenderCopy(a.renderer, a.texture, nullptr, nullptr);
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
    a.windowPosition[0] = a.windowPosition[1] = 0;
    a.windowMoves = 0;
    if (!OpenWindow(a.width, a.height)) {
        a.frameBuffer.clear();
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
        for (int c = 0; c < 3; ++c) a.palette6[entry * 3 + c] = rgb6[i * 3 + c] & 63;
    }
}

void SetOverscanColour(uint8_t colour) { TheAdapter().overscan = colour; }

int BiosGetVideoMode() { return TheAdapter().biosMode; }

void BiosSetVideoMode(int mode) {
    Adapter& a = TheAdapter();
    if (mode == kTextVideoMode) {
        CloseWindow();
        a.frameBuffer.clear();
        a.frameBuffer.shrink_to_fit();
        a.width = a.height = a.bytesPerLine = 0;
    }
    a.biosMode = mode;
}

void PresentScreen() {
    Adapter& a = TheAdapter();
    if (!a.renderer || a.frameBuffer.empty()) return;
    RenderFrame();
    SDL_RenderPresent(a.renderer);
    a.lastPresent = NowNanoseconds();
}

void PresentScreenIfDue() {
    if (NowNanoseconds() - TheAdapter().lastPresent >= kRefreshNanoseconds) PresentScreen();
}

void SetWindowScale(int scale) {
    Adapter& a = TheAdapter();
    a.requestedScale = std::max(scale, 0);
    if (a.window && a.width > 0) {
        a.scale = FittingScale(a.width, a.height);
        SDL_SetWindowSize(a.window, a.width * a.scale, a.height * a.scale);
    }
}

int WindowScale() { return TheAdapter().scale; }

void SetWindowTitle(const char* title) {
    Adapter& a = TheAdapter();
    a.title = title ? title : "";
    if (a.window) SDL_SetWindowTitle(a.window, a.title.c_str());
}

const char* WindowTitle() { return TheAdapter().title.c_str(); }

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
    if (!a.renderer || a.frameBuffer.empty()) return false;
    RenderFrame();
    if (SDL_GetRendererOutputSize(a.renderer, &width, &height) != 0) return false;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    bool ok = SDL_RenderReadPixels(a.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                   width * 4) == 0;
    SDL_RenderPresent(a.renderer);
    a.lastPresent = NowNanoseconds();
    return ok;
}

bool WindowPlacement(int& x, int& y, int& width, int& height) {
    Adapter& a = TheAdapter();
    if (!a.window) return false;
    SDL_GetWindowPosition(a.window, &x, &y);
    SDL_GetWindowSize(a.window, &width, &height);
    return true;
}

std::string HostDisplayName() {
    Adapter& a = TheAdapter();
    if (!a.videoStarted) return "";
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    SDL_RendererInfo info;
    if (a.renderer && SDL_GetRendererInfo(a.renderer, &info) == 0 && info.name) name += std::string(", ") + info.name;
    return name;
}

std::string HostLibraryVersion() {
    SDL_version version;
    SDL_GetVersion(&version);
    return "SDL " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

}  // namespace platform
