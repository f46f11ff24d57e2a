// The text screen: messages before the graphics start and after they end.
#pragma once

namespace platform {

// Writes text as it stands to standard output.
void ConsoleWrite(const char* text);
// printf-style output to standard output.
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Error messages go to standard error.
void ConsoleError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
