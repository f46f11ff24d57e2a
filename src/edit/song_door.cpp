#include "edit/song_door.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "edit/edit_history.h"
#include "edit/edit_versions.h"
#include "edit/live_song.h"
#include "edit/pattern_renumbering.h"
#include "platform/interrupt_lock.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "player/song_arrays.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace door {

uint32_t editGeneration = 0;

namespace {

void AfterChange() {
    songModified = 1;
    ++editGeneration;
}

// The objects of the live song a change touches: their versions before it
// are taken before, and each gets a new one after it (a new record put in
// gets one of its own, whatever it carried), reported to an open undo
// action. Objects of a song that is not the live one have no history.
class Changing {
public:
    Changing() = default;
    explicit Changing(const ObjectKey& key) { Add(key); }
    void Add(const ObjectKey& key) {
        if (key.kind == ObjectKind::None) return;
        before_.push_back({key, 0, VersionOf(key)});
    }
    // Samples first..last-1 of instrument `number`.
    void AddSamples(int number, int first, int last) {
        for (int index = first; index < last; ++index) Add(SampleKey(number, index));
    }
    void Done() {
        for (const VersionChange& change : before_) {
            SetVersion(change.key, NewVersion());
            editHistory.NoteChange(change.key, change.before);
        }
        before_.clear();
        AfterChange();
    }

private:
    std::vector<VersionChange> before_;
};


void RegisterSamples(Instrument& instrument) {
    for (int i = 0; i < instrument.sampleCount; ++i) {
        Sample& sample = instrument.samples[i];
        if (sample.data && sample.length > 0) RegisterSample(&sample);
    }
}

void UnregisterSamples(Instrument& instrument) {
    for (int i = 0; i < instrument.sampleCount; ++i) UnregisterSample(instrument.samples[i].registryIndex);
}

// Every voice of the player, and every device voice reading any sample of
// the song, ends: nothing of it is read once this returns.
void SilenceSong(Song& song) {
    if (song.playing) song.Stop();
    platform::InterruptGuard guard;
    EndEveryChannelAtOnce();
    for (int i = 0; i < song.instrumentCount; ++i) StopInstrument(&song.instruments[i]);
}

}  // namespace

Song& LiveSong() {
    // Only the start-up and the tests that build no song reach here with
    // none; they get an empty one, so no caller ever sees a missing song.
    if (!currentSong) ReplaceSong(new Song);
    return *currentSong;
}

const Song& ReadSong() { return LiveSong(); }

void PlaySong() {
    Song& song = LiveSong();
    if (!song.playing) song.Play();
}

void StopSong() {
    if (currentSong && currentSong->playing) currentSong->Stop();
}

const Song* SongForReading() { return currentSong; }

bool IsLiveSong(const Song& song) { return &song == currentSong; }


namespace {

// What follows a song's replacement, or the loss of a part of it: the
// history names things that are gone.
void AfterReplacement() {
    editHistory.Clear();
    ++songGeneration;
    ++editGeneration;
}

}  // namespace

bool ClearPatternsAndOrders() {
    if (!currentSong) return false;
    Song& song = *currentSong;
    SilenceSong(song);
    Pattern* patterns = nullptr;
    OrderEntry* orders = nullptr;
    int patternCount = 0, orderCount = 0;
    {
        platform::InterruptGuard guard;
        std::swap(song.patterns, patterns);
        std::swap(song.orders, orders);
        patternCount = std::exchange(song.patternCount, 0);
        orderCount = std::exchange(song.orderCount, 0);
    }
    for (int p = 0; p < patternCount; ++p) delete[] patterns[p].events;
    delete[] patterns;
    delete[] orders;
    (void)orderCount;
    // The player starts the empty song from its beginning.
    PrepareSong(currentSong);
    AfterReplacement();
    songModified = 0;
    return true;
}

bool ClearInstruments() {
    if (!currentSong || currentSong->instrumentCount == 0) return false;
    Song& song = *currentSong;
    SilenceSong(song);
    Instrument* instruments = nullptr;
    int count = 0;
    {
        platform::InterruptGuard guard;
        std::swap(song.instruments, instruments);
        count = std::exchange(song.instrumentCount, 0);
    }
    for (int i = 0; i < count; ++i) ReleaseInstrument(instruments[i]);
    delete[] instruments;
    MarkAndRelayout();
    AfterReplacement();
    songModified = 1;
    return true;
}

void EndSong() {
    Song* old = currentSong;
    if (old) SilenceSong(*old);
    {
        platform::InterruptGuard guard;
        currentSong = nullptr;
    }
    editHistory.Clear();
    delete old;
}

