// A small codec for 8-bit indexed PNG images, enough for golden images:
// the image data is kept in stored (uncompressed) deflate blocks, so no
// compression library is needed. The reader accepts only what the writer
// produces (stored blocks, filter 0) and fails cleanly on anything else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // width * height palette indices
    std::vector<uint8_t> palette;  // RGB triples, up to 256
};

std::vector<uint8_t> EncodeIndexedPng(const IndexedImage& image);
bool DecodeIndexedPng(const std::vector<uint8_t>& file, IndexedImage& image);
bool WriteIndexedPng(const std::string& path, const IndexedImage& image);
bool ReadIndexedPng(const std::string& path, IndexedImage& image);
