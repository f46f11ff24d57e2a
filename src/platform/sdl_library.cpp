/*
 * Opens the SDL shared library at most once and fills one table of its function pointers, which
 * the rest of the program calls in place of linking SDL. LoadSdl makes its single attempt inside a
 * function-local static initializer, so repeated calls share that attempt and its result, and
 * success publishes the table through an atomic pointer. LoadedSdl only reads that pointer, so
 * code on any thread sees either null or a table already filled. A failed open leaves the pointer
 * null and keeps the reason for SdlLoadError.
 */
#include "platform/sdl_library.h"

#include <atomic>
#include <iterator>

#include "platform/host_library.h"
#include "platform/text_console.h"

namespace platform {
namespace {

SdlFunctions functions;
// Stays null until the open succeeds; the release store in LoadSdl pairs with the acquire load in
// LoadedSdl, so a thread that sees the pointer also sees every field filled.
std::atomic<const SdlFunctions*> loaded{nullptr};
std::string loadError;

bool Open() {
    static const char* const kNames[] = {"libSDL2-2.0.so.0", "libSDL2.so"};
    SdlFunctions& f = functions;
    const HostSymbol symbols[] = {
        Symbol("SDL_SetHint", f.SetHint),
        Symbol("SDL_InitSubSystem", f.InitSubSystem),
        Symbol("SDL_QuitSubSystem", f.QuitSubSystem),
        Symbol("SDL_WasInit", f.WasInit),
        Symbol("SDL_SetError", f.SetError),
        Symbol("SDL_GetVersion", f.GetVersion),
        Symbol("SDL_free", f.Free),
        Symbol("SDL_GetCurrentVideoDriver", f.GetCurrentVideoDriver),
        Symbol("SDL_GetDisplayUsableBounds", f.GetDisplayUsableBounds),
        Symbol("SDL_CreateWindow", f.CreateWindow),
        Symbol("SDL_ShowWindow", f.ShowWindow),
        Symbol("SDL_HideWindow", f.HideWindow),
        Symbol("SDL_SetWindowSize", f.SetWindowSize),
        Symbol("SDL_SetWindowMinimumSize", f.SetWindowMinimumSize),
        Symbol("SDL_GetWindowFlags", f.GetWindowFlags),
        Symbol("SDL_GetWindowDisplayIndex", f.GetWindowDisplayIndex),
        Symbol("SDL_RestoreWindow", f.RestoreWindow),
        Symbol("SDL_MaximizeWindow", f.MaximizeWindow),
        Symbol("SDL_SetWindowFullscreen", f.SetWindowFullscreen),
        Symbol("SDL_GetWindowSize", f.GetWindowSize),
        Symbol("SDL_GetWindowPosition", f.GetWindowPosition),
        Symbol("SDL_SetWindowTitle", f.SetWindowTitle),
        Symbol("SDL_GetWindowSurface", f.GetWindowSurface),
        Symbol("SDL_UpdateWindowSurface", f.UpdateWindowSurface),
        Symbol("SDL_UpdateWindowSurfaceRects", f.UpdateWindowSurfaceRects),
        Symbol("SDL_ShowCursor", f.ShowCursor),
        Symbol("SDL_LockSurface", f.LockSurface),
        Symbol("SDL_UnlockSurface", f.UnlockSurface),
        Symbol("SDL_FillRect", f.FillRect),
        Symbol("SDL_MapRGB", f.MapRGB),
        Symbol("SDL_ConvertPixels", f.ConvertPixels),
        Symbol("SDL_PollEvent", f.PollEvent),
        Symbol("SDL_WaitEvent", f.WaitEvent),
        Symbol("SDL_WaitEventTimeout", f.WaitEventTimeout),
        Symbol("SDL_PushEvent", f.PushEvent),
        Symbol("SDL_GetCurrentAudioDriver", f.GetCurrentAudioDriver),
        Symbol("SDL_OpenAudioDevice", f.OpenAudioDevice),
        Symbol("SDL_PauseAudioDevice", f.PauseAudioDevice),
        Symbol("SDL_CloseAudioDevice", f.CloseAudioDevice),
    };
    // On failure loadError holds the text that LoadSdl then prints.
    return OpenHostLibrary(kNames, std::size(kNames), symbols, std::size(symbols), loadError);
}

}  // namespace

const SdlFunctions* LoadSdl() {
    static const bool opened = [] {
        if (!Open()) {
            // Without it there is no window and no real-time sound: say why.
            ConsoleError("vexo: SDL cannot be loaded: %s\n", loadError.c_str());
            return false;
        }
        // Published only after Open returned true, never on failure.
        loaded.store(&functions, std::memory_order_release);
        return true;
    }();
    // Later calls reuse the first result without retrying, so one failure means null for the rest
    // of the run.
    return opened ? &functions : nullptr;
}

const SdlFunctions* LoadedSdl() { return loaded.load(std::memory_order_acquire); }

const std::string& SdlLoadError() { return loadError; }

}  // namespace platform
