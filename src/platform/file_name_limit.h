// File names made by the program from other names (a rendering's stems, a
// batch's outputs, the temporary files a save writes first) must fit the
// file system's limit on one name, or the file cannot be created at all.
// They are cut before their extension, which the format is chosen by, and
// never inside a UTF-8 sequence.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The longest name of one directory entry, in bytes (NAME_MAX).
constexpr size_t kMaxFileNameBytes = 255;

// `text` cut to at most `bytes` bytes, never inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes);

// The path with its last component cut to `limit` bytes: the part before
// the extension is shortened (a leading dot is no extension), the
// extension kept. `keep` more bytes before the extension are kept as well
// (a stem's "-01-Bass", a copy's "-2"): what is cut comes before them.
std::string FitFileName(const std::string& path, size_t keep = 0, size_t limit = kMaxFileNameBytes);

}  // namespace platform
