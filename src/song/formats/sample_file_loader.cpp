/*
 * Loads a sample or an instrument from a path by choosing among format readers. A recognised
 * extension picks one reader, an unknown extension probes them all in table order, and a path
 * without an extension tries candidate names for each extension in turn. Each sample reader runs
 * through ReadWith, which clears LoadError, turns std::bad_alloc into LoadNoMemory and restores
 * the sample when the reader fails. Instruments try the three instrument readers first, then fall
 * back to a one-sample instrument loaded through the sample path; Finish stores the final code in
 * LoadError.
 */
#include "song/formats/sample_file_loader.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/dos_file.h"
#include "song/formats/byte_io.h"
#include "song/formats/file_name_parts.h"
#include "song/formats/iff_sample.h"
#include "song/formats/it_instrument.h"
#include "song/formats/it_sample.h"
#include "song/formats/load_error.h"
#include "song/formats/native_module.h"
#include "song/formats/raw_sample.h"
#include "song/formats/s3i_sample.h"
#include "song/formats/sound_file_sample.h"
#include "song/formats/wav_sample.h"
#include "song/formats/xm_instrument.h"
#include "song/song.h"

namespace {

using SampleReader = int (*)(Sample&, ByteReader&);
using InstrumentReader = int (*)(ByteReader&, Instrument&);

struct SampleLoaderEntry {
    // Six bytes hold the longest extensions, five characters such as ".FLAC", plus the terminating
    // zero.
    char extension[6];
    SampleReader reader;
};

int ReadNativeSample(Sample& sample, ByteReader& file) { return ReadSampleChunk(file, sample); }

// The program's own WAV reader first (8 and 16 bits); what it does not
// take (24, 32 bits, float) goes to the sound file library.
int ReadAnyWavSample(Sample& sample, ByteReader& file) {
    const uint64_t start = file.Tell();
    // The copy lets a failed first read be undone before the library gets the same sample.
    const Sample initial = sample;
    const int result = ReadWavSample(sample, file);
    if (result != LoadNotSupported) return result;
    FreeSample(sample);
    sample = initial;
    file.ClearError();
    // Rewinds so the library reads from where the WAV reader started, with no error left over.
    file.Seek(start);
    const int library = ReadSoundFileSample(sample, file);
    // A WAV the library cannot read either stays "not supported".
    return library == LoadBadFormat ? (LoadError = LoadNotSupported) : library;
}

// Probed after the program's own readers, before raw data, which takes
// anything.
const SampleLoaderEntry kSampleLoaders[] = {
    {".QZS", ReadNativeSample},   {".S3I", ReadS3iSample},       {".WAV", ReadAnyWavSample},
    {".IFF", ReadIffSample},      {".ITS", ReadItsSample},       {".FLAC", ReadSoundFileSample},
    {".AIFF", ReadSoundFileSample}, {".AIF", ReadSoundFileSample}, {".AIFC", ReadSoundFileSample},
    {".OGG", ReadSoundFileSample}, {".OPUS", ReadSoundFileSample}, {".MP3", ReadSoundFileSample},
    {".RAW", ReadRawSample},
};

// The same reader under several extensions is tried once.
bool TriedBefore(const SampleLoaderEntry& entry) {
    // Compares addresses to stop at the entry itself. Any earlier entry with the same reader means
    // that reader already ran, so the library reader listed under seven extensions is probed once,
    // at ".FLAC".
    for (const SampleLoaderEntry& earlier : kSampleLoaders) {
        if (&earlier == &entry) return false;
        if (earlier.reader == entry.reader) return true;
    }
    return false;
}

const InstrumentReader kInstrumentReaders[] = {ReadInstrumentChunk, ReadXiInstrument, ReadItiInstrument};


int Finish(int code) {
    LoadError = static_cast<uint8_t>(code);
    return code;
}

// Leaves the sample as it was given: no data, and no field a failed reader set.
void Reset(Sample& sample, const Sample& initial) {
    FreeSample(sample);
    sample = initial;
}

// A heap that refuses an allocation fails the load, never the program.
template <typename Read>
int WithoutMemoryFailure(Read read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return LoadError = LoadNoMemory;
    }
}

