// Temporary directories for the file tests: one stands for a music
// directory, one for the user's cache ($XDG_CACHE_HOME points there).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class FileDirectoryTest : public ::testing::Test {
public:
    // Names in a directory, sorted (hidden ones too).
    static std::vector<std::string> NamesIn(const std::string& directory);
    static std::vector<uint8_t> Contents(const std::string& path);
    // Moves the file's modification time by `seconds`.
    static void Touch(const std::string& path, int64_t seconds);

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bytes to `name` (a path relative to the music directory).
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes);
    std::string Put(const std::string& name, const std::string& text);
    std::string PathOf(const std::string& name) const { return music_ + "/" + name; }

    std::string music_;
    std::string cache_;

private:
    std::string oldCache_;
    bool hadCache_ = false;
};

// A file that starts with `head` and holds `size` bytes in all.
std::vector<uint8_t> Bytes(const std::string& head, size_t size = 0);
// Writes text at an offset of a byte vector, growing it.
void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text);
// An 8-bit PCM WAV file at 8363 Hz of `frames` frames, each channel a
// different ramp.
std::vector<uint8_t> Wav(int channels, uint32_t frames);
