// Small IT modules, instruments and samples made byte by byte for the tests:
// header, orders, offset tables, instruments, sample headers, patterns and
// sample data, in the order the format's own writer lays them out.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "song/formats/byte_io.h"
#include "song/formats/it_instrument.h"
#include "song/formats/it_sample.h"

namespace it_test {

// The fields of one IT sample header; Header lays them out at their offsets in the format, and
// data is appended unchanged wherever the caller places it.
struct SampleRecipe {
    std::string name = "sample";
    uint8_t flags = ItSampleAssociated;
    uint8_t convert = ItConvertSigned;
    uint8_t volume = 64, globalVolume = 64, defaultPan = 0;
    uint32_t length = 0;  // frames
    uint32_t loopBegin = 0, loopEnd = 0, sustainBegin = 0, sustainEnd = 0;
    uint32_t c5Speed = 8363;
    uint8_t vibrato[4] = {};  // speed, depth, rate, type
    std::vector<uint8_t> data;  // as stored

    // An 8-bit signed sample of these values.
    static SampleRecipe Of(std::initializer_list<int8_t> values) {
        SampleRecipe recipe;
        for (int8_t v : values) recipe.data.push_back(static_cast<uint8_t>(v));
        recipe.length = static_cast<uint32_t>(values.size());
        return recipe;
    }

    // The buffer starts zeroed, so every byte not set here stays zero; a name longer than 25 bytes
    // is cut to 25. dataOffset is written as given, and ItFile passes 0 first and fills in the
    // real offset later.
    std::vector<uint8_t> Header(uint32_t dataOffset) const {
        std::vector<uint8_t> out(kItSampleHeaderSize, 0);
        std::memcpy(out.data(), "IMPS", 4);
        out[0x11] = globalVolume;
        out[0x12] = flags;
        out[0x13] = volume;
        std::memcpy(&out[0x14], name.data(), std::min<size_t>(name.size(), 25));
        out[0x2E] = convert;
        out[0x2F] = defaultPan;
        PutLE32(&out[0x30], length);
        PutLE32(&out[0x34], loopBegin);
        PutLE32(&out[0x38], loopEnd);
        PutLE32(&out[0x3C], c5Speed);
        PutLE32(&out[0x40], sustainBegin);
        PutLE32(&out[0x44], sustainEnd);
        PutLE32(&out[0x48], dataOffset);
        std::memcpy(&out[0x4C], vibrato, 4);
        return out;
    }
};

// One envelope as Put writes it: flags, node count, loop and sustain node bounds, then three bytes
// per node, the value byte first and then the 16-bit tick.
struct EnvelopeRecipe {
    uint8_t flags = 0;
    std::vector<std::pair<int, int>> nodes;  // tick, value
    uint8_t loopBegin = 0, loopEnd = 0, sustainBegin = 0, sustainEnd = 0;

    void Put(uint8_t* out) const {
        out[0] = flags;
        out[1] = static_cast<uint8_t>(nodes.size());
        out[2] = loopBegin;
        out[3] = loopEnd;
        out[4] = sustainBegin;
        out[5] = sustainEnd;
        // At most 25 nodes are written, which is 6 + 25 × 3 = 81 bytes; the three envelopes start
        // 82 bytes apart (0x130, 0x182, 0x1D4), so they never overlap.
        for (size_t i = 0; i < nodes.size() && i < 25; ++i) {
            out[6 + 3 * i] = static_cast<uint8_t>(nodes[i].second);
            PutLE16(out + 7 + 3 * i, static_cast<uint16_t>(nodes[i].first));
        }
    }
};

struct InstrumentRecipe {
    std::string name = "instrument";
    uint8_t newNoteAction = 0, duplicateCheck = 0, duplicateCheckAction = 0;
    uint16_t fadeout = 0;
    int8_t pitchPanSeparation = 0;
    uint8_t globalVolume = 128, defaultPan = 0x80;
    uint8_t randomVolume = 0, randomPan = 0, filterCutoff = 0, filterResonance = 0;
    // Per key, the note and the sample number; the constructor maps each of the 120 keys to itself
    // with sample 1.
    uint8_t keyboard[120][2];
    EnvelopeRecipe volume, panning, pitch;
    // The layout of modules compatible with versions before 2.00: one
    // volume envelope of byte ticks, a fadeout counted to 512.
    bool oldLayout = false;

    InstrumentRecipe() {
        for (int key = 0; key < 120; ++key) {
            keyboard[key][0] = static_cast<uint8_t>(key);
            keyboard[key][1] = 1;
        }
    }

