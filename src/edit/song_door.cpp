#include "edit/song_door.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "edit/edit_history.h"
#include "platform/interrupt_lock.h"
#include "player/play_state.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace door {

uint32_t editGeneration = 0;

namespace {

void AfterChange() {
    songModified = 1;
    ++editGeneration;
}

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

const Song* SongForReading() { return currentSong; }

bool IsLiveSong(const Song& song) { return &song == currentSong; }

void NoteSongChanged() { AfterChange(); }

void ReplaceSong(Song* fresh) {
    Song* old = currentSong;
    if (old) SilenceSong(*old);
    {
        platform::InterruptGuard guard;
        currentSong = fresh;
    }
    editHistory.Clear();
    delete old;
    // The output usually runs on: the new song's samples reach a card with
    // memory of its own here (the relayout stops the output around the
    // uploads), not at the next start.
    Relayout();
    PrepareSong(currentSong);
    ++songGeneration;
    ++editGeneration;
    songModified = 0;
}

void ExchangeSampleRecord(Instrument& owner, int index, Sample& fresh) {
    if (index < 0 || index >= owner.sampleCount) return;
    Sample& live = owner.samples[index];
    ExchangeSample(live, fresh);
    UnregisterSample(fresh.registryIndex);
    if (live.data && live.length > 0) RegisterSample(&live);
    MarkAndRelayout();
    AfterChange();
}

bool ChangeSampleLoop(Sample& sample, uint32_t loopStart, uint32_t loopEnd, int32_t loopType) {
    uint8_t* savedTail = AllocateLoopTailStore();
    if (!savedTail) return false;
    // The tail is made in the buffer: one shared with other records (and
    // their loop) is left to them.
    int8_t* own = nullptr;
    if (SampleDataShared(&sample) && !(own = CopyOfSharedData(&sample))) {
        FreeLoopTailStore(savedTail);
        return false;
    }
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
    AfterChange();
    return true;
}

void ChangeSustainLoop(Sample& sample, uint32_t start, uint32_t end, int32_t type) {
    {
        platform::InterruptGuard guard;
        sample.sustainLoopType = type;
        sample.sustainLoopEnd = std::min(end, sample.length);
        sample.sustainLoopStart = std::min(start, sample.sustainLoopEnd);
    }
    AfterChange();
}

void ExchangeInstrumentRecord(Song& song, int number, Instrument& fresh) {
    if (number < 1 || number > song.instrumentCount) return;
    Instrument& live = song.instruments[number - 1];
    {
        platform::InterruptGuard guard;
        StopInstrument(&live);
        std::swap(live, fresh);
    }
    UnregisterSamples(fresh);
    RegisterSamples(live);
    MarkAndRelayout();
    AfterChange();
}

void ExchangeSampleArray(Instrument& owner, Sample*& samples, int& count) {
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
    }
    MarkAndRelayout();
    AfterChange();
}

void ExchangeInstrumentArray(Song& song, Instrument*& instruments, int& count, void (*renumber)(void*),
                             void* context) {
    {
        platform::InterruptGuard guard;
        for (int i = 0; i < song.instrumentCount; ++i) StopInstrument(&song.instruments[i]);
        std::swap(song.instruments, instruments);
        int oldCount = song.instrumentCount;
        song.instrumentCount = static_cast<uint8_t>(count);
        count = oldCount;
        if (renumber) renumber(context);
    }
    MarkAndRelayout();
    AfterChange();
}

void ExchangeOrders(Song& song, OrderEntry*& orders, int& count) {
    {
        platform::InterruptGuard guard;
        std::swap(song.orders, orders);
        int oldCount = song.orderCount;
        song.orderCount = static_cast<uint16_t>(count);
        count = oldCount;
    }
    AfterChange();
}

void ExchangePatterns(Song& song, Pattern*& patterns, int& count, void (*renumber)(void*), void* context) {
    {
        platform::InterruptGuard guard;
        std::swap(song.patterns, patterns);
        int oldCount = song.patternCount;
        song.patternCount = static_cast<uint16_t>(count);
        count = oldCount;
        if (renumber) renumber(context);
    }
    AfterChange();
}

void ExchangePatternGrid(Song& song, int number, Pattern& fresh) {
    if (number < 0 || number >= song.patternCount) return;
    Pattern& live = song.patterns[number];
    {
        platform::InterruptGuard guard;
        std::swap(live.events, fresh.events);
        std::swap(live.lastRow, fresh.lastRow);
    }
    AfterChange();
}

int SetTrackCount(Song& song, int count) {
    const int before = song.trackCount;
    // The song stops and prepares itself again around the change, taking
    // the lock where the tick reads what changes.
    song.SetTrackCount(count);
    if (song.trackCount != before) AfterChange();
    return song.trackCount;
}

bool WriteName(char* name, int size, std::string_view text) {
    if (!name || size <= 0) return false;
    const size_t kept = std::min(text.size(), static_cast<size_t>(size - 1));
    text = text.substr(0, kept);
    if (text == std::string_view(name, strnlen(name, static_cast<size_t>(size)))) return false;
    std::memset(name, 0, static_cast<size_t>(size));
    std::memcpy(name, text.data(), kept);
    AfterChange();
    return true;
}

void ReadTogether(void (*read)(void*), void* context) {
    platform::InterruptGuard guard;
    read(context);
}

void ChangeTogether(void (*change)(void*), void* context) {
    {
        platform::InterruptGuard guard;
        change(context);
    }
    AfterChange();
}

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

bool AppendSample(Instrument& owner, Sample& record) {
    const int count = owner.sampleCount;
    if (count >= 255) return false;
    Sample* samples = ResizedCopy(owner.samples, count, count + 1);
    if (!samples) return false;
    samples[count] = record;
    record = Sample{};
    int newCount = count + 1;
    ExchangeSampleArray(owner, samples, newCount);
    delete[] samples;  // the old records: their data went with the copies
    Sample& added = owner.samples[count];
    if (added.data && added.length > 0) RegisterSample(&added);
    MarkAndRelayout();
    return true;
}

bool TakeLastSample(Instrument& owner, Sample& record) {
    const int count = owner.sampleCount;
    if (count == 0 || !owner.samples) return false;
    Sample* samples = count > 1 ? ResizedCopy(owner.samples, count, count - 1) : nullptr;
    if (count > 1 && !samples) return false;
    int newCount = count - 1;
    ExchangeSampleArray(owner, samples, newCount);
    // `samples` is now the old array; its last record leaves with its data.
    record = samples[count - 1];
    UpdateSampleAddress(&record);
    UnregisterSample(record.registryIndex);
    delete[] samples;
    // A note naming the removed sample would play a missing one.
    for (uint8_t& entry : owner.sampleMap) {
        if (entry >= count - 1) entry = 0;
    }
    MarkAndRelayout();
    return true;
}

bool AppendInstrument(Song& song, Instrument& record) {
    const int count = song.instrumentCount;
    if (count >= 255) return false;
    Instrument* instruments = ResizedCopy(song.instruments, count, count + 1);
    if (!instruments) return false;
    instruments[count] = record;
    record = Instrument{};
    int newCount = count + 1;
    ExchangeInstrumentArray(song, instruments, newCount);
    delete[] instruments;
    RegisterSamples(song.instruments[count]);
    MarkAndRelayout();
    return true;
}

bool TakeLastInstrument(Song& song, Instrument& record) {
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