void ReplaceSong(Song* fresh) {
    Song* old = currentSong;
    if (old) SilenceSong(*old);
    {
        platform::InterruptGuard guard;
        currentSong = fresh;
    }
    delete old;
    // The output usually runs on: the new song's samples reach a card with
    // memory of its own here (the relayout stops the output around the
    // uploads), not at the next start.
    Relayout();
    PrepareSong(currentSong);
    AfterReplacement();
    songModified = 0;
}

void ExchangeSampleRecord(const Instrument& owner, int index, Sample& fresh) {
    if (index < 0 || index >= owner.sampleCount) return;
    Changing changing;
    if (int number = NumberOfInstrument(owner)) changing.Add(SampleKey(number, index));
    Sample& live = Writable(owner).samples[index];
    ExchangeSample(live, fresh);
    UnregisterSample(fresh.registryIndex);
    if (live.data && live.length > 0) RegisterSample(&live);
    MarkAndRelayout();
    changing.Done();
}

bool ChangeSampleLoop(const Sample& record, uint32_t loopStart, uint32_t loopEnd, int32_t loopType) {
    Sample& sample = Writable(record);
    uint8_t* savedTail = AllocateLoopTailStore();
    if (!savedTail) return false;
    // The tail is made in the buffer: one shared with other records (and
    // their loop) is left to them.
    int8_t* own = nullptr;
    if (SampleDataShared(&sample) && !(own = CopyOfSharedData(&sample))) {
        FreeLoopTailStore(savedTail);
        return false;
    }
    Changing changing;
    int number = 0, index = 0;
    if (PlaceOfSample(sample, number, index)) changing.Add(SampleKey(number, index));
    uint8_t* oldTail = nullptr;
    {
        platform::InterruptGuard guard;
        if (own) TakeOwnData(&sample, own);
        oldTail = PutBackLoopTail(&sample);
        sample.loopType = loopType;
        sample.loopEnd = std::min(loopEnd, sample.length);
        sample.loopStart = std::min(loopStart, sample.loopEnd);
        savedTail = MakeLoopTail(&sample, savedTail);
    }
    FreeLoopTailStore(oldTail);
    FreeLoopTailStore(savedTail);
    changing.Done();
    return true;
}

void ChangeSustainLoop(const Sample& record, uint32_t start, uint32_t end, int32_t type) {
    Sample& sample = Writable(record);
    Changing changing;
    int number = 0, index = 0;
    if (PlaceOfSample(sample, number, index)) changing.Add(SampleKey(number, index));
    // No tail is made for a sustain loop: a buffer shared with other
    // records stays shared.
    {
        platform::InterruptGuard guard;
        sample.sustainLoopType = type;
        sample.sustainLoopEnd = std::min(end, sample.length);
        sample.sustainLoopStart = std::min(start, sample.sustainLoopEnd);
    }
    changing.Done();
}

void ExchangeInstrumentRecord(const Song& song, int number, Instrument& fresh) {
    if (number < 1 || number > song.instrumentCount) return;
    Instrument& live = Writable(song).instruments[number - 1];
    Changing changing;
    if (IsLiveSong(song)) {
        changing.Add(InstrumentKey(number));
        changing.AddSamples(number, 0, std::max(live.sampleCount, fresh.sampleCount));
    }
    {
        platform::InterruptGuard guard;
        StopInstrument(&live);
        std::swap(live, fresh);
    }
    UnregisterSamples(fresh);
    RegisterSamples(live);
    MarkAndRelayout();
    changing.Done();
}

namespace {

// The sample array exchange of ExchangeSampleArray and TakeLastSample;
// `underLock` (may be null) runs after the swap in the same turn of the
// lock.
template <typename UnderLock>
void SwapSampleArray(const Instrument& record, Sample*& samples, int& count, UnderLock underLock) {
    Instrument& owner = Writable(record);
    Changing changing;
    if (int number = NumberOfInstrument(owner)) {
        changing.Add(InstrumentKey(number));
        changing.AddSamples(number, std::min<int>(owner.sampleCount, count), std::max<int>(owner.sampleCount, count));
    }
    {
        platform::InterruptGuard guard;
        StopInstrument(&owner);
        std::swap(owner.samples, samples);
        int oldCount = owner.sampleCount;
        owner.sampleCount = static_cast<uint8_t>(count);
        count = oldCount;
        // Records that moved to the new array are known to the device by
        // their new address from here on.
        for (int i = 0; i < owner.sampleCount; ++i) UpdateSampleAddress(&owner.samples[i]);
        underLock();
    }
    MarkAndRelayout();
    changing.Done();
}

}  // namespace

void ExchangeSampleArray(const Instrument& owner, Sample*& samples, int& count) {
    SwapSampleArray(owner, samples, count, [] {});
}

