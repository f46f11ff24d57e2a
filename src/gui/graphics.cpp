/*
 * Owns the one screen context. The adapter is queried once, the mode's information is read and the
 * mode is set. A DC256 is then built over either the linear frame buffer or bank windows and
 * installed with a visibility mask over every row. ScreenDC, ownsScreen and the extents are shared
 * by installing, lending and closing, and each failure path leaves its reason in lastError for
 * GraphicsError. The BIOS mode is saved when graphics start from no owned screen and restored by
 * CloseGraphics.
 */
#include "gui/graphics.h"

#include <cstdio>
#include <new>

#include "gui/palette.h"
#include "platform/sdl_video.h"

namespace gui {

DC256* ScreenDC = nullptr;
int ScreenMaxX = 639;
int ScreenMaxY = 399;
bool linearFrameBufferDisabled = false;

namespace {

int lastError = GraphicsNoError;
bool controllerQueried = false;
int vesaVersion = 0;
const char* vesaOem = "";
int savedBiosMode = platform::kTextVideoMode;
// True only while ScreenDC was made here; only then is it deleted on replace or close, so a
// context lent through UseScreenContext stays with its owner.
bool ownsScreen = false;
Rect boxClip;
bool boxClipOn = false;

// The smallest n with 2^n >= the granularity in KiB, plus 10.
uint8_t GranularityShift(uint16_t granularityKiB) {
    // For 64 KiB this gives 16, and for 3 KiB, rounded up to 4, it gives 12; the loop stops at n
    // 22, so the result is at most 32.
    uint8_t n = 0;
    while (n < 22 && (1u << n) < granularityKiB) ++n;
    return static_cast<uint8_t>(n + 10);
}

bool QueryController() {
    // Only a successful query is cached, so after a failure the next call asks the adapter again.
    if (controllerQueried) return true;
    platform::VbeControllerInfo info;
    if (!platform::VbeGetControllerInfo(info) || info.signature[0] != 'V' || info.signature[1] != 'E' ||
        info.signature[2] != 'S' || info.signature[3] != 'A') {
        lastError = GraphicsNoVesa;
        return false;
    }
    std::printf("VBE Version %d.%1d detected\n", info.versionMajor, info.versionMinor);
    // Version 2.0 packs to 0x200, the value LinearWanted compares with.
    vesaVersion = info.versionMajor * 256 + info.versionMinor;
    vesaOem = info.oemString ? info.oemString : "";
    controllerQueried = true;
    return true;
}

bool LinearWanted() { return vesaVersion >= 0x200 && !linearFrameBufferDisabled; }

// The context over the mode the adapter was just switched to, described by
// `info`: through the linear frame buffer when `linear`, else through bank
// windows.
DC256* ScreenContextFor(const platform::VbeModeInfo& info, bool linear, bool announce) {
    int width = info.width;
    int height = info.height;
    // A mode without a linear buffer falls back to bank windows even when linear access was
    // wanted.
    if (linear && (info.attributes & platform::VbeModeLinearFrameBuffer)) {
        if (announce) std::printf("Using linear frame buffer\n");
        // The classic 1 MiB mapping is too small for 1280x1024.
        uint32_t size = std::max<uint32_t>(1u << 20, uint32_t{info.bytesPerScanLine} * height);
        // 1024 lines of 1280 bytes need 1310720 bytes, more than 1 MiB, while a 640x480 mode of
        // 640-byte lines still maps the full 1 MiB.
        uint8_t* frameBuffer = platform::MapPhysicalMemory(info.physicalBase, size);
        if (!frameBuffer) {
            lastError = GraphicsNotCompatible;
            return nullptr;
        }
        DC256* dc = new (std::nothrow) VESADC256Linear(frameBuffer, info.bytesPerScanLine, width, height);
        if (!dc) {
            platform::UnmapPhysicalMemory(frameBuffer);
            lastError = GraphicsNoMemory;
        }
        return dc;
    }
    VESADC256Banked::Windows windows;
    windows.sizeBytes = uint32_t{info.windowSizeKiB} * 1024;
    windows.granularityShift = GranularityShift(info.windowGranularityKiB);
    bool aWritable = info.windowAAttributes & platform::VbeWindowWritable;
    bool bWritable = info.windowBAttributes & platform::VbeWindowWritable;
    // Writes go through window A only when A alone is writable, otherwise through B; reads go
    // through B when it is readable, else through A.
    windows.writeWindow = aWritable && !bWritable ? 0 : 1;
    windows.readWindow = info.windowBAttributes & platform::VbeWindowReadable ? 1 : 0;
    // Both windows start at position 0.
    platform::VbeSetWindowPosition(0, 0);
    platform::VbeSetWindowPosition(1, 0);
    DC256* dc = new (std::nothrow) VESADC256Banked(windows, info.bytesPerScanLine, width, height);
    if (!dc) lastError = GraphicsNoMemory;
    return dc;
}

DC256* CreateScreenContext(int mode, bool announce) {
    if (!QueryController()) return nullptr;
    bool linear = LinearWanted();
    uint16_t number = static_cast<uint16_t>(mode);
    platform::VbeModeInfo info;
    // The mode is first asked for with the linear bit. When that form is not supported, the info
    // is read again for the plain number and bank windows are used.
    platform::VbeGetModeInfo(linear ? number | platform::kVbeLinearFrameBufferBit : number, info);
    if (linear && !(info.attributes & platform::VbeModeSupported)) {
        linear = false;
        platform::VbeGetModeInfo(number, info);
    }
    if (info.attributes == 0) {
        lastError = GraphicsNotCompatible;
        return nullptr;
    }
    if (announce) std::printf("Switching to graphic mode...\n");
    platform::BiosSetVideoMode(platform::kVgaGraphicsMode);
    // The number passed here carries the linear bit exactly when the info above was read with it.
    if (!platform::VbeSetMode(linear ? number | platform::kVbeLinearFrameBufferBit : number)) {
        lastError = GraphicsNotCompatible;
        return nullptr;
    }
    return ScreenContextFor(info, linear, announce);
}

DC256* CreateFreeScreenContext(const platform::FreeModeRequest& request, bool announce) {
    if (!QueryController()) return nullptr;
    platform::VbeModeInfo info;
    platform::GetFreeModeInfo(request.width, request.height, info);
    if (info.attributes == 0) {
        lastError = GraphicsModeNotSupported;
        return nullptr;
    }
    // Only the first start of graphics prints and sets the VGA mode; a switch between free sizes
    // goes straight to SetFreeMode.
    if (announce) {
        std::printf("Switching to graphic mode...\n");
        platform::BiosSetVideoMode(platform::kVgaGraphicsMode);
    }
    if (!platform::SetFreeMode(request)) {
        lastError = GraphicsNotCompatible;
        return nullptr;
    }
    return ScreenContextFor(info, LinearWanted(), announce);
}

// Makes `dc` the screen, with a visible mask over all of it; 0, or -1 when
// the mask cannot be had (then the graphics are closed).
int InstallScreen(DC256* dc) {
    // The previous owned context is deleted first, so whatever was drawn on it is lost.
    if (ownsScreen) delete ScreenDC;
    ScreenDC = dc;
    ownsScreen = true;
    ScreenMaxX = dc->ExtentWidth() - 1;
    ScreenMaxY = dc->ExtentHeight() - 1;
    // The mask has one entry per row. If it cannot be allocated, CloseGraphics deletes the new
    // context, which is now owned, and restores the saved mode; the error is set after that call.
    if (!dc->AllocMask(static_cast<uint32_t>(ScreenMaxY + 1))) {
        CloseGraphics();
        lastError = GraphicsNoMemory;
        return -1;
    }
    dc->FillMask(true);
    return 0;
}

}  // namespace

int InitGraphics(int mode) {
    lastError = GraphicsNoError;
    // A switch from one screen to another keeps the mode to go back to.
    const bool starting = !ownsScreen;
    if (starting) savedBiosMode = platform::BiosGetVideoMode();
    DC256* dc = CreateScreenContext(mode, starting);
    if (!dc) return -1;
    PresetPointerColours();
    return InstallScreen(dc);
}

int InitFreeGraphics(const platform::FreeModeRequest& request) {
    lastError = GraphicsNoError;
    bool starting = !ownsScreen;
    if (starting) savedBiosMode = platform::BiosGetVideoMode();
    DC256* dc = CreateFreeScreenContext(request, starting);
    if (!dc) return -1;
    if (starting) PresetPointerColours();
    return InstallScreen(dc);
}

void CloseGraphics() {
    // The extents go back to their 639 by 399 defaults and the box clip is switched off. The saved
    // BIOS mode is then set even if graphics never started, since it begins as the text mode.
    if (ownsScreen) delete ScreenDC;
    ScreenDC = nullptr;
    ownsScreen = false;
    ScreenMaxX = 639;
    ScreenMaxY = 399;
    boxClipOn = false;
    platform::BiosSetVideoMode(savedBiosMode);
}

bool ScreenOpen() { return ownsScreen && ScreenDC; }

int GraphicsError() { return lastError; }

const char* GraphicsErrorMessage(int code) {
    switch (code) {
        case GraphicsNoError: return "No error";
        case GraphicsNoVesa: return "No VESA extensions";
        case GraphicsNoMemory: return "Not Enough Memory";
        case GraphicsModeNotSupported: return "Mode not supported";
        case GraphicsNotCompatible: return "Device not compatible";
        default: return "";
    }
}

int VesaVersion() { return vesaVersion; }
const char* VesaOemString() { return vesaOem; }

void UseScreenContext(DC256* dc) {
    // An owned screen context is deleted before the lent one is used, and the video mode is left
    // as it is.
    if (ownsScreen) delete ScreenDC;
    ownsScreen = false;
    ScreenDC = dc;
    ScreenMaxX = dc ? dc->ExtentWidth() - 1 : 639;
    ScreenMaxY = dc ? dc->ExtentHeight() - 1 : 399;
}

void SetBoxClip(Rect rect) {
    boxClip = rect;
    boxClipOn = true;
}
void ClearBoxClip() { boxClipOn = false; }
bool BoxClip(Rect& rect) {
    // The stored rectangle is copied out even while clipping is off; callers go by the returned
    // flag.
    rect = boxClip;
    return boxClipOn;
}

}  // namespace gui
