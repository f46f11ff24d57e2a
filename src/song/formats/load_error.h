// The result code shared by every file reader and writer.
#pragma once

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

// The text the application shows for a code (entry 0 is what the text table
// holds there; callers only show it for a failure).
const char* LoadErrorText(uint8_t code);