    // sampleCount is the only value that is not a member; it goes to 0x1E in both layouts.
    std::vector<uint8_t> Bytes(uint8_t sampleCount = 0) const {
        std::vector<uint8_t> out(kItInstrumentSize, 0);
        std::memcpy(out.data(), "IMPI", 4);
        std::memcpy(&out[0x20], name.data(), std::min<size_t>(name.size(), 25));
        for (int key = 0; key < 120; ++key) {
            out[0x40 + 2 * key] = keyboard[key][0];
            out[0x41 + 2 * key] = keyboard[key][1];
        }
        // The old layout writes only the volume envelope and a few note settings, then returns, so
        // the panning and pitch envelopes, pan, random and filter fields are left out.
        if (oldLayout) {
            out[0x11] = volume.flags;
            out[0x12] = volume.loopBegin;
            out[0x13] = volume.loopEnd;
            out[0x14] = volume.sustainBegin;
            out[0x15] = volume.sustainEnd;
            PutLE16(&out[0x18], fadeout);
            out[0x1A] = newNoteAction;
            out[0x1B] = duplicateCheck;
            out[0x1E] = sampleCount;
            // Every one of the 25 two-byte node slots is first filled with 0xFF, so the slots
            // after the last real node are 0xFF rather than zero.
            std::memset(&out[0x1F8], 0xFF, 50);
            for (size_t i = 0; i < volume.nodes.size() && i < 25; ++i) {
                // Ticks are cut to one byte here, so a tick above 255 wraps in this layout.
                out[0x1F8 + 2 * i] = static_cast<uint8_t>(volume.nodes[i].first);
                out[0x1F9 + 2 * i] = static_cast<uint8_t>(volume.nodes[i].second);
            }
            return out;
        }
        out[0x11] = newNoteAction;
        out[0x12] = duplicateCheck;
        out[0x13] = duplicateCheckAction;
        PutLE16(&out[0x14], fadeout);
        out[0x16] = static_cast<uint8_t>(pitchPanSeparation);
        out[0x18] = globalVolume;
        out[0x19] = defaultPan;
        out[0x1A] = randomVolume;
        out[0x1B] = randomPan;
        out[0x1E] = sampleCount;
        out[0x3A] = filterCutoff;
        out[0x3B] = filterResonance;
        volume.Put(&out[0x130]);
        panning.Put(&out[0x182]);
        pitch.Put(&out[0x1D4]);
        return out;
    }
};

// Packed pattern rows: events (channel from 0, the mask byte given each
// time) and row ends.
struct Packer {
    // The packed bytes in the order written; PatternRecipe::packed takes them as they are.
    std::vector<uint8_t> bytes;

    // The high bit on the channel byte marks that a mask byte follows: channel 0 gives 0x81. The
    // fields must be the ones the mask announces, because nothing here checks them.
    Packer& Event(int channel, uint8_t mask, std::initializer_list<uint8_t> fields) {
        bytes.push_back(static_cast<uint8_t>((channel + 1) | 0x80));
        bytes.push_back(mask);
        for (uint8_t field : fields) bytes.push_back(field);  // GCC 12 misjudges insert's bounds here
        return *this;
    }
    // An event that reuses the channel's last mask.
    Packer& Again(int channel, std::initializer_list<uint8_t> fields) {
        // Without the high bit, only channel + 1 is written, so channel 0 gives 0x01, and the
        // fields follow straight away.
        bytes.push_back(static_cast<uint8_t>(channel + 1));
        for (uint8_t field : fields) bytes.push_back(field);  // GCC 12 misjudges insert's bounds here
        return *this;
    }
    // Each zero byte ends one row, so EndRow(3) after the last event closes that row and leaves
    // two empty rows.
    Packer& EndRow(int count = 1) {
        for (int i = 0; i < count; ++i) bytes.push_back(0);
        return *this;
    }
};

struct PatternRecipe {
    int rows = 64;
    std::vector<uint8_t> packed;
};

struct ItFile {
    std::string title = "it test";
    uint16_t flags = 1 | 8;  // stereo, linear slides
    // Stored at 0x2A, while the version at 0x28 is always 0x214, so a test can mark a file as
    // needing an older reader without changing who wrote it.
    uint16_t compatibleVersion = 0x214;
    uint8_t globalVolume = 128, speed = 6, tempo = 125, separation = 128;
    uint8_t pan[64];
    uint8_t volume[64];
    std::vector<uint8_t> orders = {0, 255};
    std::vector<SampleRecipe> samples;
    std::vector<InstrumentRecipe> instruments;
    std::vector<PatternRecipe> patterns;

