#include "song/song.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/interrupt_lock.h"
#include "song/sample_memory.h"

Song* currentSong = nullptr;
uint8_t songModified = 0;
uint32_t songGeneration = 0;
int currentInstrument = 0;

// The records are plain data: "every field zero" is a byte fill.
static_assert(std::is_trivially_copyable_v<Instrument>);
static_assert(std::is_trivially_copyable_v<Sample>);

namespace {

// Envelope x positions from files are unbounded; one table entry per tick up
// to this position (about 18 minutes at the fastest tick rate) is plenty and
// keeps the table allocation small.
constexpr int32_t kMaxEnvelopeX = 65535;

SongEndHook songEndHook = nullptr;

template <typename Record>
void ZeroRecord(Record& record) {
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}

int32_t ClampEnvelopeX(int32_t x) { return std::clamp<int32_t>(x, 0, kMaxEnvelopeX); }

int32_t ClampPointIndex(int32_t index, int pointCount) {
    return std::clamp<int32_t>(index, 0, pointCount > 0 ? pointCount - 1 : 0);
}

// Indices the player uses to look points up must name existing points.
bool ClampEnvelopeIndices(Envelope& envelope) {
    bool changed = false;
    if (envelope.pointCount > kMaxEnvelopePoints) {
        envelope.pointCount = kMaxEnvelopePoints;
        changed = true;
    }
    int count = envelope.pointCount;
    for (int32_t* index : {&envelope.sustainPoint, &envelope.loopStart, &envelope.loopEnd}) {
        int32_t clamped = ClampPointIndex(*index, count);
        if (clamped != *index) {
            *index = clamped;
            changed = true;
        }
    }
    return changed;
}

void SetTwoPointEnvelope(Envelope& envelope, int32_t y) {
    envelope.pointCount = 2;
    envelope.points[0] = {0, y};
    envelope.points[1] = {50, y};
}

void FreePatterns(Pattern* patterns, int count) {
    if (!patterns) return;
    for (int i = 0; i < count; ++i) delete[] patterns[i].events;
    delete[] patterns;
}

}  // namespace

Song::Song() {
    for (int track = 0; track < kMaxTracks; ++track)
        initialPanning[track] = static_cast<int8_t>(track % 2 ? kDefaultPanningSeparation
                                                              : -kDefaultPanningSeparation);
}

Song::~Song() {
    if (songEndHook) songEndHook(this);
    if (instruments) {
        for (int i = 0; i < instrumentCount; ++i) ReleaseInstrument(instruments[i]);
        delete[] instruments;
    }
    delete[] orders;
    FreePatterns(patterns, patternCount);
}

void SetSongEndHook(SongEndHook hook) { songEndHook = hook; }

void Song::ResizeTracks(int count) {
    count = std::clamp(count, 1, kMaxTracks);
    if (patternWidth < count) {
        // Allocate every widened pattern first so a failure leaves the song
        // as it was, then swap them in at once.
        PatternEvent** widened = new (std::nothrow) PatternEvent*[patternCount ? patternCount : 1]();
        bool allocated = widened != nullptr;
        for (int p = 0; allocated && p < patternCount; ++p) {
            const Pattern& pattern = patterns[p];
            if (!pattern.events) continue;
            int rows = pattern.lastRow + 1;
            widened[p] = AllocatePatternEvents(count, rows);
            if (!widened[p]) {
                allocated = false;
                break;
            }
            for (int row = 0; row < rows; ++row)
                std::copy_n(pattern.events + row * patternWidth, patternWidth, widened[p] + row * count);
        }
        if (allocated) {
            // Swapped under the lock; the narrow grids, now in `widened`,
            // are freed after it.
            {
                platform::InterruptGuard guard;
                for (int p = 0; p < patternCount; ++p) {
                    if (!patterns[p].events) continue;
                    std::swap(patterns[p].events, widened[p]);
                }
                patternWidth = static_cast<uint8_t>(count);
            }
            for (int p = 0; p < patternCount; ++p) delete[] widened[p];
        } else if (widened) {
            for (int p = 0; p < patternCount; ++p) delete[] widened[p];
        }
        delete[] widened;
    }
    // The track count never exceeds the stored width, even when widening failed.
    trackCount = std::min<int>(count, patternWidth);
}

void InitInstrument(Instrument& instrument) {
    ZeroRecord(instrument);
    SetTwoPointEnvelope(instrument.volumeEnvelope, 128);
    SetTwoPointEnvelope(instrument.panningEnvelope, 0);
    BuildEnvelopeTable(instrument.volumeEnvelope);
    BuildEnvelopeTable(instrument.panningEnvelope);
    instrument.benderRange = 2;
    instrument.midiVolume = 127;
    instrument.midiChannel = 1;
    instrument.volumeAsVelocity = 1;
}

void ReleaseInstrument(Instrument& instrument) {
    if (instrument.samples) {
        for (int i = 0; i < instrument.sampleCount; ++i) FreeSample(instrument.samples[i]);
        delete[] instrument.samples;
    }
    // The instrument-file reader reuses the record, so nothing freed may stay reachable.
    instrument.samples = nullptr;
    instrument.sampleCount = 0;
    FreeEnvelopeTable(instrument.volumeEnvelope);
    FreeEnvelopeTable(instrument.panningEnvelope);
    FreeEnvelopeTable(instrument.pitchEnvelope);
}

