#include "platform/sdl_input.h"

#include <deque>
#include <string>
#include <utility>

#include <atomic>

#include "platform/bios_keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/scan_codes.h"
#include "platform/sdl_library.h"
#include "platform/sdl_video.h"

namespace platform {
namespace {

std::atomic<bool> quitRequested{false};
// Files dropped on the window, in order; only the main thread pumps the
// host's events, so only it touches the list.
constexpr size_t kDroppedFileLimit = 64;
std::deque<std::string> droppedFiles;
std::atomic<bool> wakePending{false};
std::atomic<uint32_t> wakeRequests{0};

int DriverButton(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// SDL's functions, once the window (or the sound) has loaded SDL: there
// are no host events before.
const SdlFunctions& Sdl() { return *LoadedSdl(); }

bool EventsRunning(uint32_t subsystem) {
    const SdlFunctions* sdl = LoadedSdl();
    return sdl && sdl->WasInit(subsystem);
}

void MoveToWindowPoint(int x, int y) {
    WindowToFrame(x, y);
    MouseHostMove(x, y);
}

void Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: quitRequested = true; break;
        case SDL_DROPFILE:
            if (event.drop.file) {
                if (droppedFiles.size() < kDroppedFileLimit) droppedFiles.emplace_back(event.drop.file);
                Sdl().Free(event.drop.file);
            }
            break;
        case SDL_USEREVENT: wakePending = false; break;
        case SDL_MOUSEMOTION: MoveToWindowPoint(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            MoveToWindowPoint(event.button.x, event.button.y);
            MouseHostButton(DriverButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL: {
            // SDL counts away from the user as positive, the driver towards.
            int notches = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            MouseHostWheel(-notches);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uint16_t mod = event.key.keysym.mod;
            BiosSetLockKeys(mod & KMOD_NUM, mod & KMOD_CAPS);
            // Key repeats arrive as further make codes, as a keyboard's
            // typematic repeat does.
            RaiseKeyEvent(SetOneCode(event.key.keysym.scancode), event.type == SDL_KEYUP);
            break;
        }
        case SDL_WINDOWEVENT:
            // Shown again by the next present, which the turn handling the
            // event ends with.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                MarkWindowExposed();
            // A desktop that follows the window takes the new size at the
            // start of the next turn.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) MarkWindowResized();
            break;
        default: break;
    }
}

}  // namespace

void PumpHostEvents() {
    if (!EventsRunning(SDL_INIT_VIDEO)) return;
    SDL_Event event;
    while (Sdl().PollEvent(&event)) Handle(event);
}

void WaitForHostEvents(int milliseconds) {
    if (!EventsRunning(SDL_INIT_VIDEO)) return;
    SDL_Event event;
    int got = milliseconds < 0 ? Sdl().WaitEvent(&event) : Sdl().WaitEventTimeout(&event, milliseconds);
    if (got) Handle(event);
    PumpHostEvents();
}

// SDL_PushEvent may be called from any thread. Without the event queue
// (no display, or SDL not loaded) there is no resting loop to wake.
void WakeRestingLoop() {
    wakeRequests.fetch_add(1);
    if (wakePending.exchange(true)) return;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    if (!EventsRunning(SDL_INIT_EVENTS) || Sdl().PushEvent(&event) != 1) wakePending = false;
}

bool LoopWakePending() { return wakePending; }
uint32_t LoopWakeRequests() { return wakeRequests; }

bool HostQuitRequested() { return quitRequested; }

bool TakeDroppedFile(std::string& path) {
    if (droppedFiles.empty()) return false;
    path = std::move(droppedFiles.front());
    droppedFiles.pop_front();
    return true;
}

void DropFileForTest(const std::string& path) { droppedFiles.push_back(path); }
void ClearHostQuitRequest() { quitRequested = false; }

}  // namespace platform
