/*
 * Keeps one copy of a sample's bytes and flags. Save clears first, so a failed allocation leaves
 * nothing saved, and a sample without data saves an empty copy.
 */
#include "editors/sample_undo.h"

#include <cstring>
#include <new>

#include "song/song.h"

bool SampleUndo::Save(const Sample& sample) {
    Clear();
    uint32_t length = sample.data ? sample.length : 0;
    if (length > 0) {
        data_.reset(new (std::nothrow) int8_t[length]);
        if (!data_) return false;
        std::memcpy(data_.get(), sample.data, length);
    }
    length_ = length;
    flags_ = sample.flags;
    saved_ = true;
    return true;
}

void SampleUndo::Clear() {
    data_.reset();
    length_ = 0;
    flags_ = 0;
    saved_ = false;
}
