// The one door through which the current song changes while it may play.
//
// An edit builds its new object outside the interrupt lock (allocating,
// loading, copying). The door then, holding the lock, ends every voice that
// may read what is replaced (judged by the memory the device reads, so a
// fade or a preview is ended too) and swaps the pointers and the counts
// that go with them. After the lock it marks the song modified, advances
// editGeneration, and either hands the replaced object to the undo history
// (see edit_history.h) or frees it.
//
//     Sample fresh = CopyOfSample(live);        // outside the lock
//     Reverse(fresh);
//     door::ExchangeSampleRecord(owner, index, fresh);
//     editHistory.Push(kSampleEditorScope, SampleStep(number, index, fresh));
//
// Windows reach the song through LiveSong(); nothing outside the door frees,
// resizes or renumbers song data.
#pragma once

#include <cstdint>
#include <string_view>

struct Song;
struct Instrument;
struct Sample;
struct OrderEntry;
struct Pattern;

namespace door {

// The current song. There is always one: replacing it swaps a new one in.
Song& LiveSong();
// The current song for windows that only show it; null only before the
// first song exists (windows made in tests without one show nothing).
// Changes go through LiveSong() and the functions below.
const Song* SongForReading();
// Whether `song` is the current song (edits of any other one make no undo
// steps).
bool IsLiveSong(const Song& song);
// Advanced by every change made through the door; windows that show song
// data compare it with the value they last drew.
extern uint32_t editGeneration;

// Marks the song changed after the door (or a single-value write the tick
// may see half-way without harm: an event byte, a volume, a point).
void NoteSongChanged();

// Makes `fresh` the current song and frees the old one after every voice
// has ended. The player prepares it, songGeneration changes, the history is
// cleared and songModified is cleared.
void ReplaceSong(Song* fresh);

// Exchanges sample `index` of `owner` with `fresh` as one record (data,
// length, flags, loop and its tail), so no tick sees half of each.
// Afterwards `fresh` holds the old record, unregistered from the device and
// with its data intact: the caller keeps it (undo) or frees it
// (FreeSample). `fresh` must not be registered.
void ExchangeSampleRecord(Instrument& owner, int index, Sample& fresh);

// Changes a sample's loop in place while it may play: the old loop tail is
// put back and the new one made under the lock, with the memory it needs
// allocated before. Returns false without memory (nothing changed).
bool ChangeSampleLoop(Sample& sample, uint32_t loopStart, uint32_t loopEnd, int32_t loopType);

// Changes a sample's sustain loop in place while it may play: the three
// values change together under the lock, the end kept inside the data and
// the start at most the end (the loop tail is the loop's alone).
void ChangeSustainLoop(Sample& sample, uint32_t start, uint32_t end, int32_t type);

// Exchanges instrument `number` (1-based) with `fresh`; `fresh` then holds
// the old instrument, whose samples have left the device.
void ExchangeInstrumentRecord(Song& song, int number, Instrument& fresh);

// Exchanges the instrument's sample array (and count) with `samples`;
// afterwards `samples`/`count` hold the old ones. Records that move keep
// their place in the device's list.
void ExchangeSampleArray(Instrument& owner, Sample*& samples, int& count);

// Exchanges the song's instrument array (and count) the same way. The
// caller renumbers what names instruments while the lock is held through
// `renumber` (may be null).
void ExchangeInstrumentArray(Song& song, Instrument*& instruments, int& count, void (*renumber)(void*) = nullptr,
                             void* context = nullptr);

// Exchanges the order list; afterwards `orders`/`count` hold the old one.
void ExchangeOrders(Song& song, OrderEntry*& orders, int& count);

// Exchanges the pattern array; `renumber` runs under the lock (the order
// list and the player's pattern follow a renumbering).
void ExchangePatterns(Song& song, Pattern*& patterns, int& count, void (*renumber)(void*) = nullptr,
                      void* context = nullptr);

// Exchanges one pattern's grid and length with `fresh`'s.
void ExchangePatternGrid(Song& song, int number, Pattern& fresh);

// Sets the song's track count (1..kMaxTracks): the patterns widen when it
// passes their width, the player prepares the song again, and the song is
// marked changed when the count changed. Returns the count it has.
int SetTrackCount(Song& song, int count);

// Writes a name the tick never reads (of the song, a pattern, a track, an
// instrument or a sample): `size` bytes with the terminator, the rest
// cleared, `text` cut to fit. Marks the song changed when the name
// changed; returns whether it did.
bool WriteName(char* name, int size, std::string_view text);

// Runs `change` holding the lock: for several single values the tick must
// see together (tempo and speed, a track count with its panning).
void ChangeTogether(void (*change)(void*), void* context);
// Runs `read` holding the lock, marking nothing: for copying what the tick
// writes into the song (the times the order entries were reached).
void ReadTogether(void (*read)(void*), void* context);

}  // namespace door

namespace door {

// Adds `record` as the instrument's last sample (it then belongs to the
// instrument; `record` is left empty). False without memory.
bool AppendSample(Instrument& owner, Sample& record);
// Takes the instrument's last sample out into `record` (which must be
// empty): it keeps its data for undo. False when there is none.
bool TakeLastSample(Instrument& owner, Sample& record);
// The same for the song's instruments.
bool AppendInstrument(Song& song, Instrument& record);
bool TakeLastInstrument(Song& song, Instrument& record);

}  // namespace door

namespace door {

// A copy of the sample record with a buffer of its own holding the true
// data (what the loop tail covers put back), unregistered: the starting
// point of an edit. False without memory.
bool CopySampleForEdit(const Sample& live, Sample& copy);

}  // namespace door
