// The result code shared by every file reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>

enum LoadErrorCode : uint8_t {
    LoadOk = 0,
    LoadHeaderTruncated = 1,
    LoadNoMemory = 2,
    LoadSamplesTruncated = 3,
    LoadBadFormat = 4,
    LoadNotSupported = 5,
    LoadNoFile = 6,
    LoadCorrupted = 7,
    LoadNoConventionalMemory = 8,
    LoadNoSampleMemory = 9,
    LoadCannotWrite = 10,
};

// The result of the last read or write.
extern uint8_t LoadError;

// Where the last read failed, when the reader can say more than the code's
// text ("MOD: pattern data truncated" for a file whose header is complete);
// empty otherwise. The module loader clears it before each reader runs. The
// tracker's messages keep the code's text; the command line shows this.
extern const char* LoadErrorWhere;

// Sets LoadError and LoadErrorWhere; returns the code. `where` must be a
// text that lives as long as the program (a literal).
uint8_t FailLoadAt(uint8_t code, const char* where);

// Sets LoadError alone (LoadErrorWhere keeps what it says); returns the
// code. Every reader and writer ends through it or FailLoadAt.
uint8_t SetLoadError(int code);

// The same for a reader that returns what it built: gives no result.
inline std::nullptr_t NothingLoaded(uint8_t code) {
    SetLoadError(code);
    return nullptr;
}
inline std::nullptr_t NothingLoadedAt(uint8_t code, const char* where) {
    FailLoadAt(code, where);
    return nullptr;
}

// The text the application shows for a code (entry 0 is what the text table
// holds there; callers only show it for a failure).
const char* LoadErrorText(uint8_t code);
