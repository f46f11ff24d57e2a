// The one door through which the current song changes while it may play.
//
// An edit builds its new object outside the interrupt lock (allocating,
// loading, copying). The door then, holding the lock, ends every voice that
// may read what is replaced (judged by the memory the device reads, so a
// fade or a preview is ended too) and swaps the pointers and the counts
// that go with them. After the lock it gives every object it changed a new
// version (edit_versions.h, reported to an open undo action), marks the
// song modified, advances editGeneration, and either hands the replaced
// object to the undo history (see edit_history.h) or frees it.
//
//     EditAction action({kSampleEditorLayout, SampleKey(number, index)}, "reverse");
//     Sample fresh;
//     door::CopySampleForEdit(live, fresh);      // outside the lock
//     Reverse(fresh);
//     door::ExchangeSampleRecord(owner, index, fresh);
//     editHistory.Push(SampleStep(number, index, fresh));
//
// Windows read the song through SongForReading(), as const; every change
// goes through the functions below. Nothing outside the door frees,
// resizes or renumbers song data.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "edit/object_key.h"

struct Song;
struct Instrument;
struct Sample;
struct OrderEntry;
struct Pattern;
struct Envelope;

namespace door {

// The current song, for reading: there is always one (replacing it swaps
// a new one in). Windows hold nothing but const views of the song; every
// change goes through the functions below, which take the song's records
// as const and change them themselves.
const Song& ReadSong();
// The same, null before the first song exists (windows made in tests
// without one show nothing).
const Song* SongForReading();
// Whether `song` is the current song (edits of any other one make no undo
// steps).
bool IsLiveSong(const Song& song);
// Advanced by every change made through the door; windows that show song
// data compare it with the value they last drew.
extern uint32_t editGeneration;

// The transport of the current song: it plays from where the player
// stands, or stops (its playing flag goes with the player's). Not an edit.
void PlaySong();
void StopSong();

// "New song" and "New instruments": the current song loses its patterns
// and order list, or its instruments, as a song replaced would (every
// voice ends, the player prepares the song again, songGeneration changes,
// the history is cleared; a new song is unchanged). False when there was
// nothing to clear.
bool ClearPatternsAndOrders();
bool ClearInstruments();
// At the program's end: the song goes, its samples back through the
// device first.
void EndSong();

// Makes `fresh` the current song and frees the old one after every voice
// has ended. The player prepares it, songGeneration changes, the history is
// cleared and songModified is cleared.
void ReplaceSong(Song* fresh);

// Exchanges sample `index` of `owner` with `fresh` as one record (data,
// length, flags, loop and its tail), so no tick sees half of each.
// Afterwards `fresh` holds the old record, unregistered from the device and
// with its data intact: the caller keeps it (undo) or frees it
// (FreeSample). `fresh` must not be registered.
void ExchangeSampleRecord(const Instrument& owner, int index, Sample& fresh);

// Changes a sample's loop in place while it may play: the old loop tail is
// put back and the new one made under the lock, with the memory it needs
// allocated before. Returns false without memory (nothing changed).
bool ChangeSampleLoop(const Sample& sample, uint32_t loopStart, uint32_t loopEnd, int32_t loopType);

// Changes a sample's sustain loop in place while it may play: the three
// values change together under the lock, the end kept inside the data and
// the start at most the end (the loop tail is the loop's alone).
void ChangeSustainLoop(const Sample& sample, uint32_t start, uint32_t end, int32_t type);

// Exchanges instrument `number` (1-based) with `fresh`; `fresh` then holds
// the old instrument, whose samples have left the device.
void ExchangeInstrumentRecord(const Song& song, int number, Instrument& fresh);

// Exchanges the instrument's sample array (and count) with `samples`;
// afterwards `samples`/`count` hold the old ones. Records that move keep
// their place in the device's list.
void ExchangeSampleArray(const Instrument& owner, Sample*& samples, int& count);

// Exchanges the song's instrument array (and count) the same way. The
// caller renumbers what names instruments while the lock is held through
// `renumber` (may be null), which gets the song to write.
void ExchangeInstrumentArray(const Song& song, Instrument*& instruments, int& count,
                             void (*renumber)(Song&, void*) = nullptr, void* context = nullptr);

// Exchanges the order list; afterwards `orders`/`count` hold the old one.
void ExchangeOrders(const Song& song, OrderEntry*& orders, int& count);

// Exchanges the pattern array (patterns appended or taken from the end;
// the records kept stay at their numbers).
void ExchangePatterns(const Song& song, Pattern*& patterns, int& count);
// Exchanges the pattern array for one whose numbers follow `newNumber`
// (newNumber[old] the new number, -1 for a pattern that left), with the
// order list `orders` (as long as the song's) renumbered to match and the
// player's pattern following, in one turn of the lock. What names patterns
// outside the song follows afterwards (pattern_renumbering.h and the
// history's steps). `patterns`/`count` and `orders` then hold the old ones.
void RenumberPatterns(const Song& song, Pattern*& patterns, int& count, OrderEntry*& orders,
                      const std::vector<int>& newNumber);

// Exchanges one pattern's grid and length with `fresh`'s.
void ExchangePatternGrid(const Song& song, int number, Pattern& fresh);

// Sets the song's track count (1..kMaxTracks): the patterns widen when it
// passes their width, the player prepares the song again, and the song is
// marked changed when the count changed. Returns the count it has.
int SetTrackCount(const Song& song, int count);

// Sets the song's frequency table (its flags): the player switches to it
// when it plays the song. The caller stops the tracks first.
void SetFrequencyTable(const Song& song, int32_t flags);

// Writes a name the tick never reads (of the song, a pattern, a track, an
// instrument or a sample): `size` bytes with the terminator, the rest
// cleared, `text` cut to fit. Marks the song changed when the name
// changed; returns whether it did.
bool WriteName(const char* name, int size, std::string_view text);

// Runs `change` (plain writes to `objects` of `song`, which it gets to
// write: nothing allocated or freed) holding the lock, so the tick sees all
// of it or none, and marks the objects changed. ChangeInPlace below is the
// way to call it.
void Change(const Song& song, const std::vector<ObjectKey>& objects, void (*change)(Song&, void*), void* context);
// Runs `read` holding the lock, marking nothing: for copying what the tick
// writes into the song (the times the order entries were reached).
void ReadTogether(void (*read)(void*), void* context);

// `write(Song&)` gets the song to write.
template <typename Write>
void ChangeInPlace(const Song& song, const std::vector<ObjectKey>& objects, Write&& write) {
    using Callable = std::remove_reference_t<Write>;
    Change(
        song, objects, [](Song& writable, void* context) { (*static_cast<Callable*>(context))(writable); }, &write);
}

template <typename Write>
void ChangeInPlace(const Song& song, const ObjectKey& object, Write&& write) {
    ChangeInPlace(song, std::vector<ObjectKey>{object}, std::forward<Write>(write));
}

template <typename Read>
void ReadInPlace(Read&& read) {
    using Callable = std::remove_reference_t<Read>;
    ReadTogether([](void* context) { (*static_cast<Callable*>(context))(); }, &read);
}

// Puts a table built from an envelope's points in place of its old one
// (which `fresh` then holds, for the caller to free). The table is made
// from what an edit already changed: it is no change of its own.
void ExchangeEnvelopeTable(const Envelope& envelope, Envelope& fresh);

// The editors' marks on a sample of the song (SampleEditorFlags,
// edit/instrument_edits.h): bits `set` on, then bits `clear` off. Not an
// edit of the song.
void MarkSampleForEditor(const Sample& sample, int32_t set, int32_t clear = 0);
// Remembers that a pattern's note names the instrument (the list shows
// it). Not an edit of the song.
void NoteInstrumentUsed(const Instrument& instrument);

}  // namespace door

namespace door {

// Adds `record` as the instrument's last sample (it then belongs to the
// instrument; `record` is left empty). False without memory.
bool AppendSample(const Instrument& owner, Sample& record);
// Takes the instrument's last sample out into `record` (which must be
// empty): it keeps its data for undo. Note map entries naming it are
// cleared in the same turn of the lock. False when there is none.
bool TakeLastSample(const Instrument& owner, Sample& record);
// The same for the song's instruments.
bool AppendInstrument(const Song& song, Instrument& record);
bool TakeLastInstrument(const Song& song, Instrument& record);

}  // namespace door

namespace door {

// A copy of the sample record with a buffer of its own holding the true
// data (what the loop tail covers put back), unregistered: the starting
// point of an edit. False without memory.
bool CopySampleForEdit(const Sample& live, Sample& copy);

}  // namespace door
