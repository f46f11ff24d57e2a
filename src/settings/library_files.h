// What the instrument library does with files and with the song, apart
// from its window: the preview instrument, loading an instrument or a
// sample file into the song, and saving one into the library's directory.
//
// A file is read into a new record first; the song's instrument or sample
// is replaced only when the whole file was read, with its voices ended
// and the records swapped under the interrupt lock, and the old one freed
// afterwards. A failure leaves the song exactly as it was.
#pragma once

#include <cstdint>
#include <string>

struct Instrument;
struct Sample;
struct Song;

// The library's four filters: the label of the choice and its patterns.
struct LibraryFilter {
    const char* label;
    const char* patterns;
};
constexpr int kLibraryFilterCount = 4;
extern const LibraryFilter kLibraryFilters[kLibraryFilterCount];

// Files larger than this are never read for a preview.
constexpr uint64_t kPreviewSizeLimit = 64ull << 20;

// How many files previews have read (tests see which entries were heard).
extern uint64_t libraryPreviewLoads;
// Called once a preview has read its file, before the library looks for
// keys typed meanwhile (tests type there); null normally.
extern void (*afterPreviewRead)();

// `name` in `directory` (absolute, "/" for the root).
std::string LibraryPath(const std::string& directory, const std::string& name);

// A one-off instrument to hear a file with: only a regular file within the
// size limit is read; a single stereo sample is mixed without asking.
// Null when the file cannot be read. Never touches the song.
Instrument* LoadPreviewInstrument(const std::string& path);
// Ends the voices playing it, frees it and makes the note routing forget
// it; null afterwards. Does nothing for null.
void ReleasePreviewInstrument(Instrument*& instrument);

// Reads the file into a new instrument and, on success, puts it in place
// of instrument `number` (1-based) of the song. A blank instrument name
// becomes `entryName`, and so does the blank name of a single sample; a
// single stereo sample is reduced asking the user. Returns the LoadError
// code; on failure the song's instrument is untouched.
int ReplaceInstrumentFromFile(const Song& song, int number, const std::string& path, const std::string& entryName);

// Reads the sample file into a new record and, on success, puts it in
// place of sample `sampleIndex` (0-based) of the instrument, which gets
// samples up to that index when it has fewer. A blank sample name becomes
// `entryName`; a stereo sample is reduced asking the user. Returns the
// LoadError code; on failure the old sample stays.
int ReplaceSampleFromFile(const Instrument& instrument, int sampleIndex, const std::string& path,
                          const std::string& entryName);

// A free path in `directory` for a file named after `title`, with
// `extension` (".qzi") written in the case the file dialogs give it.
std::string LibrarySavePath(const std::string& directory, const std::string& title, const std::string& extension);

// Writes through a temporary file renamed over `path` when complete.
// Returns the LoadError code.
int SaveInstrumentFile(const std::string& path, const Instrument& instrument, bool xi);
int SaveSampleFile(const std::string& path, const Sample& sample, bool raw);
