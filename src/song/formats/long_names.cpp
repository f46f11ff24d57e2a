/*
 * Finds the title to show for each file of a directory listing, read from fixed places in the
 * file's first bytes. Titles are kept in a per-directory cache file so that unchanged files are
 * not read again. OpenLongNameDirectory loads and indexes the cache, then starts the platform
 * search. Each found name goes through LookupLongName, which reuses a cached title when the file's
 * modification time matches and otherwise reads the file and marks the listing modified. When the
 * search ends, NextLongName drops entries of vanished files, writes the cache if anything changed,
 * and frees the entries.
 */
#include "song/formats/long_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/file_status.h"
#include "platform/safe_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/file_name_parts.h"

// Incremented by every ReadLongName call, whether or not a title is found.
uint64_t longNameFileReads = 0;

// The fourth byte of ".XM ", ".IT " and ".XI " is a blank, which no file's
// zero-padded extension has: those rows are found by their signatures.
const LongNameSource LongNameSources[kLongNameSourceCount] = {
    {{'.', 'S', '3', 'I'}, 76, "SCRS", 4, 48, 28},
    {{'.', 'M', 'O', 'D'}, -1, nullptr, 0, 0, 20},
    {{0, 0, 0, 0}, 1080, "M.K.", 4, 0, 20},
    {{'.', 'S', '3', 'M'}, 44, "SCRM", 4, 0, 28},
    {{'.', 'X', 'M', ' '}, 0, "Extended Module: ", 17, 17, 20},
    {{'.', 'I', 'T', ' '}, 0, "IMPM", 4, 4, 26},
    {{'.', 'I', 'F', 'F'}, 8, "8SVX", 4, 20, 22},
    {{'.', 'I', 'F', 'F'}, 8, "16SV", 4, 20, 22},
    {{'.', 'X', 'I', ' '}, 0, "Extended Instrument: ", 21, 21, 22},
    {{'.', 'Q', 'Z', 'M'}, 0, "QZMM", 4, 5, 32},
    {{'.', 'Q', 'Z', 'I'}, 0, "QZIN", 4, 5, 32},
    {{'.', 'Q', 'Z', 'S'}, 0, "QZSM", 4, 5, 32},
};

