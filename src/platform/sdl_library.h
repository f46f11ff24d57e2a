// SDL's functions as the program calls them, from the library opened when
// the program first needs a window, real-time sound or the host's events
// (host_library.h): a rendering, a conversion or --info never loads it.
#pragma once

#include <SDL.h>

#include <string>

namespace platform {

struct SdlFunctions {
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_WasInit) WasInit = nullptr;
    decltype(&SDL_SetError) SetError = nullptr;
    decltype(&SDL_GetVersion) GetVersion = nullptr;
    decltype(&SDL_free) Free = nullptr;
    // Video
    decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver = nullptr;
    decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds = nullptr;
    decltype(&SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&SDL_ShowWindow) ShowWindow = nullptr;
    decltype(&SDL_HideWindow) HideWindow = nullptr;
    decltype(&SDL_SetWindowSize) SetWindowSize = nullptr;
    decltype(&SDL_SetWindowMinimumSize) SetWindowMinimumSize = nullptr;
    decltype(&SDL_GetWindowFlags) GetWindowFlags = nullptr;
    decltype(&SDL_GetWindowDisplayIndex) GetWindowDisplayIndex = nullptr;
    decltype(&SDL_RestoreWindow) RestoreWindow = nullptr;
    decltype(&SDL_MaximizeWindow) MaximizeWindow = nullptr;
    decltype(&SDL_SetWindowFullscreen) SetWindowFullscreen = nullptr;
    decltype(&SDL_GetWindowSize) GetWindowSize = nullptr;
    decltype(&SDL_GetWindowPosition) GetWindowPosition = nullptr;
    decltype(&SDL_SetWindowTitle) SetWindowTitle = nullptr;
    decltype(&SDL_GetWindowSurface) GetWindowSurface = nullptr;
    decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
    decltype(&SDL_UpdateWindowSurfaceRects) UpdateWindowSurfaceRects = nullptr;
    decltype(&SDL_ShowCursor) ShowCursor = nullptr;
    decltype(&SDL_LockSurface) LockSurface = nullptr;
    decltype(&SDL_UnlockSurface) UnlockSurface = nullptr;
    decltype(&SDL_FillRect) FillRect = nullptr;
    decltype(&SDL_MapRGB) MapRGB = nullptr;
    decltype(&SDL_ConvertPixels) ConvertPixels = nullptr;
    // Events
    decltype(&SDL_PollEvent) PollEvent = nullptr;
    decltype(&SDL_WaitEvent) WaitEvent = nullptr;
    decltype(&SDL_WaitEventTimeout) WaitEventTimeout = nullptr;
    decltype(&SDL_PushEvent) PushEvent = nullptr;
    // Audio
    decltype(&SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
};

// SDL's functions, loading the library on the first call: on the
// foreground only, as loading allocates and reads files. Null when it
// cannot be loaded, then and on every later call; SdlLoadError() says why.
const SdlFunctions* LoadSdl();
// SDL's functions once loaded, else null, never loading: for code that any
// thread may run, and for what has nothing to do until SDL runs.
const SdlFunctions* LoadedSdl();
const std::string& SdlLoadError();

}  // namespace platform
