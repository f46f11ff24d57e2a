// Scaled modules ("SCRM"): read only.
#pragma once

#include <cstdint>

class ByteReader;
struct Song;
struct PatternEvent;

// Reads a module from the reader's position. Returns null with LoadError set
// when the file is not such a module or is damaged before its sample data; a
// module whose sample data ends early is returned with LoadError =
// LoadSamplesTruncated.
Song* ReadS3mModule(ByteReader& file);

// The command and parameter an effect letter (1 = A .. 26 = Z) and its
// parameter become.
void ConvertS3mEffect(uint8_t letter, uint8_t parameter, uint8_t& command, uint8_t& commandParameter);
