// The 554-byte instrument header of IT modules ("IMPI"), which is also the
// head of a ".ITI" instrument file, and its mapping onto an instrument: the
// keyboard's samples and shifts, envelopes, fadeout, volume and panning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "song/formats/it_sample.h"

class ByteReader;
struct Instrument;

constexpr size_t kItInstrumentSize = 554;
constexpr int kItEnvelopeNodes = 25;
constexpr int kItKeys = 120;

enum ItEnvelopeFlags : uint8_t {
    ItEnvelopeOn = 1,
    ItEnvelopeLoop = 2,
    ItEnvelopeSustainLoop = 4,
    ItEnvelopeFilter = 0x80,  // the pitch envelope drives the filter
};

struct ItEnvelope {
    uint8_t flags = 0;
    uint8_t count = 0;
    uint8_t loopBegin = 0, loopEnd = 0;
    uint8_t sustainBegin = 0, sustainEnd = 0;
    int8_t y[kItEnvelopeNodes] = {};
    uint16_t x[kItEnvelopeNodes] = {};
};

struct ItInstrumentHeader {
    bool tagged = false;  // "IMPI"
    char name[27] = {};
    uint8_t newNoteAction = 0;
    uint8_t duplicateCheck = 0;
    uint8_t duplicateCheckAction = 0;
    uint16_t fadeout = 0;  // in the player's units (65536 ticks the note away)
    int8_t pitchPanSeparation = 0;
    uint8_t globalVolume = 128;  // 0..128
    uint8_t defaultPan = 0x80;   // bit 7: no pan; 0..64
    uint8_t randomVolume = 0, randomPan = 0;
    uint8_t filterCutoff = 0, filterResonance = 0;  // bit 7: used
    uint8_t keyboard[kItKeys][2] = {};              // note, sample (from 1; 0 = none)
    ItEnvelope volume, panning, pitch;
};

// oldFormat: the layout of modules compatible with versions before 2.00.
ItInstrumentHeader ParseItInstrumentHeader(const uint8_t* bytes, bool oldFormat);

// A sample of the module as one of an instrument's samples, with the
// keyboard's shift in semitones.
struct ItSampleUse {
    int sample = 0;  // from 0
    int transpose = 0;
};

// Fills an initialised instrument from the header: name, keyboard (as the
// sample map over the instrument's samples, which are made from `samples`
// and listed in `uses`), envelopes (the pitch or filter envelope too),
// fadeout, panning, auto-vibrato, new-note action, duplicate check, random
// variation and filter. Counts what the instrument cannot hold. Returns
// false when memory is exhausted.
bool BuildItInstrument(const ItInstrumentHeader& header, const std::vector<ItSampleHeader>& samples,
                       Instrument& instrument, std::vector<ItSampleUse>& uses);

// Fills an initialised instrument from one sample, as a module without
// instruments plays it. Returns false when memory is exhausted.
bool BuildItSampleInstrument(const ItSampleHeader& sample, Instrument& instrument);

// Engine notes are the module's less an octave (the player's C-4 is the
// module's middle C, C-5).
constexpr int kItNoteShift = 12;

// The ".ITI" reader: (file, instrument) -> LoadError code.
int ReadItiInstrument(ByteReader& file, Instrument& instrument);
