// Names and paths as text for the terminal and for JSON.
//
// The names a song holds (its title, instruments, samples, tracks) are bytes
// of code page 437, the character set the tracker draws them in; programs
// that write UTF-8 names leave a name that is valid UTF-8 with characters
// beyond ASCII, which is kept as such. Paths are the system's bytes, UTF-8
// as a rule. What reaches a terminal must never be taken for a command:
// control characters are shown as escapes, never passed on.
#pragma once

#include <cstddef>
#include <string>

// The name's bytes (up to the first NUL, at most `size`) as UTF-8: code
// page 437 converted, or UTF-8 kept. Control characters stay what they are
// (JSON escapes them itself).
std::string NameToUtf8(const char* bytes, size_t size);

// Text for a terminal: the C0 controls, DEL and the C1 controls (U+0080 to
// U+009F) as \xNN (\u00NN for C1) escapes, every byte that is not part of
// valid UTF-8 as \xNN, the rest as it is.
std::string TerminalText(const std::string& text);

// The length of the valid UTF-8 sequence at text[i]: shortest form, no
// surrogates, at most U+10FFFF. 0 when there is none.
size_t ValidUtf8Length(const std::string& text, size_t i);
