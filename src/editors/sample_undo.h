// The sample editor's one level of undo: a copy of the whole data, its
// length and the sample's flags as they were before the last edit.
#pragma once

#include <cstdint>
#include <memory>

struct Sample;

class SampleUndo {
public:
    // Replaces the copy by the sample's data (read as it is: the caller
    // restores the loop tail first). False when the copy of a non-empty
    // sample cannot be allocated; there is then no copy.
    bool Save(const Sample& sample);
    void Clear();
    bool Available() const { return saved_; }

    const int8_t* Data() const { return data_.get(); }
    uint32_t Length() const { return length_; }
    int32_t Flags() const { return flags_; }

private:
    std::unique_ptr<int8_t[]> data_;
    uint32_t length_ = 0;
    int32_t flags_ = 0;
    bool saved_ = false;
};