    ItFile() {
        std::memset(pan, 32, sizeof pan);
        std::memset(volume, 64, sizeof volume);
    }

    // Lays out the 0xC0-byte header, the orders, one zeroed four-byte slot each for instruments,
    // samples and patterns, then their blocks in that order, and the sample data last. With the
    // default two orders and one sample, the slots start at 194 and the sample header at 202.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out(0xC0, 0);
        std::memcpy(out.data(), "IMPM", 4);
        std::memcpy(&out[4], title.data(), std::min<size_t>(title.size(), 25));
        PutLE16(&out[0x20], static_cast<uint16_t>(orders.size()));
        PutLE16(&out[0x22], static_cast<uint16_t>(instruments.size()));
        PutLE16(&out[0x24], static_cast<uint16_t>(samples.size()));
        PutLE16(&out[0x26], static_cast<uint16_t>(patterns.size()));
        PutLE16(&out[0x28], 0x214);
        PutLE16(&out[0x2A], compatibleVersion);
        PutLE16(&out[0x2C], flags);
        out[0x30] = globalVolume;
        out[0x31] = 48;
        out[0x32] = speed;
        out[0x33] = tempo;
        out[0x34] = separation;
        std::memcpy(&out[0x40], pan, 64);
        std::memcpy(&out[0x80], volume, 64);
        Append(out, orders);
        const size_t tables = out.size();
        // The slots are reserved before any block is appended, so each offset written into them
        // (the size of out at that moment) points past the tables.
        out.resize(out.size() + 4 * (instruments.size() + samples.size() + patterns.size()));
        size_t slot = tables;
        for (const InstrumentRecipe& instrument : instruments) {
            PutLE32(&out[slot], static_cast<uint32_t>(out.size()));
            slot += 4;
            Append(out, instrument.Bytes());
        }
        std::vector<size_t> sampleHeaders;
        for (const SampleRecipe& sample : samples) {
            PutLE32(&out[slot], static_cast<uint32_t>(out.size()));
            slot += 4;
            // Each header's position is kept so its data offset at 0x48 can be filled in once the
            // data's place is known, after the patterns.
            sampleHeaders.push_back(out.size());
            Append(out, sample.Header(0));
        }
        for (const PatternRecipe& pattern : patterns) {
            PutLE32(&out[slot], static_cast<uint32_t>(out.size()));
            slot += 4;
            // The eight-byte pattern head: packed byte count, then row count, then zeros.
            std::vector<uint8_t> head(8, 0);
            PutLE16(&head[0], static_cast<uint16_t>(pattern.packed.size()));
            PutLE16(&head[2], static_cast<uint16_t>(pattern.rows));
            Append(out, head);
            Append(out, pattern.packed);
        }
        for (size_t i = 0; i < samples.size(); ++i) {
            PutLE32(&out[sampleHeaders[i] + 0x48], static_cast<uint32_t>(out.size()));
            Append(out, samples[i].data);
        }
        return out;
    }

    // Without the empty check, &out[at] would index one past the end whenever nothing is appended.
    static void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
        const size_t at = out.size();
        out.resize(at + bytes.size());
        if (!bytes.empty()) std::memcpy(&out[at], bytes.data(), bytes.size());
    }
};

// A ".ITS" file: the header and its data.
inline std::vector<uint8_t> ItsBytes(const SampleRecipe& sample) {
    // The header says its data starts at kItSampleHeaderSize, right where Append puts it.
    std::vector<uint8_t> out = sample.Header(kItSampleHeaderSize);
    ItFile::Append(out, sample.data);
    return out;
}

// A ".ITI" file: the instrument, its sample headers, their data.
inline std::vector<uint8_t> ItiBytes(const InstrumentRecipe& instrument, const std::vector<SampleRecipe>& samples) {
    // Data starts after the instrument and all of its sample headers, and each sample's offset
    // moves on by the previous sample's byte count: with data of 3 and then 5 bytes, the second
    // offset is 3 past the first.
    std::vector<uint8_t> out = instrument.Bytes(static_cast<uint8_t>(samples.size()));
    size_t dataAt = out.size() + kItSampleHeaderSize * samples.size();
    for (const SampleRecipe& sample : samples) {
        ItFile::Append(out, sample.Header(static_cast<uint32_t>(dataAt)));
        dataAt += sample.data.size();
    }
    for (const SampleRecipe& sample : samples) ItFile::Append(out, sample.data);
    return out;
}

}  // namespace it_test
