/*
 * Defines the shared clipboard and dialog values. Store empties the clipboard before it allocates,
 * so a failed allocation leaves it empty rather than holding the old contents.
 */
#include "editors/sample_clipboard.h"

#include <cstring>
#include <new>

SampleClipboard sampleClipboard;
SampleDialogValues sampleDialogValues;

void SampleClipboard::Clear() {
    data.reset();
    frames = 0;
    sixteenBit = false;
}

bool SampleClipboard::Store(const int8_t* source, uint32_t count, bool wide) {
    Clear();
    size_t bytes = static_cast<size_t>(count) * (wide ? 2 : 1);
    // An empty selection still makes a clipboard (pasting it inserts nothing).
    std::unique_ptr<int8_t[]> copy(new (std::nothrow) int8_t[bytes ? bytes : 1]);
    if (!copy) return false;
    if (bytes) std::memcpy(copy.get(), source, bytes);
    data = std::move(copy);
    frames = count;
    sixteenBit = wide;
    return true;
}
