// Audio files in the formats musicians exchange (WAV of every width, AIFF,
// FLAC, Ogg Vorbis, Opus, MP3 where the host library has it), written and
// read through the host's sound file library. The rest of the program sees
// only these records and calls.
//
// Integer frames are 32-bit values with the sample's most significant bit
// at bit 31 (a 16-bit value v is v << 16): the library keeps the top bits a
// narrower file holds, so the same frames give every width. Float frames
// are 1.0 at full scale and are not clipped.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class SoundContainer : int32_t { Wav, Aiff, Flac, Ogg, Opus, Mp3 };

enum class SoundEncoding : int32_t { Pcm8, Pcm16, Pcm24, Float32, Lossy };

struct SoundFileFormat {
    SoundContainer container = SoundContainer::Wav;
    SoundEncoding encoding = SoundEncoding::Pcm16;
    int32_t rate = 44100;
    int32_t channels = 2;
    int32_t quality = 7;  // 0..10, lossy encodings only
};

// Whether the library writes that container with that encoding, rate and
// channel count.
bool CanWriteSoundFormat(const SoundFileFormat& format);

struct SoundFileWriter;

// Creates path (replacing it). Null with the library's reason in error.
SoundFileWriter* OpenSoundFileForWrite(const char* path, const SoundFileFormat& format, std::string* error);
// Interleaved frames; false when not all of them reached the file.
bool WriteSoundFrames(SoundFileWriter* writer, const int32_t* frames, uint32_t frameCount);
bool WriteSoundFrames(SoundFileWriter* writer, const float* frames, uint32_t frameCount);
// Completes the file (headers, last encoder block) and frees the writer.
// False when that failed.
bool CloseSoundFileWriter(SoundFileWriter* writer);

// Where a reader takes its bytes from: the caller's file, bounded by it.
// Every hook returns -1 on failure; whence is 0 (start), 1 (current), 2 (end).
struct SoundSource {
    void* context = nullptr;
    int64_t (*length)(void* context) = nullptr;
    int64_t (*seek)(void* context, int64_t offset, int whence) = nullptr;
    int64_t (*read)(void* context, void* into, int64_t bytes) = nullptr;
    int64_t (*tell)(void* context) = nullptr;
};

struct SoundFileInfo {
    int64_t frames = 0;  // as the file states it; a damaged file may hold fewer
    int32_t rate = 0;
    int32_t channels = 0;
    bool floating = false;  // float or double samples, which may exceed full scale
    std::string format;     // "FLAC 16-bit" and the like
};

// The first sustain loop of a sampler or instrument chunk (WAV smpl, AIFF
// INST/MARK), in frames; end is the first frame after the loop.
struct SoundLoop {
    uint32_t start = 0;
    uint32_t end = 0;
    bool pingPong = false;
};

struct SoundFileReader;

// Null when the bytes are no sound file the library reads.
SoundFileReader* OpenSoundFileForRead(const SoundSource& source, SoundFileInfo& info);
SoundFileReader* OpenSoundFileForRead(const char* path, SoundFileInfo& info);
// Interleaved frames read; 0 at the end, -1 on a damaged stream.
int64_t ReadSoundFrames(SoundFileReader* reader, float* frames, int64_t frameCount);
int64_t ReadSoundFrames(SoundFileReader* reader, int32_t* frames, int64_t frameCount);
// False when the file holds no loop.
bool ReadSoundLoop(SoundFileReader* reader, SoundLoop& loop);
void CloseSoundFileReader(SoundFileReader* reader);

}  // namespace platform
