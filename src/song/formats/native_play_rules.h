// The chunk that keeps a song's playing rules (Song::playBehaviour) in a
// native module: written after the instruments, and only for a song that
// has rules of another format, so the files of songs made here stay as
// they were. A file without it loads with no rules.
#pragma once

class ByteReader;
class ByteWriter;
struct Song;

extern const char kPlayRulesTag[4];  // "QZPR"

// Nothing for a song without rules.
void EmitPlayRulesChunk(ByteWriter& file, const Song& song);
// Reads the chunk when one follows; anything else (the file's end, another
// chunk) leaves the reader where it was and the song's rules at zero.
// Returns 0, or 1 when the chunk is cut short.
int ReadPlayRulesChunk(ByteReader& file, Song& song);
