// The clipboard all sample editors share, and the values their dialogs
// remember between uses. Both live for the whole program.
#pragma once

#include <cstdint>
#include <memory>

struct SampleClipboard {
    std::unique_ptr<int8_t[]> data;  // none when empty
    uint32_t frames = 0;
    bool sixteenBit = false;

    bool Empty() const { return !data; }
    void Clear();
    // Replaces the contents by a copy of `frames` frames; false (and an
    // empty clipboard) when memory is short.
    bool Store(const int8_t* source, uint32_t frames, bool sixteenBit);
};
extern SampleClipboard sampleClipboard;

struct SampleDialogValues {
    int volume = 150;      // percent
    int fadeStart = 100;   // percent
    int fadeEnd = 100;     // percent
    int echoDelay = 1000;  // frames
    int echoVolume = 50;   // percent
    uint8_t reverb = 1;
    int silence = 1000;    // frames
    int mixVolume = 100;   // percent
};
extern SampleDialogValues sampleDialogValues;
