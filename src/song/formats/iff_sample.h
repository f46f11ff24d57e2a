// IFF sample files: "8SVX" (8-bit) and "16SV" (16-bit) forms.
#pragma once

class ByteReader;
struct Sample;

// (sample, file) -> LoadError code. On failure the sample holds no data.
//
// Files whose NAME, VHDR and BODY chunks stand at the fixed offsets 12, 42
// and 70 are read by that layout: VHDR's first three values are length, loop
// start and loop length in bytes, and the data is read as stored. Files with
// the chunks elsewhere (as most writers order them) are read chunk by chunk
// by the format's own rules: one-shot and repeat counts in samples, 16SV data
// big-endian, compressed bodies refused. Every IFF sample plays its base note
// at 16896 Hz.
int ReadIffSample(Sample& sample, ByteReader& file);