void ExchangeInstrumentArray(const Song& record, Instrument*& instruments, int& count,
                             void (*renumber)(Song&, void*), void* context) {
    Song& song = Writable(record);
    Changing changing;
    if (IsLiveSong(song)) {
        changing.Add(InstrumentListKey());
        for (int n = std::min<int>(song.instrumentCount, count) + 1; n <= std::max<int>(song.instrumentCount, count); ++n)
            changing.Add(InstrumentKey(n));
    }
    {
        platform::InterruptGuard guard;
        for (int i = 0; i < song.instrumentCount; ++i) StopInstrument(&song.instruments[i]);
        std::swap(song.instruments, instruments);
        int oldCount = song.instrumentCount;
        song.instrumentCount = static_cast<uint8_t>(count);
        count = oldCount;
        if (renumber) renumber(song, context);
    }
    MarkAndRelayout();
    changing.Done();
}

void ExchangeOrders(const Song& record, OrderEntry*& orders, int& count) {
    Song& song = Writable(record);
    Changing changing;
    if (IsLiveSong(song)) changing.Add(OrderListKey());
    SwapSongOrders(song, orders, count);
    changing.Done();
}

namespace {

// What a new pattern array changes: the list (which patterns there are,
// by which numbers). The records keep their own versions wherever they go,
// and a step on a pattern that went finds none.
void AddPatternListChange(Changing& changing, const Song& song) {
    if (IsLiveSong(song)) changing.Add(PatternListKey());
}

}  // namespace

void ExchangePatterns(const Song& record, Pattern*& patterns, int& count) {
    Song& song = Writable(record);
    Changing changing;
    AddPatternListChange(changing, song);
    SwapSongPatterns(song, patterns, count);
    changing.Done();
}

void RenumberPatterns(const Song& record, Pattern*& patterns, int& count, OrderEntry*& orders,
                      const std::vector<int>& newNumber) {
    Song& song = Writable(record);
    Changing changing;
    AddPatternListChange(changing, song);
    if (IsLiveSong(song)) changing.Add(OrderListKey());
    {
        platform::InterruptGuard guard;
        std::swap(song.patterns, patterns);
        int oldCount = song.patternCount;
        song.patternCount = static_cast<uint16_t>(count);
        count = oldCount;
        std::swap(song.orders, orders);
        if (playState.attachedSong == &song) {
            const int playing = RenumberedPattern(newNumber, playState.pattern);
            if (playing >= 0) playState.pattern = static_cast<uint16_t>(playing);
        }
    }
    // The records moved with their versions; what names them by number
    // follows.
    if (IsLiveSong(song)) {
        NotePatternsRenumbered(newNumber);
        editHistory.PatternsRenumbered(newNumber);
    }
    changing.Done();
}

void ExchangePatternGrid(const Song& record, int number, Pattern& fresh) {
    Song& song = Writable(record);
    if (number < 0 || number >= song.patternCount) return;
    Changing changing;
    if (IsLiveSong(song)) changing.Add(PatternKey(number));
    SwapSongPatternGrid(song, number, fresh);
    changing.Done();
}

int SetTrackCount(const Song& record, int count) {
    Song& song = Writable(record);
    const int before = song.trackCount;
    const int width = song.patternWidth;
    Changing changing;
    if (IsLiveSong(song)) {
        changing.Add(SongVariablesKey());
        // Widened grids are new grids of every pattern.
        if (count > width)
            for (int p = 0; p < song.patternCount; ++p) changing.Add(PatternKey(p));
    }
    // The song stops and prepares itself again around the change, taking
    // the lock where the tick reads what changes.
    song.SetTrackCount(count);
    if (song.trackCount != before || song.patternWidth != width) changing.Done();
    return song.trackCount;
}

void SetFrequencyTable(const Song& song, int32_t flags) {
    Changing changing;
    if (IsLiveSong(song)) changing.Add(SongVariablesKey());
    Writable(song).SetFrequencyTable(flags);
    changing.Done();
}

bool WriteName(const char* written, int size, std::string_view text) {
    char* name = const_cast<char*>(written);
    if (!name || size <= 0) return false;
    const size_t kept = std::min(text.size(), static_cast<size_t>(size - 1));
    text = text.substr(0, kept);
    if (text == std::string_view(name, strnlen(name, static_cast<size_t>(size)))) return false;
    Changing changing(KeyOfAddress(name));
    std::memset(name, 0, static_cast<size_t>(size));
    std::memcpy(name, text.data(), kept);
    changing.Done();
    return true;
}

void ReadTogether(void (*read)(void*), void* context) {
    platform::InterruptGuard guard;
    read(context);
}

void Change(const Song& song, const std::vector<ObjectKey>& objects, void (*change)(Song&, void*), void* context) {
    Changing changing;
    if (IsLiveSong(song))
        for (const ObjectKey& object : objects) changing.Add(object);
    {
        platform::InterruptGuard guard;
        change(Writable(song), context);
    }
    changing.Done();
}

