/*
 * Writes messages to standard output or standard error and flushes after each, so every message
 * appears at once even when a stream is a pipe.
 */
#include "platform/text_console.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

void ConsoleWrite(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void ConsolePrint(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

void ConsoleError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);
}

}  // namespace platform
