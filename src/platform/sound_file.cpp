/*
 * Writes and reads sound files through libsndfile functions bound at run time. The first call that
 * needs the library fills the sndfile table, and every other function here depends on that table.
 * A writer goes through its own descriptor hooks (MP3 into a seekable file) or is opened by path;
 * it then gets clipping and lossy quality set, takes frames, and must end with
 * CloseSoundFileWriter, the only call that reports failures the encoder makes while closing. A
 * reader wraps a caller's SoundSource in virtual-I/O hooks or opens a path, reports the stream's
 * shape in SoundFileInfo, and serves frames and the first loop until CloseSoundFileReader frees
 * it.
 */
#include "platform/sound_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/host_library.h"
#include "platform/text_console.h"

namespace platform {

// The library's MP3 encoder writes its frames without looking at what the
// writes return, and its last frames only as the file closes: a full disk
// leaves a truncated file that the library calls complete. An MP3 file is
// therefore written through descriptor hooks of our own, which see every
// write that fell short.
struct SoundFileWriter {
    SNDFILE* file = nullptr;
    int32_t channels = 0;
    int fd = -1;  // the file of the hooks; -1 when the library opened it
    // Sticky once set. DescriptorWrite sets it on a short write, and the write calls set it when
    // the library reports an error. CloseSoundFileWriter reads it last.
    bool writeFailed = false;
    SF_VIRTUAL_IO io{};
};

struct SoundFileReader {
    SNDFILE* file = nullptr;
    // Left empty for readers opened by path; only the virtual-I/O hooks read it.
    SoundSource source;
    SF_VIRTUAL_IO io{};
};

namespace {

// libsndfile's functions, from the library loaded by the first call that
// needs it (host_library.h): the program's own WAV files never load it.
struct SndfileFunctions {
    decltype(&sf_close) close = nullptr;
    decltype(&sf_command) command = nullptr;
    decltype(&sf_error) error = nullptr;
    decltype(&sf_format_check) format_check = nullptr;
    decltype(&sf_open) open = nullptr;
    decltype(&sf_open_virtual) open_virtual = nullptr;
    decltype(&sf_readf_float) readf_float = nullptr;
    decltype(&sf_readf_int) readf_int = nullptr;
    decltype(&sf_strerror) strerror = nullptr;
    decltype(&sf_write_sync) write_sync = nullptr;
    decltype(&sf_writef_float) writef_float = nullptr;
    decltype(&sf_writef_int) writef_int = nullptr;
};

// All pointers stay null until SndfileLoaded succeeds, so every public entry checks SndfileLoaded
// before calling through this table.
SndfileFunctions sndfile;

bool OpenSndfile() {
    static const char* const kNames[] = {"libsndfile.so.1", "libsndfile.so"};
    SndfileFunctions& f = sndfile;
    const HostSymbol symbols[] = {
        Symbol("sf_close", f.close),
        Symbol("sf_command", f.command),
        Symbol("sf_error", f.error),
        Symbol("sf_format_check", f.format_check),
        Symbol("sf_open", f.open),
        Symbol("sf_open_virtual", f.open_virtual),
        Symbol("sf_readf_float", f.readf_float),
        Symbol("sf_readf_int", f.readf_int),
        Symbol("sf_strerror", f.strerror),
        Symbol("sf_write_sync", f.write_sync),
        Symbol("sf_writef_float", f.writef_float),
        Symbol("sf_writef_int", f.writef_int),
    };
    std::string error;
    // The failure text is printed once, because SndfileLoaded keeps the first result and never
    // tries the load again.
    if (OpenHostLibrary(kNames, std::size(kNames), symbols, std::size(symbols), error)) return true;
    ConsoleError("vexo: libsndfile cannot be loaded: %s\n", error.c_str());
    return false;
}

// Whether libsndfile is there; it is loaded on the first call.
bool SndfileLoaded() {
    // A function-local static is initialised once, even with concurrent first callers, so the load
    // happens at most once per process.
    static const bool loaded = OpenSndfile();
    return loaded;
}

int MajorFormatOf(SoundContainer container) {
    switch (container) {
    case SoundContainer::Wav: return SF_FORMAT_WAV;
    case SoundContainer::Aiff: return SF_FORMAT_AIFF;
    case SoundContainer::Flac: return SF_FORMAT_FLAC;
    case SoundContainer::Ogg: return SF_FORMAT_OGG;
    // Opus shares the Ogg container; the subformat from SubFormatOf tells it apart from Vorbis.
    case SoundContainer::Opus: return SF_FORMAT_OGG;
    case SoundContainer::Mp3: return SF_FORMAT_MPEG;
    }
    return 0;
}

int SubFormatOf(const SoundFileFormat& format) {
    switch (format.container) {
    // Lossy containers take their codec from the container alone, so the requested encoding is
    // ignored for them.
    case SoundContainer::Ogg: return SF_FORMAT_VORBIS;
    case SoundContainer::Opus: return SF_FORMAT_OPUS;
    case SoundContainer::Mp3: return SF_FORMAT_MPEG_LAYER_III;
    default: break;
    }
    switch (format.encoding) {
    // WAV stores 8-bit samples unsigned; AIFF and FLAC take signed 8-bit.
    case SoundEncoding::Pcm8: return format.container == SoundContainer::Wav ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    case SoundEncoding::Pcm16: return SF_FORMAT_PCM_16;
    case SoundEncoding::Pcm24: return SF_FORMAT_PCM_24;
    case SoundEncoding::Float32: return SF_FORMAT_FLOAT;
    // Gives no subformat, which format_check would reject. CanWriteSoundFormat already refuses
    // Lossy outside a lossy container before this is reached.
    case SoundEncoding::Lossy: return 0;
    }
    return 0;
}

bool Lossy(SoundContainer container) {
    return container == SoundContainer::Ogg || container == SoundContainer::Opus || container == SoundContainer::Mp3;
}

// Example: FLAC with Pcm24 gives SF_FORMAT_FLAC | SF_FORMAT_PCM_24. Frames stay 0, as a file
// opened for writing needs.
SF_INFO InfoOf(const SoundFileFormat& format) {
    SF_INFO info{};
    info.samplerate = format.rate;
    info.channels = format.channels;
    info.format = MajorFormatOf(format.container) | SubFormatOf(format);
    return info;
}

// Opus and MP3 encode at a few rates only; the library checks no rate
// itself before the file is opened or first written.
bool RateFits(const SoundFileFormat& format) {
    if (format.container == SoundContainer::Opus) {
        for (int32_t rate : {8000, 12000, 16000, 24000, 48000})
            if (format.rate == rate) return true;
        return false;
    }
    if (format.container == SoundContainer::Mp3) {
        for (int32_t rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
            if (format.rate == rate) return true;
        return false;
    }
    return true;
}

const char* SubFormatName(int subFormat) {
    switch (subFormat) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return "8-bit";
    case SF_FORMAT_PCM_16: return "16-bit";
    case SF_FORMAT_PCM_24: return "24-bit";
    case SF_FORMAT_PCM_32: return "32-bit";
    case SF_FORMAT_FLOAT: return "float";
    case SF_FORMAT_DOUBLE: return "double";
    case SF_FORMAT_VORBIS: return "Vorbis";
    case SF_FORMAT_OPUS: return "Opus";
    default: return "";
    }
}

// The major format's extension comes from the library and is upper-cased in ASCII only. For
// example, "flac" with PCM_16 gives "FLAC 16-bit". A format the library cannot describe becomes
// "AUDIO". Subformats absent from SubFormatName, such as MPEG layer III, add nothing.
std::string FormatNameOf(int format) {
    SF_FORMAT_INFO major{};
    major.format = format & SF_FORMAT_TYPEMASK;
    std::string name = sndfile.command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0 && major.extension
                           ? major.extension
                           : "audio";
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const char* sub = SubFormatName(format & SF_FORMAT_SUBMASK);
    return *sub ? name + " " + sub : name;
}

bool IsFloating(int format) {
    const int sub = format & SF_FORMAT_SUBMASK;
    // MPEG counts as floating whatever its subformat bits, since the decoder's output is not tied
    // to an integer width.
    return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE || sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS ||
           (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
}

void FillInfo(const SF_INFO& from, SoundFileInfo& info) {
    // A negative frame count from the library becomes 0.
    info.frames = from.frames < 0 ? 0 : from.frames;
    info.rate = from.samplerate;
    info.channels = from.channels;
    info.floating = IsFloating(from.format);
    info.format = FormatNameOf(from.format);
}

// The virtual-I/O hooks over the caller's source.
sf_count_t SourceLength(void* data) {
    const auto* reader = static_cast<SoundFileReader*>(data);
    return reader->source.length(reader->source.context);
}
sf_count_t SourceSeek(sf_count_t offset, int whence, void* data) {
    const auto* reader = static_cast<SoundFileReader*>(data);
    // Maps the library's SEEK_ constants to SoundSource's 0/1/2; any other whence is taken as the
    // start.
    const int from = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
    return reader->source.seek(reader->source.context, offset, from);
}
sf_count_t SourceRead(void* into, sf_count_t count, void* data) {
    const auto* reader = static_cast<SoundFileReader*>(data);
    const int64_t got = reader->source.read(reader->source.context, into, count);
    // A source failure (-1) reaches the library as 0 bytes, which it treats as the end of data.
    return got < 0 ? 0 : got;
}
sf_count_t RefuseWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SourceTell(void* data) {
    const auto* reader = static_cast<SoundFileReader*>(data);
    return reader->source.tell(reader->source.context);
}

// Rejects streams the library opened but reported with no channels or no rate.
bool Usable(const SF_INFO& info) { return info.channels > 0 && info.samplerate > 0; }

// The writer's descriptor hooks.
sf_count_t DescriptorLength(void* data) {
    struct stat status;
    return ::fstat(static_cast<SoundFileWriter*>(data)->fd, &status) == 0 ? status.st_size : -1;
}
sf_count_t DescriptorSeek(sf_count_t offset, int whence, void* data) {
    return ::lseek(static_cast<SoundFileWriter*>(data)->fd, offset, whence);
}
sf_count_t DescriptorRead(void* into, sf_count_t count, void* data) {
    const ssize_t got = ::read(static_cast<SoundFileWriter*>(data)->fd, into, static_cast<size_t>(count));
    return got < 0 ? 0 : got;
}
// Loops over partial writes and retries EINTR. A zero or failing write marks writeFailed and
// returns the short count. Example: for 4096 bytes, a write of 1000 followed by ENOSPC returns
// 1000 with the flag set.
sf_count_t DescriptorWrite(const void* from, sf_count_t count, void* data) {
    auto* writer = static_cast<SoundFileWriter*>(data);
    const auto* bytes = static_cast<const uint8_t*>(from);
    sf_count_t written = 0;
    while (written < count) {
        const ssize_t put = ::write(writer->fd, bytes + written, static_cast<size_t>(count - written));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            writer->writeFailed = true;
            break;
        }
        written += put;
    }
    return written;
}
sf_count_t DescriptorTell(void* data) { return ::lseek(static_cast<SoundFileWriter*>(data)->fd, 0, SEEK_CUR); }

// An MP3 file or device opened for the hooks, which may go back in it (for
// the encoder's header); a pipe is left to the library, which knows not to.
bool OpenThroughHooks(const char* path, const SoundFileFormat& format, SoundFileWriter& writer, SF_INFO& info) {
    // Only MP3 takes this route; every other container is opened by path through sf_open.
    if (format.container != SoundContainer::Mp3) return false;
    // O_TRUNC replaces an existing file; 0666 is further limited by the umask.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat status;
    // Pipes and sockets cannot seek back, so they are closed here and the caller reopens the path
    // through the library instead.
    if (::fstat(fd, &status) != 0 || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        ::close(fd);
        return false;
    }
    writer.fd = fd;
    writer.io.get_filelen = DescriptorLength;
    writer.io.seek = DescriptorSeek;
    writer.io.read = DescriptorRead;
    writer.io.write = DescriptorWrite;
    writer.io.tell = DescriptorTell;
    // The writer is the hooks' user data, so they reach its fd and writeFailed.
    writer.file = sndfile.open_virtual(&writer.io, SFM_WRITE, &info, &writer);
    if (writer.file) return true;
    ::close(fd);
    // Resetting fd makes the writer look library-opened, so the caller's fallback open is not
    // confused with this descriptor.
    writer.fd = -1;
    return false;
}

}  // namespace

bool CanWriteSoundFormat(const SoundFileFormat& format) {
    // Only mono and stereo are offered. The rate and encoding checks come before the library load
    // so that cheap rejections never load it.
    if (format.channels < 1 || format.channels > 2 || !RateFits(format)) return false;
    if (!Lossy(format.container) && format.encoding == SoundEncoding::Lossy) return false;
    if (!SndfileLoaded()) return false;
    SF_INFO info = InfoOf(format);
    return sndfile.format_check(&info) != 0;
}

SoundFileWriter* OpenSoundFileForWrite(const char* path, const SoundFileFormat& format, std::string* error) {
    if (!SndfileLoaded()) {
        if (error) *error = "The sound file library (libsndfile) cannot be loaded.";
        return nullptr;
    }
    if (!CanWriteSoundFormat(format)) {
        if (error) *error = "The file format does not take these settings.";
        return nullptr;
    }
    SF_INFO info = InfoOf(format);
    auto* writer = new SoundFileWriter;
    // Without the hooks (non-MP3, or a pipe), sf_open opens the path. strerror(nullptr) then gives
    // the reason for the last failed open.
    if (!OpenThroughHooks(path, format, *writer, info)) writer->file = sndfile.open(path, SFM_WRITE, &info);
    if (!writer->file) {
        if (error) *error = sndfile.strerror(nullptr);
        delete writer;
        return nullptr;
    }
    // Float data is written as it stands; integer data from the full
    // 32 bits, clipped by the caller.
    sndfile.command(writer->file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    if (Lossy(format.container)) {
        // The quality is clamped to 0..10 and scaled to the library's 0..1; for example, 7 becomes
        // 0.7 and 15 becomes 1.0.
        double quality = (format.quality < 0 ? 0 : format.quality > 10 ? 10 : format.quality) / 10.0;
        sndfile.command(writer->file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    writer->channels = format.channels;
    return writer;
}

// A write the library reports as whole may still have failed underneath
// (an encoder writing a frame it had kept): its error, which the next call
// clears, is looked at at once.
bool WriteSoundFrames(SoundFileWriter* writer, const int32_t* frames, uint32_t frameCount) {
    const bool whole = sndfile.writef_int(writer->file, frames, frameCount) == static_cast<sf_count_t>(frameCount);
    // Checked even after a whole write, because the library's error reflects a kept frame that
    // failed now, and the next call would clear it.
    if (sndfile.error(writer->file) != SF_ERR_NO_ERROR) writer->writeFailed = true;
    return whole && !writer->writeFailed;
}

bool WriteSoundFrames(SoundFileWriter* writer, const float* frames, uint32_t frameCount) {
    const bool whole = sndfile.writef_float(writer->file, frames, frameCount) == static_cast<sf_count_t>(frameCount);
    if (sndfile.error(writer->file) != SF_ERR_NO_ERROR) writer->writeFailed = true;
    return whole && !writer->writeFailed;
}

bool CloseSoundFileWriter(SoundFileWriter* writer) {
    if (!writer) return false;
    // Flushes and reads the library's error before sf_close, since the handle is gone afterwards.
    sndfile.write_sync(writer->file);
    const bool ok = sndfile.error(writer->file) == SF_ERR_NO_ERROR;
    const bool closed = sndfile.close(writer->file) == 0;
    // What the hooks saw of the last writes, made as the file closed.
    bool written = !writer->writeFailed;
    // A failing close of the hooks' descriptor also fails the result, because that close follows
    // the encoder's last frames.
    if (writer->fd >= 0) written = ::close(writer->fd) == 0 && written;
    delete writer;
    return ok && closed && written;
}

SoundFileReader* OpenSoundFileForRead(const SoundSource& source, SoundFileInfo& info) {
    // All four hooks are required, because the virtual-I/O table fills every slot from them.
    if (!source.length || !source.seek || !source.read || !source.tell || !SndfileLoaded()) return nullptr;
    auto* reader = new SoundFileReader;
    reader->source = source;
    reader->io.get_filelen = SourceLength;
    reader->io.seek = SourceSeek;
    reader->io.read = SourceRead;
    reader->io.write = RefuseWrite;
    reader->io.tell = SourceTell;
    // Zeroed, because in read mode the library fills SF_INFO from the file's own header.
    SF_INFO sfInfo{};
    reader->file = sndfile.open_virtual(&reader->io, SFM_READ, &sfInfo, reader);
    if (!reader->file || !Usable(sfInfo)) {
        // A file opened but unusable still holds a library handle, which is released before the
        // reader is freed.
        if (reader->file) sndfile.close(reader->file);
        delete reader;
        return nullptr;
    }
    FillInfo(sfInfo, info);
    return reader;
}

SoundFileReader* OpenSoundFileForRead(const char* path, SoundFileInfo& info) {
    if (!SndfileLoaded()) return nullptr;
    SF_INFO sfInfo{};
    SNDFILE* file = sndfile.open(path, SFM_READ, &sfInfo);
    if (!file) return nullptr;
    if (!Usable(sfInfo)) {
        sndfile.close(file);
        return nullptr;
    }
    auto* reader = new SoundFileReader;
    reader->file = file;
    FillInfo(sfInfo, info);
    return reader;
}

int64_t ReadSoundFrames(SoundFileReader* reader, float* frames, int64_t frameCount) {
    const sf_count_t got = sndfile.readf_float(reader->file, frames, frameCount);
    // Zero frames without an error means the end of the stream. Zero or a negative count with an
    // error set gives -1.
    if (got <= 0 && sndfile.error(reader->file) != SF_ERR_NO_ERROR) return -1;
    return got < 0 ? -1 : got;
}

int64_t ReadSoundFrames(SoundFileReader* reader, int32_t* frames, int64_t frameCount) {
    const sf_count_t got = sndfile.readf_int(reader->file, frames, frameCount);
    if (got <= 0 && sndfile.error(reader->file) != SF_ERR_NO_ERROR) return -1;
    return got < 0 ? -1 : got;
}

bool ReadSoundLoop(SoundFileReader* reader, SoundLoop& loop) {
    SF_INSTRUMENT instrument;
    std::memset(&instrument, 0, sizeof instrument);
    // The instrument query returns SF_TRUE only when the file carries such a chunk; the struct is
    // cleared first so unread fields stay zero.
    if (sndfile.command(reader->file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE) return false;
    if (instrument.loop_count <= 0) return false;
    const auto& first = instrument.loops[0];
    // A loop with no mode, or an empty or inverted range (start 100, end 100), counts as no loop.
    if (first.mode == SF_LOOP_NONE || first.end <= first.start) return false;
    loop.start = first.start;
    loop.end = first.end;
    // Every mode other than alternating, forward or backward alike, plays as a plain loop.
    loop.pingPong = first.mode == SF_LOOP_ALTERNATING;
    return true;
}

void CloseSoundFileReader(SoundFileReader* reader) {
    if (!reader) return;
    sndfile.close(reader->file);
    delete reader;
}

}  // namespace platform
