/*
 * Puts standard input into a mode without line buffering or echo and back, reads keys after a
 * poll-bounded wait, and turns SIGINT and SIGTERM into a flag. File-scope state links the pairs:
 * EnterRawKeyboard saves the settings that LeaveRawKeyboard or exit restores, and
 * CatchStopRequests saves the handlers that ReleaseStopRequests puts back.
 */
#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace platform {

namespace {

struct RawKeyboard {
    bool raw = false;
    bool restoreRegistered = false;
    termios saved{};
};
// restoreRegistered keeps atexit from being given LeaveRawKeyboard again on later Enter and Leave
// cycles.
RawKeyboard keyboard;

volatile std::sig_atomic_t stopRequested = 0;
struct sigaction previousInterrupt {}, previousTerminate {};

void OnStopRequest(int) { stopRequested = 1; }

}  // namespace

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }
bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }
bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

void LeaveRawKeyboard() {
    if (!keyboard.raw) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &keyboard.saved);
    keyboard.raw = false;
}

void EnterRawKeyboard() {
    if (keyboard.raw || !::isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &keyboard.saved) != 0) return;
    termios raw = keyboard.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With VMIN and VTIME at 0, read returns at once with whatever bytes are there.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    keyboard.raw = true;
    if (!keyboard.restoreRegistered) {
        std::atexit(LeaveRawKeyboard);
        keyboard.restoreRegistered = true;
    }
}

KeyInput WaitForKeys(int milliseconds, bool watchInput, uint8_t* keys, size_t capacity, size_t* count) {
    *count = 0;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // With watchInput false no descriptor is polled, so this is a plain timed wait.
    const int ready = poll(&input, watchInput ? 1 : 0, milliseconds);
    if (ready <= 0) return KeyInput::None;
    // Ready without POLLIN or POLLHUP, for example POLLERR or POLLNVAL, counts as input that has
    // ended.
    if (!(input.revents & (POLLIN | POLLHUP))) return KeyInput::Closed;
    const ssize_t got = ::read(STDIN_FILENO, keys, capacity);
    if (got == 0) return KeyInput::Closed;
    // A failed read, such as one interrupted by a signal, reports nothing rather than Closed.
    if (got < 0) return KeyInput::None;
    *count = static_cast<size_t>(got);
    return KeyInput::Keys;
}

void CatchStopRequests() {
    // Cleared on each call so a request from an earlier catch does not carry over.
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnStopRequest;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

void ReleaseStopRequests() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
}

bool StopRequested() { return stopRequested != 0; }

// Polling no descriptors sleeps; a caught signal ends the sleep early.
void WaitMilliseconds(int milliseconds) { poll(nullptr, 0, milliseconds); }

}  // namespace platform
