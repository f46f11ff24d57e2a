/*
 * Implements the file-test fixture. Each test gets fresh temporary music and cache directories,
 * with XDG_CACHE_HOME pointed at the cache one and restored afterwards, plus helpers that write,
 * list, read and re-date files there. The free helpers build byte images in memory: Bytes and
 * PutText for headers with text at fixed offsets, and Wav for a small 8-bit PCM WAV file written
 * through the little-endian Put16 and Put32.
 */
#include "settings_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_support.h"

void FileDirectoryTest::SetUp() {
    music_ = MakeTempDirectory();
    cache_ = MakeTempDirectory();
    ASSERT_FALSE(music_.empty());
    ASSERT_FALSE(cache_.empty());
    // A variable that is unset and one that is set to an empty value are told apart by hadCache_,
    // so TearDown can restore either.
    const char* old = std::getenv("XDG_CACHE_HOME");
    hadCache_ = old != nullptr;
    if (old) oldCache_ = old;
    // The last argument 1 overwrites any value already set.
    setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
}

void FileDirectoryTest::TearDown() {
    // Restores the earlier state exactly: the old value, or no variable at all.
    if (hadCache_) setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    // The error_code overloads report failures here instead of throwing, and the errors are
    // ignored.
    std::error_code ignored;
    for (const std::string& directory : {music_, cache_}) {
        // Read-only test directories must be writable again to be removed.
        for (auto& entry : std::filesystem::recursive_directory_iterator(directory, ignored))
            if (entry.is_directory(ignored)) ::chmod(entry.path().c_str(), 0755);
        ::chmod(directory.c_str(), 0755);
        // Removes the directory and all it holds.
        std::filesystem::remove_all(directory, ignored);
    }
}

std::string FileDirectoryTest::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = PathOf(name);
    // trunc replaces an existing file of that name. The path is returned whether or not the write
    // succeeded.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string FileDirectoryTest::Put(const std::string& name, const std::string& text) {
    return Put(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<std::string> FileDirectoryTest::NamesIn(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code ignored;
    // directory_iterator lists hidden names as well but never "." or "..".
    for (auto& entry : std::filesystem::directory_iterator(directory, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> FileDirectoryTest::Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FileDirectoryTest::Touch(const std::string& path, int64_t seconds) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // utimensat takes the access time first and the modification time second. Only the seconds of
    // the modification time move, and its nanoseconds and the access time stay as they were.
    decltype(info.st_mtim) times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<uint8_t> Bytes(const std::string& head, size_t size) {
    std::vector<uint8_t> bytes(head.begin(), head.end());
    // Never shrinks: a head longer than size is kept whole, and the default size 0 gives just the
    // head.
    if (bytes.size() < size) bytes.resize(size, 0);
    return bytes;
}

void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text) {
    // Grows the vector with zeros only when the text would run past the end, and otherwise
    // overwrites bytes in place.
    if (bytes.size() < offset + text.size()) bytes.resize(offset + text.size(), 0);
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

namespace {

// Writes the low byte first.
void Put16(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

}  // namespace

std::vector<uint8_t> Wav(int channels, uint32_t frames) {
    // Each 8-bit sample is one byte, so the data size is frames × channels: 2 channels of 10
    // frames make 20 bytes.
    const uint32_t dataSize = frames * static_cast<uint32_t>(channels);
    std::vector<uint8_t> bytes;
    auto text = [&bytes](const char* t) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(t[i]));
    };
    text("RIFF");
    // RIFF size = 4 ("WAVE") + 24 (fmt chunk header and body) + 8 (data chunk header) + data = 36
    // + dataSize.
    Put32(bytes, 36 + dataSize);
    text("WAVE");
    text("fmt ");
    Put32(bytes, 16);
    // Format tag 1 is PCM, then the channel count.
    Put16(bytes, 1);
    Put16(bytes, static_cast<uint32_t>(channels));
    Put32(bytes, 8363);
    // Byte rate = 8363 × channels × 1 byte per sample, and the block align that follows is the
    // channel count.
    Put32(bytes, 8363u * static_cast<uint32_t>(channels));
    Put16(bytes, static_cast<uint32_t>(channels));
    Put16(bytes, 8);
    text("data");
    Put32(bytes, dataSize);
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) bytes.push_back(static_cast<uint8_t>(128 + (c ? -1 : 1) * int(i % 64)));
    return bytes;
}