namespace {

constexpr char kCacheSignature[16] = {'V', 'e', 'x', 'o', ' ', 'l', 'o', 'n', 'g', ' ', 'n', 'a', 'm', 'e', 's', 0x1A};
// A cache of another version decodes to no entries, so titles are read again and the cache is
// rewritten when the listing ends.
constexpr uint16_t kCacheVersion = 1;
// The longest directory text the cache records.
constexpr size_t kMaximumFileName = 4096;
// A file name has at most 255 bytes.
constexpr size_t kLongestFileName = 255;
// 16 MiB: the most a cache read may take, whatever the directory holds.
constexpr uint64_t kMaximumCacheBytes = 16u << 20;
// Name length, one name byte, title length, seconds and nanoseconds.
constexpr size_t kSmallestEntryBytes = 2 + 1 + 1 + 8 + 4;
// The same with the longest name and the longest title.
constexpr size_t kLargestEntryBytes = 2 + kLongestFileName + 1 + kLongNameLength + 8 + 4;
// Signature, version, directory length and the entry count.
constexpr size_t kCacheHeaderBytes = 16 + 2 + 2 + 4;

// Adds a slash only when the directory lacks one; an empty directory gives the bare name.
std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The extension as a zero-padded dot and three characters; all zero when
// the name has none or a longer one.
void ExtensionField(const std::string& fileName, char field[4]) {
    std::memset(field, 0, 4);
    const std::string extension = SplitFileName(fileName.c_str()).extension;
    // The extension includes its dot: ".s3m" has size 4 and fills the field, while ".flac" (size
    // 5) or no extension leaves it zero.
    if (extension.size() < 2 || extension.size() > 4) return;
    for (size_t i = 0; i < extension.size(); ++i) field[i] = extension[i];
}

// Compares without regard to case, so "song.MoD" matches the ".MOD" row.
bool FieldsMatch(const char a[4], const char b[4]) {
    for (int i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsEmptyField(const char field[4]) { return field[0] == 0 && field[1] == 0 && field[2] == 0 && field[3] == 0; }

// The first row whose extension matches wins, so the second ".IFF" row is reached only through its
// signature.
const LongNameSource* SourceByExtension(const std::string& fileName) {
    char field[4];
    ExtensionField(fileName, field);
    if (IsEmptyField(field)) return nullptr;
    for (const LongNameSource& source : LongNameSources)
        if (!IsEmptyField(source.extension) && FieldsMatch(field, source.extension)) return &source;
    return nullptr;
}

// The file's first bytes hold every signature and every title of the table.
constexpr size_t kHeadBytes = 1084;

// size is the number of bytes actually read, possibly fewer than kHeadBytes. The farthest need is
// the 4-byte signature at offset 1080, ending at 1084.
struct FileHead {
    char bytes[kHeadBytes];
    size_t size = 0;
};

const LongNameSource* SourceBySignature(const FileHead& head) {
    for (const LongNameSource& source : LongNameSources) {
        // Rows without a signature, such as the ".MOD" row, are never matched here.
        if (!source.signature) continue;
        const auto offset = static_cast<size_t>(source.signatureOffset);
        const auto length = static_cast<size_t>(source.signatureLength);
        if (offset + length <= head.size && std::memcmp(head.bytes + offset, source.signature, length) == 0)
            return &source;
    }
    return nullptr;
}

// Title bytes as a name to show: up to the first zero, control bytes as
// blanks, trailing blanks dropped.
std::string CleanTitle(const char* bytes, size_t length) {
    std::string title;
    // Stops at the first zero byte: a title "My Song" followed by blanks and zeros gives "My
    // Song".
    for (size_t i = 0; i < length && bytes[i] != 0; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        title.push_back(c < 32 || c == 127 ? ' ' : static_cast<char>(c));
    }
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}

// The 64-bit FNV-1a hash, used to name each directory's cache file.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Names that a cache entry may hold: 1 to 255 bytes, with no slash and no zero byte.
bool ValidFileName(const std::string& name) {
    return !name.empty() && name.size() <= kLongestFileName && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void LoadCache(LongNameListing& listing) {
    // entries is emptied first, so any failure below leaves the listing with no cached titles.
    listing.entries.clear();
    if (listing.cachePath.empty()) return;
    platform::FileStatus status;
    if (!platform::GetFileStatus(listing.cachePath.c_str(), status) || !status.regular) return;
    // A directory needs no more than an entry of the longest name for each
    // name it holds; a larger cache is dropped, and written anew once the
    // listing ends, rather than held in memory.
    const std::string directory = platform::CanonicalDirectory(listing.directory);
    const uint64_t names = platform::CountDirectoryNames(listing.directory.c_str());
    // The bound is the 24 header bytes, plus the directory text, plus one largest entry per name
    // in the directory, never more than 16 MiB.
    const uint64_t largest =
        std::min(kMaximumCacheBytes, kCacheHeaderBytes + directory.size() + names * kLargestEntryBytes);
    if (status.size == 0 || status.size > largest) return;
    std::vector<uint8_t> bytes(status.size);
    const long got = platform::ReadFileBytes(listing.cachePath.c_str(), 0, bytes.data(), bytes.size());
    // A failed or empty read keeps the entries empty; otherwise the bytes read are decoded.
    if (got <= 0) return;
    DecodeLongNameCache(bytes.data(), static_cast<size_t>(got), directory, listing.entries);
}

// Maps each file name to its position; for a repeated name, emplace keeps the first position.
void IndexEntries(LongNameListing& listing) {
    listing.index.clear();
    for (size_t i = 0; i < listing.entries.size(); ++i) listing.index.emplace(listing.entries[i].fileName, i);
}

void WriteCache(const LongNameListing& listing) {
    if (listing.cachePath.empty()) return;
    const size_t slash = listing.cachePath.rfind('/');
    // No cache is written when the path has no directory part or that directory cannot be made.
    if (slash == std::string::npos || !platform::MakeDirectoryPath(listing.cachePath.substr(0, slash))) return;
    const std::vector<uint8_t> bytes =
        EncodeLongNameCache(platform::CanonicalDirectory(listing.directory), listing.entries);
    // Errors are of no consequence: the next listing reads the titles again.
    platform::SaveFileSafely(listing.cachePath, [&bytes](const std::string& temporary) {
        platform::DosFile file;
        // Writes to the temporary path given by SaveFileSafely; false reports a failed create or a
        // short write.
        if (!platform::DosCreate(file, temporary.c_str())) return false;
        const bool ok = platform::DosWrite(file, bytes.data(), bytes.size()) == bytes.size();
        platform::DosClose(file);
        return ok;
    });
}

// Runs at the end of each listing. Entries not seen this time whose files are gone are removed,
// and every seen flag is reset for the next listing.
void DropEntriesOfDeletedFiles(LongNameListing& listing) {
    for (size_t i = 0; i < listing.entries.size();) {
        LongNameEntry& entry = listing.entries[i];
        if (!entry.seen && !platform::PathExists(JoinPath(listing.directory, entry.fileName).c_str())) {
            // Removal moves the last entry into this slot without advancing i, so the moved entry
            // is checked next. The index goes stale here, and NextLongName clears it afterwards.
            entry = std::move(listing.entries.back());
            listing.entries.pop_back();
            listing.modified = true;
            continue;
        }
        entry.seen = false;
        ++i;
    }
}

int LookupCurrent(LongNameListing& listing) {
    // Looks up the name that the platform search found last.
    return LookupLongName(listing, listing.longName, listing.find.name);
}

bool IsShortNameCharacter(unsigned char c) { return std::isalnum(c) || c == '_'; }

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
    // Only text is lowered, so prefix must be given in lower case.
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

// Returns the title, the file name cut to kLongNameLength when no table row applies, or an empty
// text when the file ends before the title's offset.
std::string ReadLongName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    ++longNameFileReads;
    // One read of the head: a FIFO, a device or an unreadable file gives none.
    FileHead head;
    const long got = platform::ReadFileBytes(path.c_str(), 0, head.bytes, sizeof head.bytes);
    head.size = got > 0 ? static_cast<size_t>(got) : 0;
    const LongNameSource* source = SourceByExtension(fileName);
    // A failed read (a negative count) skips signature matching, so only the extension can pick a
    // row.
    if (!source && got >= 0) source = SourceBySignature(head);
    if (!source) return fileName.substr(0, kLongNameLength);
    const auto offset = static_cast<size_t>(source->titleOffset);
    if (offset >= head.size) return std::string();
    // The title is cut to what was read: with the ".IT" row's offset 4 and length 26, a 30-byte
    // read gives all 26 bytes and a 20-byte read gives 16.
    return CleanTitle(head.bytes + offset, std::min(head.size - offset, static_cast<size_t>(source->titleLength)));
}

std::string LongNameCachePath(const std::string& directory) {
    const std::string cache = platform::UserCacheDirectory();
    const std::string canonical = platform::CanonicalDirectory(directory);
    // An empty result, when there is no user cache directory or no canonical form of the
    // directory, turns caching off for the listing.
    if (cache.empty() || canonical.empty()) return std::string();
    char name[32];
    // The file name is the hash as 16 hex digits.
    std::snprintf(name, sizeof name, "%016llx.names", static_cast<unsigned long long>(Fnv1a(canonical)));
    return cache + "/long-names/" + name;
}

std::vector<uint8_t> EncodeLongNameCache(const std::string& directory, const std::vector<LongNameEntry>& entries) {
    ByteWriter writer;
    writer.Bytes(kCacheSignature, sizeof kCacheSignature);
    writer.U16(kCacheVersion);
    // Long directory texts are cut here but compared in full on decoding, so such a cache never
    // matches.
    const std::string key = directory.substr(0, kMaximumFileName);
    writer.U16(static_cast<uint16_t>(key.size()));
    writer.Bytes(key.data(), key.size());
    uint32_t count = 0;
    // count uses the same test as the loop below, so it equals the number of entries written.
    for (const LongNameEntry& entry : entries)
        if (ValidFileName(entry.fileName)) ++count;
    writer.U32(count);
    for (const LongNameEntry& entry : entries) {
        if (!ValidFileName(entry.fileName)) continue;
        // Titles are cut to kLongNameLength, the same limit that decoding accepts.
        const std::string title = entry.longName.substr(0, kLongNameLength);
        writer.U16(static_cast<uint16_t>(entry.fileName.size()));
        writer.Bytes(entry.fileName.data(), entry.fileName.size());
        writer.U8(static_cast<uint8_t>(title.size()));
        writer.Bytes(title.data(), title.size());
        const auto seconds = static_cast<uint64_t>(entry.modifiedSeconds);
        // Seconds are written as two 32-bit halves, low first, followed by the nanoseconds.
        writer.U32(static_cast<uint32_t>(seconds));
        writer.U32(static_cast<uint32_t>(seconds >> 32));
        writer.U32(static_cast<uint32_t>(entry.modifiedNanoseconds));
    }
    return writer.Data();
}

bool DecodeLongNameCache(const uint8_t* data, size_t size, const std::string& directory,
                         std::vector<LongNameEntry>& entries) {
    entries.clear();
    ByteReader reader(data, size);
    char signature[sizeof kCacheSignature];
    reader.Bytes(signature, sizeof signature);
    const uint16_t version = reader.U16();
    const uint16_t keyLength = reader.U16();
    // Each length is checked against the bytes left before a buffer of that size is made.
    if (!reader.Ok() || std::memcmp(signature, kCacheSignature, sizeof signature) != 0 || version != kCacheVersion ||
        keyLength > reader.Remaining())
        return false;
    std::string key(keyLength, '\0');
    reader.Bytes(key.data(), keyLength);
    const uint32_t count = reader.U32();
    // Each entry takes at least 16 bytes, so with 160 bytes left at most 10 entries are accepted;
    // a larger count is refused before reserve.
    if (!reader.Ok() || key != directory || count > reader.Remaining() / kSmallestEntryBytes) return false;
    std::vector<LongNameEntry> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        LongNameEntry entry;
        const uint16_t nameLength = reader.U16();
        if (nameLength > reader.Remaining()) return false;
        entry.fileName.resize(nameLength);
        reader.Bytes(entry.fileName.data(), nameLength);
        const uint8_t titleLength = reader.U8();
        if (titleLength > kLongNameLength || titleLength > reader.Remaining()) return false;
        entry.longName.resize(titleLength);
        reader.Bytes(entry.longName.data(), titleLength);
        const uint64_t low = reader.U32();
        const uint64_t high = reader.U32();
        entry.modifiedSeconds = static_cast<int64_t>(low | high << 32);
        const uint32_t nanoseconds = reader.U32();
        // Any bad entry refuses the whole cache: entries stays empty and false is returned.
        if (!reader.Ok() || !ValidFileName(entry.fileName) || nanoseconds >= 1000000000u) return false;
        // Titles are cleaned again, so control bytes stored in a cache never reach the screen.
        entry.longName = CleanTitle(entry.longName.data(), entry.longName.size());
        entry.modifiedNanoseconds = static_cast<int32_t>(nanoseconds);
        read.push_back(std::move(entry));
    }
    // Entries are replaced only once every entry has decoded.
    entries = std::move(read);
    return true;
}

int OpenLongNameDirectory(const char* pattern, LongNameListing& listing, uint8_t attributes) {
    const std::string full = pattern ? pattern : "";
    const size_t slash = full.rfind('/');
    // directory keeps its trailing slash; a pattern with no slash lists ".".
    listing.directory = slash == std::string::npos ? std::string(".") : full.substr(0, slash + 1);
    listing.cachePath = LongNameCachePath(listing.directory);
    listing.modified = false;
    listing.longName.clear();
    LoadCache(listing);
    IndexEntries(listing);
    // A failed search drops the loaded entries and returns -1 without writing the cache.
    if (!platform::DosFindFirst(full.c_str(), attributes, listing.find)) {
        listing.entries.clear();
        listing.index.clear();
        return -1;
    }
    // Otherwise the title of the first found name is looked up, giving 0.
    return LookupCurrent(listing);
}

int NextLongName(LongNameListing& listing) {
    // Returns 0 with the next name's title while the search goes on, and -1 once it has ended.
    if (platform::DosFindNext(listing.find)) return LookupCurrent(listing);
    DropEntriesOfDeletedFiles(listing);
    // The cache is written only when a title was read or an entry removed during this listing.
    if (listing.modified) WriteCache(listing);
    listing.entries.clear();
    // shrink_to_fit releases the entries' memory between listings.
    listing.entries.shrink_to_fit();
    listing.index.clear();
    listing.modified = false;
    return -1;
}

// Returns 0 in every case; the title is left in longName and is empty for directories.
int LookupLongName(LongNameListing& listing, std::string& longName, const std::string& fileName) {
    longName.clear();
    const std::string path = JoinPath(listing.directory, fileName);
    platform::FileStatus status;
    platform::GetFileStatus(path.c_str(), status);
    // Directories have no title to show.
    if (status.directory) return 0;
    const auto indexed = listing.index.find(fileName);
    // The index holds positions, which stay valid because entries are only appended during a
    // listing.
    auto found = indexed == listing.index.end() ? listing.entries.end()
                                                : listing.entries.begin() + static_cast<std::ptrdiff_t>(indexed->second);
    if (found != listing.entries.end()) {
        found->seen = true;
        // A cached title is used only when both seconds and nanoseconds equal the file's current
        // time; any difference reads the file again.
        if (found->modifiedSeconds == status.modifiedSeconds &&
            found->modifiedNanoseconds == status.modifiedNanoseconds) {
            longName = found->longName;
            return 0;
        }
    }
    longName = ReadLongName(path);
    if (found == listing.entries.end()) {
        // A new name gets the next position in the index just before being appended, keeping index
        // and entries in step.
        listing.index.emplace(fileName, listing.entries.size());
        listing.entries.emplace_back();
        found = listing.entries.end() - 1;
        found->fileName = fileName;
    }
    found->longName = longName;
    found->modifiedSeconds = status.modifiedSeconds;
    found->modifiedNanoseconds = status.modifiedNanoseconds;
    found->seen = true;
    // Every read marks the listing modified, so its cache is written when the listing ends.
    listing.modified = true;
    return 0;
}

// Builds a path that does not exist yet from the title. Directory and extension are joined as
// given, so directory must already end with a separator.
std::string MakeShortFileName(const std::string& directory, const std::string& longName, const std::string& extension) {
    // A title starting with "st-", in any case, loses its first six characters: "ST-01:Intro"
    // gives "Intro".
    const size_t skip = StartsWithIgnoringCase(longName, "st-") ? std::min<size_t>(6, longName.size()) : 0;
    std::string base;
    for (size_t i = skip; i < longName.size() && base.size() < 8; ++i) {
        const auto c = static_cast<unsigned char>(longName[i]);
        // Only letters, digits and underscores are kept, at most eight of them.
        if (IsShortNameCharacter(c)) base.push_back(static_cast<char>(c));
    }
    if (base.empty()) base = "untitled";
    for (int n = 1;; ++n) {
        std::string candidate = base;
        if (n > 1) {
            // Appended piece by piece: GCC 12 at -O3 misreads "_" + string.
            std::string suffix(1, '_');
            suffix.append(std::to_string(n));
            // The suffix replaces the end of the base so the name stays within eight characters:
            // base "mysong12" with n = 2 gives "mysong_2", and with n = 10 gives "myson_10".
            candidate = base.substr(0, std::min(base.size(), 8 - std::min<size_t>(8, suffix.size())));
            candidate.append(suffix);
        }
        const std::string path = directory + candidate + extension;
        // Tries each n in turn until a free name is found; n has no upper limit.
        if (!platform::PathExists(path.c_str())) return path;
    }
}
