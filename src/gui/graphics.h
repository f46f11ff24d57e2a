// The screen: start and stop of graphics, the one screen context that all
// drawing goes to (also the palette context), and the mode's extent.
#pragma once

#include <cstdint>

#include "gui/display_context.h"
#include "gui/geometry.h"
#include "platform/sdl_video.h"

namespace gui {

enum VideoMode : int {
    Mode640x400 = 0x100,
    Mode640x480 = 0x101,
    Mode800x600 = 0x103,
    Mode1024x768 = 0x105,
    Mode1280x1024 = 0x107,
};

enum GraphicsErrorCode : int {
    GraphicsNoError = 0,
    GraphicsNoVesa = 1,
    GraphicsNoMemory = 2,
    GraphicsModeNotSupported = 3,
    GraphicsNotCompatible = 4,
};

extern DC256* ScreenDC;
extern int ScreenMaxX;  // 639 until a mode is set
extern int ScreenMaxY;  // 399 until a mode is set

// Set by the command line: use bank windows even when the adapter offers a
// linear frame buffer.
extern bool linearFrameBufferDisabled;

// 0, or -1 with the reason in GraphicsError(). With the graphics already
// on, these switch the screen to another mode or size: the screen context
// is made anew (what was drawn is gone), the mode to go back to at
// CloseGraphics stays.
int InitGraphics(int mode);
// A screen of any size, shown at a whole scale (see platform::SetFreeMode).
int InitFreeGraphics(const platform::FreeModeRequest& request);
void CloseGraphics();
// True while the graphics run on the display adapter (not on a context a
// test lent through UseScreenContext).
bool ScreenOpen();
int GraphicsError();
const char* GraphicsErrorMessage(int code);
// The adapter's version (major * 256 + minor) and OEM text, once queried.
int VesaVersion();
const char* VesaOemString();

// Makes `dc` the screen without an adapter (tests and off-screen
// rendering); the caller keeps ownership. Null restores no screen.
void UseScreenContext(DC256* dc);

// The clip rectangle that limits the interior fill of DrawBox3D, in screen
// coordinates.
void SetBoxClip(Rect rect);
void ClearBoxClip();
bool BoxClip(Rect& rect);

}  // namespace gui