bool SetSampleCount(Instrument& instrument, int count) {
    if (instrument.samples) {
        for (int i = 0; i < instrument.sampleCount; ++i) FreeSample(instrument.samples[i]);
        delete[] instrument.samples;
        instrument.samples = nullptr;
    }
    instrument.sampleCount = 0;
    if (count < 0 || count > 255) return false;
    if (count == 0) return true;
    Sample* samples = new (std::nothrow) Sample[count];
    if (!samples) return false;
    for (int i = 0; i < count; ++i) {
        ZeroRecord(samples[i]);
        samples[i].baseVolume = 64;
    }
    instrument.samples = samples;
    instrument.sampleCount = static_cast<uint8_t>(count);
    return true;
}

void InitSample(Sample& sample) {
    ZeroRecord(sample);
    sample.defaultVolume = 64;
    sample.baseVolume = 64;
    sample.baseNote = 48;
    sample.frequency = 8363;
    ComputeSampleTuning(sample);
}

void FreeSample(Sample& sample) {
    if (!sample.data) return;
    FreeSampleData(&sample);
    sample.data = nullptr;
}

namespace {

void NormaliseRange(uint32_t& start, uint32_t& end, uint32_t length) {
    if (end < start) std::swap(start, end);
    if (start > length) start = length;
    if (end > length) end = length;
}

}  // namespace

void NormaliseLoop(Sample& sample) {
    NormaliseRange(sample.loopStart, sample.loopEnd, sample.length);
    // The sustain loop is read by the same voices: it never reaches past
    // the data either.
    NormaliseRange(sample.sustainLoopStart, sample.sustainLoopEnd, sample.length);
}

void FreeEnvelopeTable(Envelope& envelope) {
    delete[] envelope.table;
    envelope.table = nullptr;
    envelope.tableSize = 0;
}

int BuildEnvelopeTable(Envelope& envelope) {
    FreeEnvelopeTable(envelope);
    ClampEnvelopeIndices(envelope);
    int count = envelope.pointCount;
    if (count == 0) return 0;

    int32_t size = 0;
    for (int i = 0; i < count; ++i) size = std::max(size, ClampEnvelopeX(envelope.points[i].x) + 1);
    auto* table = new (std::nothrow) int8_t[size];
    if (!table) return -1;

    // Values are stored as bytes: the volume envelope's 0..128 is read back
    // unsigned, the panning envelope's -64..64 signed.
    int32_t j = 0;
    int64_t last = envelope.points[0].y;
    for (int i = 0; i + 1 < count; ++i) {
        int64_t x0 = ClampEnvelopeX(envelope.points[i].x);
        int64_t y0 = envelope.points[i].y;
        int32_t x1 = ClampEnvelopeX(envelope.points[i + 1].x);
        int64_t y1 = envelope.points[i + 1].y;
        for (; j <= x1; ++j) {
            // Two points on the same x: the value steps to the second point.
            int64_t value = x1 == x0 ? y1 : y0 + ((j - x0) * (y1 - y0)) / (x1 - x0);
            table[j] = static_cast<int8_t>(value);
        }
        last = y1;
    }
    // A single point, or points whose x do not increase, leave positions up
    // to the largest x unreached: they hold the last value.
    for (; j < size; ++j) table[j] = static_cast<int8_t>(last);

    envelope.table = table;
    envelope.tableSize = size;
    return 0;
}

bool SanitiseEnvelope(Envelope& envelope) {
    bool changed = ClampEnvelopeIndices(envelope);
    for (int i = 0; i < envelope.pointCount; ++i) {
        EnvelopePoint& point = envelope.points[i];
        int32_t x = ClampEnvelopeX(point.x);
        if (i > 0 && x <= envelope.points[i - 1].x) {
            if (envelope.points[i - 1].x >= kMaxEnvelopeX) {
                // No room for another increasing x: the rest is dropped.
                envelope.pointCount = static_cast<uint16_t>(i);
                ClampEnvelopeIndices(envelope);
                return true;
            }
            x = envelope.points[i - 1].x + 1;
        }
        if (x != point.x) {
            point.x = x;
            changed = true;
        }
    }
    return changed;
}

int EnvelopeVolumeAt(const Envelope& envelope, int32_t position) {
    if (!envelope.table || envelope.tableSize <= 0) return 0;
    position = std::clamp<int32_t>(position, 0, envelope.tableSize - 1);
    return static_cast<uint8_t>(envelope.table[position]);
}

int EnvelopePanningAt(const Envelope& envelope, int32_t position) {
    if (!envelope.table || envelope.tableSize <= 0) return 0;
    position = std::clamp<int32_t>(position, 0, envelope.tableSize - 1);
    return envelope.table[position];
}

PatternEvent* AllocatePatternEvents(int width, int rows) {
    if (width <= 0 || rows <= 0) return nullptr;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(rows);
    auto* events = new (std::nothrow) PatternEvent[count];
    if (!events) return nullptr;
    ClearPatternEvents(events, width, rows);
    return events;
}

void ClearPatternEvents(PatternEvent* events, int width, int rows) {
    if (!events || width <= 0 || rows <= 0) return;
    std::fill_n(events, static_cast<size_t>(width) * static_cast<size_t>(rows), PatternEvent{});
}