int ReadWith(const SampleLoaderEntry& entry, Sample& sample, ByteReader& file) {
    Sample initial = sample;
    LoadError = LoadOk;
    int result = WithoutMemoryFailure([&] { return entry.reader(sample, file); });
    if (result != LoadOk) Reset(sample, initial);
    return result;
}

int ProbeSampleReaders(Sample& sample, ByteReader& file) {
    for (const SampleLoaderEntry& entry : kSampleLoaders) {
        if (TriedBefore(entry)) continue;
        // Each probe starts at the file's beginning with the error state cleared, whatever the
        // previous reader left.
        file.Seek(0);
        file.ClearError();
        // The first reader to succeed wins; if every reader fails the result is LoadBadFormat.
        if (ReadWith(entry, sample, file) == LoadOk) return LoadOk;
    }
    return LoadBadFormat;
}

void ClearInstrument(Instrument& instrument) {
    ReleaseInstrument(instrument);
    // Zeroing after the release means the next reader finds no pointers or counts left by the
    // failed one.
    std::memset(static_cast<void*>(&instrument), 0, sizeof instrument);
}

}  // namespace

int LoadSampleFile(Sample& sample, const char* path) {
    ForgetSampleClipping();
    LoadErrorWhere = "";
    FileNameParts parts = SplitFileName(path);
    if (!parts.extension.empty()) {
        platform::ScopedDosFile open(path);
        if (!open.IsOpen()) return Finish(LoadNoFile);
        ByteReader file(open.File());
        for (const SampleLoaderEntry& entry : kSampleLoaders) {
            // A matching extension decides the reader outright, and a failure there is not
            // followed by probing.
            if (ExtensionMatches(parts.extension, entry.extension)) return Finish(ReadWith(entry, sample, file));
        }
        return Finish(ProbeSampleReaders(sample, file));
    }
    // Without an extension, the first candidate path that opens decides, in table order, even if
    // its reader then fails.
    for (const SampleLoaderEntry& entry : kSampleLoaders) {
        for (const std::string& candidate : CandidatePaths(path, entry.extension)) {
            platform::ScopedDosFile open(candidate.c_str());
            if (!open.IsOpen()) continue;
            ByteReader file(open.File());
            return Finish(ReadWith(entry, sample, file));
        }
    }
    return Finish(LoadNoFile);
}

std::vector<std::string> SampleFileExtensions() {
    std::vector<std::string> extensions;
    for (const SampleLoaderEntry& entry : kSampleLoaders) extensions.emplace_back(entry.extension);
    return extensions;
}

int LoadInstrumentFile(Instrument& instrument, const char* path) {
    ForgetSampleClipping();
    LoadErrorWhere = "";
    ClearInstrument(instrument);
    {
        platform::ScopedDosFile open(path);
        if (!open.IsOpen()) return Finish(LoadNoFile);
        ByteReader file(open.File());
        for (InstrumentReader reader : kInstrumentReaders) {
            file.Seek(0);
            file.ClearError();
            LoadError = LoadOk;
            if (WithoutMemoryFailure([&] { return reader(file, instrument); }) == LoadOk) return Finish(LoadOk);
            ClearInstrument(instrument);
        }
    }
    // When no instrument reader took the file, it is loaded as a plain sample in a one-sample
    // instrument.
    InitInstrument(instrument);
    if (!SetSampleCount(instrument, 1)) {
        ReleaseInstrument(instrument);
        return Finish(LoadNoMemory);
    }
    InitSample(instrument.samples[0]);
    int result = LoadSampleFile(instrument.samples[0], path);
    if (result != LoadOk) {
        ReleaseInstrument(instrument);
        return Finish(result);
    }
    // The instrument takes its name from the loaded sample.
    std::memcpy(instrument.name, instrument.samples[0].name, sizeof instrument.name);
    return Finish(LoadOk);
}
