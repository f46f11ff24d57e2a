/*
 * Shortens file names to a byte limit without splitting UTF-8 sequences, cutting the stem ahead of
 * the extension and any kept suffix.
 */
#include "platform/file_name_limit.h"

#include <algorithm>

namespace platform {

std::string CutUtf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    // Back to the first byte of the sequence the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string FitFileName(const std::string& path, size_t keep, size_t limit) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (path.size() - nameStart <= limit) return path;
    const size_t dot = path.rfind('.');
    const size_t extensionStart = dot != std::string::npos && dot > nameStart ? dot : path.size();
    const std::string extension = path.substr(extensionStart);
    // Example: "a/" plus a 300-byte stem plus "-01.xm", keep 3, limit 255: the tail "-01.xm" is 6
    // bytes, so the rest of the stem is cut to 249 bytes. When the tail alone reaches the limit,
    // the whole name is cut plainly instead.
    const size_t kept = std::min(keep, extensionStart - nameStart);
    const std::string tail = path.substr(extensionStart - kept, kept) + extension;
    if (tail.size() >= limit) return path.substr(0, nameStart) + CutUtf8(path.substr(nameStart), limit);
    const std::string head = path.substr(nameStart, extensionStart - kept - nameStart);
    return path.substr(0, nameStart) + CutUtf8(head, limit - tail.size()) + tail;
}

}  // namespace platform