void ExchangeEnvelopeTable(const Envelope& record, Envelope& fresh) {
    Envelope& envelope = Writable(record);
    {
        platform::InterruptGuard guard;
        std::swap(fresh.table, envelope.table);
        std::swap(fresh.tableSize, envelope.tableSize);
    }
    AfterChange();
}

// Single values only the foreground reads: no lock, no version.
void MarkSampleForEditor(const Sample& sample, int32_t set, int32_t clear) {
    Sample& marked = Writable(sample);
    marked.editorFlags = (marked.editorFlags | set) & ~clear;
}

void NoteInstrumentUsed(const Instrument& instrument) { Writable(instrument).usedInPattern = 1; }

}  // namespace door

namespace door {

namespace {

// A copy of the records with room for `extra` more (or `extra` fewer when
// negative); the records keep their data, which now belongs to the copy.
template <typename Record>
Record* ResizedCopy(const Record* records, int count, int newCount) {
    if (newCount <= 0) return nullptr;
    auto* copy = new (std::nothrow) Record[newCount];
    if (!copy) return nullptr;
    std::copy_n(records, std::min(count, newCount), copy);
    return copy;
}

}  // namespace

bool AppendSample(const Instrument& owner, Sample& record) {
    const int count = owner.sampleCount;
    if (count >= 255) return false;
    Sample* samples = ResizedCopy(owner.samples, count, count + 1);
    if (!samples) return false;
    samples[count] = record;
    record = Sample{};
    int newCount = count + 1;
    ExchangeSampleArray(owner, samples, newCount);
    delete[] samples;  // the old records: their data went with the copies
    Sample& added = Writable(owner).samples[count];
    if (added.data && added.length > 0) RegisterSample(&added);
    MarkAndRelayout();
    return true;
}

bool TakeLastSample(const Instrument& sampleOwner, Sample& record) {
    Instrument& owner = Writable(sampleOwner);
    const int count = owner.sampleCount;
    if (count == 0 || !owner.samples) return false;
    Sample* samples = count > 1 ? ResizedCopy(owner.samples, count, count - 1) : nullptr;
    if (count > 1 && !samples) return false;
    int newCount = count - 1;
    // A note naming the removed sample would play a missing one: the map
    // changes with the samples, as the tick reads both.
    SwapSampleArray(owner, samples, newCount, [&owner, count] {
        for (uint8_t& entry : owner.sampleMap) {
            if (entry >= count - 1) entry = 0;
        }
    });
    // `samples` is now the old array; its last record leaves with its data.
    record = samples[count - 1];
    UpdateSampleAddress(&record);
    UnregisterSample(record.registryIndex);
    delete[] samples;
    MarkAndRelayout();
    return true;
}

bool AppendInstrument(const Song& song, Instrument& record) {
    const int count = song.instrumentCount;
    if (count >= 255) return false;
    Instrument* instruments = ResizedCopy(song.instruments, count, count + 1);
    if (!instruments) return false;
    instruments[count] = record;
    record = Instrument{};
    int newCount = count + 1;
    ExchangeInstrumentArray(song, instruments, newCount);
    delete[] instruments;
    RegisterSamples(Writable(song).instruments[count]);
    MarkAndRelayout();
    return true;
}

bool TakeLastInstrument(const Song& song, Instrument& record) {
    const int count = song.instrumentCount;
    if (count == 0) return false;
    Instrument* instruments = count > 1 ? ResizedCopy(song.instruments, count, count - 1) : nullptr;
    if (count > 1 && !instruments) return false;
    int newCount = count - 1;
    ExchangeInstrumentArray(song, instruments, newCount);
    record = instruments[count - 1];
    UnregisterSamples(record);
    delete[] instruments;
    if (currentInstrument == count) currentInstrument = count - 1;
    MarkAndRelayout();
    return true;
}

}  // namespace door

namespace door {

bool CopySampleForEdit(const Sample& live, Sample& copy) {
    copy = live;
    copy.data = nullptr;
    copy.registryIndex = 0;
    copy.onDevice = 0;
    copy.savedLoopTail = nullptr;
    copy.savedTailPosition = 0;
    if (!live.data) return true;
    if (AllocateSampleData(&copy, live.length) != 0 || !copy.data) {
        copy.data = nullptr;
        return false;
    }
    std::memcpy(copy.data, live.data, live.length);
    // The tail overwrote the bytes after the loop end; the saved ones are
    // the sample's own.
    if (live.savedLoopTail && live.savedTailPosition < live.length) {
        const size_t kept = std::min<size_t>(kSampleGuard, live.length - live.savedTailPosition);
        std::memcpy(copy.data + live.savedTailPosition, live.savedLoopTail, kept);
    }
    return true;
}

}  // namespace door
