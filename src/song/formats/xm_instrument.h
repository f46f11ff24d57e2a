// Instruments in the XM layout: the instrument part of an XM module and the
// stand-alone XI instrument file. Readers and writers leave their result in
// LoadError as well as returning it.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;
struct Instrument;
struct Sample;

// Sample frequency of every XM finetune -128..127 (index finetune + 128):
// floor(8363 * 2^(finetune / 1536)).
extern const uint16_t FinetuneFrequency[256];
uint32_t FrequencyOfFinetune(int finetune);

constexpr int kXmMaxSamples = 16;
constexpr int kXmMaxInstruments = 128;
constexpr size_t kXmSampleHeaderSize = 40;
constexpr int kXmMapNotes = 96;

// One instrument of an XM module with its sample headers and data, from the
// reader's position into a zeroed record. Returns 0 or the error code.
// `headerShort` (may be null) is set when the header states a size shorter
// than its own fixed fields: the next one is then read from inside it, as
// the size says, which a file only does when it is damaged.
int ReadXmInstrument(ByteReader& file, Instrument& instrument, bool* headerShort = nullptr);
// The instrument part of an XM module. averagePanning (-64..64) stands in for
// the samples' own panning when the instrument does not use it. At most 16
// samples are written. Returns 0, or -1 with LoadError set.
int WriteXmInstrument(ByteWriter& file, const Instrument& instrument, int averagePanning);

// An XI file from the reader's position into a zeroed record. Returns 0 or the
// error code.
int ReadXiInstrument(ByteReader& file, Instrument& instrument);
// Returns 0 or the error code.
int WriteXiInstrument(ByteWriter& file, const Instrument& instrument);

// The XM relative note and finetune that give the sample its base note and
// frequency.
void XmTuningOf(const Sample& sample, int& relativeNote, int& finetune);
