#include "song/formats/aiff_loops.h"

#include <algorithm>

#include "song/formats/byte_io.h"
#include "song/song.h"

namespace {

constexpr uint32_t kInstSize = 20;
// In the INST chunk: the note and velocity ranges and the gain, then the
// sustain loop and the release loop (play mode, begin and end marker).
constexpr uint64_t kSustainLoopAt = 8;
constexpr uint64_t kReleaseLoopAt = 14;
constexpr uint64_t kMarkerHeaderSize = 6;  // id, position

bool Is(const char* id, const char* name) { return std::equal(id, id + 4, name); }

struct Chunk {
    uint64_t at = 0;  // its data
    uint32_t size = 0;
    bool found = false;
};

struct LoopMarkers {
    uint16_t playMode = 0;
    uint16_t begin = 0, end = 0;
};

LoopMarkers ReadLoopMarkers(ByteReader& file, uint64_t at) {
    file.Seek(at);
    LoopMarkers loop;
    loop.playMode = file.U16BE();
    loop.begin = file.U16BE();
    loop.end = file.U16BE();
    return loop;
}

// The position of marker `id` in the MARK chunk; false when it has none.
// Each marker is its id, its position and a counted name padded to an even
// length.
bool MarkerPosition(ByteReader& file, const Chunk& marks, uint16_t id, uint32_t& position) {
    if (!marks.found) return false;
    const uint64_t end = marks.at + marks.size;
    file.Seek(marks.at);
    const uint16_t count = file.U16BE();
    uint64_t at = marks.at + 2;
    for (int i = 0; i < count && at + kMarkerHeaderSize < end; ++i) {
        file.Seek(at);
        const uint16_t markerId = file.U16BE();
        const uint32_t markerPosition = file.U32BE();
        const uint8_t nameLength = file.U8();
        if (!file.Ok()) return false;
        if (markerId == id) {
            position = markerPosition;
            return true;
        }
        at += kMarkerHeaderSize + 1 + nameLength + ((nameLength + 1) & 1);
    }
    return false;
}

AiffLoop Resolve(ByteReader& file, const Chunk& marks, const LoopMarkers& markers) {
    AiffLoop loop;
    const int32_t type = markers.playMode == 1 ? LoopForward : markers.playMode == 2 ? LoopPingPong : LoopOff;
    if (type == LoopOff) return loop;
    if (!MarkerPosition(file, marks, markers.begin, loop.start)) return loop;
    if (!MarkerPosition(file, marks, markers.end, loop.end)) return loop;
    if (loop.end > loop.start) loop.type = type;
    return loop;
}

bool ReadLoops(ByteReader& file, uint64_t start, AiffLoops& loops) {
    char id[4];
    file.Seek(start);
    file.Bytes(id, 4);
    const uint64_t formEnd = std::min<uint64_t>(start + 8 + uint64_t{file.U32BE()}, file.Size());
    char type[4];
    file.Bytes(type, 4);
    if (!file.Ok() || !Is(id, "FORM") || !(Is(type, "AIFF") || Is(type, "AIFC"))) return false;
    Chunk instrument, marks;
    for (uint64_t chunk = start + 12; chunk + 8 <= formEnd;) {
        file.Seek(chunk);
        file.Bytes(id, 4);
        const uint32_t size = file.U32BE();
        if (!file.Ok()) break;
        // A chunk is only read as far as it lies in the FORM.
        const uint32_t inside = static_cast<uint32_t>(std::min<uint64_t>(size, formEnd - (chunk + 8)));
        if (Is(id, "INST") && !instrument.found && inside >= kInstSize) instrument = {chunk + 8, inside, true};
        if (Is(id, "MARK") && !marks.found) marks = {chunk + 8, inside, true};
        chunk += 8 + uint64_t{size} + (size & 1);
    }
    file.ClearError();
    if (!instrument.found) return true;
    loops.sustain = Resolve(file, marks, ReadLoopMarkers(file, instrument.at + kSustainLoopAt));
    loops.release = Resolve(file, marks, ReadLoopMarkers(file, instrument.at + kReleaseLoopAt));
    return true;
}

}  // namespace

bool ReadAiffLoops(ByteReader& file, uint64_t start, AiffLoops& loops) {
    const uint64_t saved = file.Tell();
    loops = AiffLoops{};
    const bool aiff = ReadLoops(file, start, loops);
    file.ClearError();
    file.Seek(saved);
    return aiff;
}
