// The display adapter of this machine: a VESA-like service over an 8-bit
// frame buffer that an SDL window shows through its palette.
//
// The graphics layer asks for the adapter, the modes, a mode switch, bank
// windows, the physical mapping of the linear frame buffer, the DAC palette
// and the overscan colour, as it would of a video BIOS. The five fixed
// modes are 0x100 640x400, 0x101 640x480, 0x103 800x600, 0x105 1024x768 and
// 0x107 1280x1024. Beside them the adapter shows a free frame of any size
// at a scale its caller chooses, so that the picture can follow a window
// the user resizes. The window is scaled by whole factors with nearest-
// neighbour sampling so pixels stay crisp on large and high-density screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint16_t kVbeLinearFrameBufferBit = 0x4000;
constexpr int kTextVideoMode = 3;
constexpr int kVgaGraphicsMode = 0x12;

struct VbeControllerInfo {
    char signature[4] = {};
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    const char* oemString = "";
};

enum VbeModeAttributes : uint16_t {
    VbeModeSupported = 1,
    VbeModeLinearFrameBuffer = 0x80,
};

enum VbeWindowAttributes : uint8_t {
    VbeWindowExists = 1,
    VbeWindowReadable = 2,
    VbeWindowWritable = 4,
};

struct VbeModeInfo {
    uint16_t attributes = 0;
    uint8_t windowAAttributes = 0;
    uint8_t windowBAttributes = 0;
    uint16_t windowGranularityKiB = 0;
    uint16_t windowSizeKiB = 0;
    uint16_t windowASegment = 0;
    uint16_t windowBSegment = 0;
    uint16_t bytesPerScanLine = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t physicalBase = 0;
};

// Fails when no display can be opened (then there is no adapter).
bool VbeGetControllerInfo(VbeControllerInfo& info);
// The mode number may carry the linear-frame-buffer bit. Unknown modes give
// attributes 0.
bool VbeGetModeInfo(uint16_t mode, VbeModeInfo& info);
// Switches to the mode: allocates the frame buffer and opens the window.
bool VbeSetMode(uint16_t mode);
// The free frame: any size from 1 x 1 up to kLargestFreeFrame pixels each
// way, shown at a whole scale. The window is sized only when asked (at the
// start); afterwards the caller follows the window's size
// (TakeWindowResize) by setting the frame again with KeepWindow. A window
// smaller than the frame shows its top-left part.
constexpr int kLargestFreeFrame = 8192;
enum class FreeWindowSizing {
    KeepWindow,  // the window stays as the user left it
    FitFrame,    // the window becomes the frame's size times the scale
    Maximize,    // FitFrame, then the host maximizes the window
};
struct FreeModeRequest {
    int width = 0;
    int height = 0;
    int scale = 1;
    FreeWindowSizing sizing = FreeWindowSizing::KeepWindow;
    // The window's smallest client size (host pixels) the user may drag it
    // to.
    int minimumWindowWidth = 1;
    int minimumWindowHeight = 1;
};
// The mode information of a free frame of this size (attributes 0 for a
// size out of range).
bool GetFreeModeInfo(int width, int height, VbeModeInfo& info);
// Switches to the free frame: allocates the frame buffer (at its new size:
// a previous mapping no longer holds) and shows the window.
bool SetFreeMode(const FreeModeRequest& request);
// True while the free frame is shown (not one of the fixed modes).
bool FreeModeShown();

// Moves bank window 0 (A) or 1 (B) to position × granularity.
void VbeSetWindowPosition(int window, uint32_t granules);
// Where the bank window shows the frame buffer now (the window's segment).
uint8_t* VbeWindowAddress(int window);
// How many times a bank window was moved since the mode was set.
uint32_t VbeWindowMoves();

// Maps `size` bytes of the frame buffer's physical range; null for any
// other range.
uint8_t* MapPhysicalMemory(uint32_t physical, uint32_t size);
void UnmapPhysicalMemory(uint8_t* linear);

// DAC entries with 6-bit components.
void SetDacPalette(int first, int count, const uint8_t* rgb6);
void SetOverscanColour(uint8_t colour);

int BiosGetVideoMode();
// Text mode closes the window and frees the frame buffer.
void BiosSetVideoMode(int mode);

// Shows the frame buffer in the window now.
void PresentScreen();
// Shows the frame buffer when the picture changed since the last present
// (frame buffer, palette, overscan colour, or the window was exposed or
// resized) and a display refresh has passed since then. Rows that did not
// change are not uploaded again. True when it presented.
bool PresentScreenIfChanged();
// Milliseconds until a changed picture may be presented (0: now), or -1
// when nothing changed since the last present.
int MillisecondsUntilPresent();
// Every write access of a screen context to the frame buffer reports here.
void MarkFrameBufferWritten();
// The window lost its contents or changed size: the next present shows
// the whole frame.
void MarkWindowExposed();
// Maps a point of the window to the frame-buffer pixel shown there (points
// beside the frame map outside it).
void WindowToFrame(int& x, int& y);
// The host window's title (kept for windows opened later).
void SetWindowTitle(const char* title);
const char* WindowTitle();
// Forces a whole-factor window scale (0 = the largest that fits).
void SetWindowScale(int scale);
int WindowScale();
// The scale SetWindowScale forced (0 when none).
int RequestedWindowScale();

// The host window's client area changed size: recorded for
// TakeWindowResize (the input pump reports it).
void MarkWindowResized();
// True once after the window changed size, with its client size now.
bool TakeWindowResize(int& width, int& height);
// The client size of the window now; false when no window is shown.
bool WindowClientSize(int& width, int& height);
// Sets the window's client size as the user would by dragging its edges
// (the host may refuse); the resize is reported like the user's.
void ResizeHostWindow(int width, int height);
// The room the host's screen leaves for windows, in host pixels; false
// when there is no display.
bool HostScreenSize(int& width, int& height);
// Tests stand in a screen of their own size (0 x 0 restores the host's).
void SetHostScreenSizeForTest(int width, int height);
// The window fills the host's screen, or comes back to its own size
// (Alt+Enter); false when the host refused.
bool ToggleFullScreen();
bool FullScreen();

// What really shows the screen: the host's video driver and renderer
// ("x11, opengl"; "" before a mode is set), and the SDL version in use.
std::string HostDisplayName();
std::string HostLibraryVersion();

// Test and tool access to what the adapter holds.
struct FrameBufferView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
};
FrameBufferView CurrentFrameBuffer();
// Tests observe presents: the hook gets the frame as presented. Returns the
// previous hook; null removes it.
using PresentHook = void (*)(const FrameBufferView& frame);
PresentHook SetPresentHook(PresentHook hook);
// The palette as the window shows it, 8-bit components.
void CurrentPaletteRgb(uint8_t rgb[768]);
// Presents what changed (whatever the refresh pacing) and reads the
// window's pixels back (ARGB8888, the window's size). False when no window
// is open.
bool CaptureWindow(std::vector<uint32_t>& pixels, int& width, int& height);
// Where the window's client area is on the host screen, in host pixels.
bool WindowPlacement(int& x, int& y, int& width, int& height);

}  // namespace platform
