// Headerless sample data: the whole file is 8-bit samples, signed or unsigned
// (told apart by which reading is smoother). Written back as stored.
#pragma once

class ByteReader;
class ByteWriter;
struct Sample;

// (sample, file) -> LoadError code. Accepts every file.
int ReadRawSample(Sample& sample, ByteReader& file);

// Writes the sample's data as stored (signed, 8-bit or little-endian 16-bit),
// length bytes, no header. Returns the LoadError code.
int WriteRawSample(ByteWriter& file, const Sample& sample);
