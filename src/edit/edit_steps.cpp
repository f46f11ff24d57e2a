/*
 * Undo steps that each keep the other version of one song object and swap it with the live one
 * when Exchange runs, so the same call serves both undo and redo. A step names its object by
 * instrument number, sample index or pattern number and looks it up again on every Exchange,
 * returning false when the object is gone or no longer fits. Steps that take over a record or
 * array free whatever they hold in their destructors; after an odd number of exchanges that is the
 * version that left the song. Bytes reports how much memory a step keeps.
 */
#include "edit/edit_steps.h"

#include <algorithm>
#include <utility>

#include "edit/pattern_renumbering.h"
#include "edit/live_song.h"
#include "edit/song_door.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

// Length counts bytes, so a 16-bit sample's data adds twice its frame count. A record without data
// counts as the record alone.
size_t SampleBytes(const Sample& sample) { return sizeof(Sample) + (sample.data ? sample.length : 0); }

size_t InstrumentBytes(const Instrument& instrument) {
    size_t bytes = sizeof(Instrument);
    // Only the first sampleCount records are counted, each with its own data.
    for (int i = 0; i < instrument.sampleCount; ++i) bytes += SampleBytes(instrument.samples[i]);
    return bytes;
}

// Instrument numbers are 1-based: number 3 gives instruments[2], and 0 or anything past
// instrumentCount gives null.
Instrument* InstrumentOf(int number) {
    Song& song = door::LiveSong();
    return number >= 1 && number <= song.instrumentCount ? &song.instruments[number - 1] : nullptr;
}

class SampleEdit : public EditStep {
public:
    // The record and its data move into the step. Resetting the caller's Sample leaves the step as
    // the only holder of the data that the destructor's FreeSample releases.
    SampleEdit(int number, int index, Sample& other) : number_(number), index_(index), other_(other) {
        other = Sample{};
    }
    // Frees whichever record the step holds at the time; before any exchange, that is the one
    // handed in.
    ~SampleEdit() override { FreeSample(other_); }
    bool Exchange() override {
        Instrument* owner = InstrumentOf(number_);
        // Fails when the instrument or the sample slot has gone since the step was made.
        if (!owner || index_ >= owner->sampleCount) return false;
        // The door swaps the held record with the live one, so afterwards the step holds what was
        // in the song.
        door::ExchangeSampleRecord(*owner, index_, other_);
        return true;
    }
    size_t Bytes() const override { return SampleBytes(other_); }

private:
    int number_, index_;
    Sample other_;
};

class InstrumentEdit : public EditStep {
public:
    // As in SampleEdit, the caller's record is emptied so that only the step holds what the record
    // points to.
    InstrumentEdit(int number, Instrument& other) : number_(number), other_(other) { other = Instrument{}; }
    ~InstrumentEdit() override { ReleaseInstrument(other_); }
    bool Exchange() override {
        if (!InstrumentOf(number_)) return false;
        door::ExchangeInstrumentRecord(door::LiveSong(), number_, other_);
        return true;
    }
    size_t Bytes() const override { return InstrumentBytes(other_); }

private:
    int number_;
    Instrument other_;
};

// Holds the last sample while it is out of the instrument; empty while it
// is in.
class SampleListEdit : public EditStep {
public:
    // A non-null taken means a sample was removed: the step starts holding it, and its first
    // Exchange appends it again. Null means one was appended: the first Exchange takes it off the
    // end.
    SampleListEdit(int number, Sample* taken) : number_(number), holding_(taken != nullptr) {
        if (taken) {
            record_ = *taken;
            *taken = Sample{};
        }
    }
    ~SampleListEdit() override {
        if (holding_) FreeSample(record_);
    }
    bool Exchange() override {
        Instrument* owner = InstrumentOf(number_);
        if (!owner) return false;
        // On a door failure holding_ keeps its value, so the step's direction still matches the
        // song's sample list.
        if (holding_ ? !door::AppendSample(*owner, record_) : !door::TakeLastSample(*owner, record_)) return false;
        holding_ = !holding_;
        return true;
    }
    // While empty, the step is counted as one bare record.
    size_t Bytes() const override { return holding_ ? SampleBytes(record_) : sizeof(Sample); }

private:
    int number_;
    bool holding_;
    Sample record_;
};

class InstrumentListEdit : public EditStep {
public:
    // Works like SampleListEdit on the song's instrument list. It needs no number because it
    // always acts at the end of the list.
    explicit InstrumentListEdit(Instrument* taken) : holding_(taken != nullptr) {
        if (taken) {
            record_ = *taken;
            *taken = Instrument{};
        }
    }
    ~InstrumentListEdit() override {
        if (holding_) ReleaseInstrument(record_);
    }
    bool Exchange() override {
        Song& song = door::LiveSong();
        if (holding_ ? !door::AppendInstrument(song, record_) : !door::TakeLastInstrument(song, record_)) return false;
        holding_ = !holding_;
        return true;
    }
    size_t Bytes() const override { return holding_ ? InstrumentBytes(record_) : sizeof(Instrument); }

private:
    bool holding_;
    Instrument record_;
};

class OrdersEdit : public EditStep {
public:
    // The array must come from new[], since the destructor uses delete[].
    OrdersEdit(OrderEntry* orders, int count) : orders_(orders), count_(count) {}
    ~OrdersEdit() override { delete[] orders_; }
    bool Exchange() override {
        // The door swaps the held orders with the live ones, so the step then holds the orders
        // that were replaced.
        door::ExchangeOrders(door::LiveSong(), orders_, count_);
        return true;
    }
    // With 256 orders this is 256 × sizeof(OrderEntry) plus the step itself.
    size_t Bytes() const override { return sizeof(OrderEntry) * static_cast<size_t>(count_) + sizeof *this; }

private:
    OrderEntry* orders_;
    int count_;
};

// Everything of an instrument record but its samples and what the
// pattern editor derives.
void CopyInstrumentProperties(const Instrument& from, Instrument& to) {
    Sample* samples = to.samples;
    const uint8_t count = to.sampleCount;
    const uint8_t used = to.usedInPattern;
    // Whole-record assignment copies every field, including the envelope table pointers. The three
    // saved fields are then put back, so the samples stay with their instrument.
    to = from;
    to.samples = samples;
    to.sampleCount = count;
    to.usedInPattern = used;
}

class InstrumentPropertiesEdit : public EditStep {
public:
    InstrumentPropertiesEdit(int number, const Instrument& before) : number_(number) {
        CopyInstrumentProperties(before, other_);
        // The tables are made again from the points when they come back.
        for (Envelope* envelope : {&other_.volumeEnvelope, &other_.panningEnvelope, &other_.pitchEnvelope}) {
            // Copied from before, these pointers would name the live instrument's tables. Clearing
            // them keeps the step from reading or freeing a table the tick still uses.
            envelope->table = nullptr;
            envelope->tableSize = 0;
        }
    }
    bool Exchange() override {
        Instrument* live = InstrumentOf(number_);
        if (!live) return false;
        // The incoming tables are built before the swap, outside ChangeInPlace. Each failure frees
        // the tables built so far and leaves the live instrument unchanged.
        if (BuildEnvelopeTable(other_.volumeEnvelope) != 0) return false;
        if (BuildEnvelopeTable(other_.panningEnvelope) != 0) {
            FreeEnvelopeTable(other_.volumeEnvelope);
            return false;
        }
        if (BuildEnvelopeTable(other_.pitchEnvelope) != 0) {
            FreeEnvelopeTable(other_.volumeEnvelope);
            FreeEnvelopeTable(other_.panningEnvelope);
            return false;
        }
        struct Change {
            Instrument* live;
            Instrument* other;
        } change{live, &other_};
        // Inside the change, the live record and other_ trade properties through a copy of the
        // live one; samples, sampleCount and usedInPattern stay with each record. Afterwards
        // other_ holds the old properties together with the tables the live instrument had.
        door::ChangeInPlace(door::LiveSong(), InstrumentKey(number_), [&change](Song&) {
            Instrument previous = *change.live;
            CopyInstrumentProperties(*change.other, *change.live);
            CopyInstrumentProperties(previous, *change.other);
        });
        // The tables the tick read until the exchange.
        FreeEnvelopeTable(other_.volumeEnvelope);
        FreeEnvelopeTable(other_.panningEnvelope);
        FreeEnvelopeTable(other_.pitchEnvelope);
        return true;
    }
    // Envelope tables are not counted, because the step frees them after each exchange.
    size_t Bytes() const override { return sizeof *this; }

private:
    int number_;
    Instrument other_;
};

// What a sample record holds apart from its data and the store's and
// device's bookkeeping of it.
void CopySampleProperties(const Sample& from, Sample& to) {
    // Fields not named here, such as data, length, registryIndex, onDevice and the saved loop
    // tail, are left as they are in to.
    std::copy_n(from.name, kNameSize, to.name);
    to.defaultVolume = from.defaultVolume;
    to.baseVolume = from.baseVolume;
    to.loopType = from.loopType;
    to.flags = from.flags;
    to.loopStart = from.loopStart;
    to.loopEnd = from.loopEnd;
    to.sustainLoopType = from.sustainLoopType;
    to.sustainLoopStart = from.sustainLoopStart;
    to.sustainLoopEnd = from.sustainLoopEnd;
    to.frequency = from.frequency;
    to.baseNote = from.baseNote;
    to.linearPeriod = from.linearPeriod;
    to.panning = from.panning;
    std::copy_n(from.amigaPeriods, kNoteCount, to.amigaPeriods);
}

class SamplePropertiesEdit : public EditStep {
public:
    SamplePropertiesEdit(int number, int index, const Sample& before) : number_(number), index_(index) {
        CopySampleProperties(before, other_);
    }
    bool Exchange() override {
        Instrument* owner = InstrumentOf(number_);
        if (!owner || index_ < 0 || index_ >= owner->sampleCount) return false;
        struct Change {
            Sample* live;
            Sample* other;
            uint8_t* store;
            uint8_t* oldTail;
            int8_t* own;  // a buffer of its own, for data other records share
        } change{&owner->samples[index_], &other_, AllocateLoopTailStore(), nullptr, nullptr};
        if (!change.store) return false;
        // When other records share the live data, the sample first gets a copy of its own, so
        // writing its loop tail does not alter the records sharing it.
        if (SampleDataShared(change.live) && !(change.own = CopyOfSharedData(change.live))) {
            FreeLoopTailStore(change.store);
            return false;
        }
        // The same bytes read at another quality: a device copy made for
        // the old one must not play on.
        const bool requality = ((change.live->flags ^ other_.flags) & Sample16Bit) != 0;
        if (requality) StopSample(change.live);
        // The loop tail follows the loop and the quality in the same turn
        // of the lock: a voice never starts on a loop without its tail.
        door::ChangeInPlace(door::LiveSong(), SampleKey(number_, index_), [&change](Song&) {
            // Order inside the change: adopt the private data, restore the bytes the old tail
            // covered, swap the properties, then write the tail for the new loop into the
            // preallocated store.
            if (change.own) TakeOwnData(change.live, change.own);
            change.oldTail = PutBackLoopTail(change.live);
            Sample previous;
            CopySampleProperties(*change.live, previous);
            CopySampleProperties(*change.other, *change.live);
            CopySampleProperties(previous, *change.other);
            change.store = MakeLoopTail(change.live, change.store);
        });
        // Both leftovers are freed only after the change: the old tail that PutBackLoopTail handed
        // back, and whatever MakeLoopTail returned in place of the store.
        FreeLoopTailStore(change.oldTail);
        FreeLoopTailStore(change.store);
        // After a quality change with data present, the sample is unregistered and registered
        // again, so the device gets the data read at the new quality.
        if (requality && change.live->data && change.live->length > 0) {
            UnregisterSample(change.live->registryIndex);
            RegisterSample(change.live);
            MarkAndRelayout();
        }
        return true;
    }
    size_t Bytes() const override { return sizeof *this; }

private:
    int number_, index_;
    Sample other_;
};

// Events in a grid are width × (lastRow + 1), computed in size_t; width 64 with lastRow 63 gives
// 4096.
size_t GridEvents(int width, int lastRow) { return static_cast<size_t>(width) * static_cast<size_t>(lastRow + 1); }

class PatternGridEdit : public EditStep {
public:
    // std::exchange leaves the caller's events null, so the grid has one holder. Of other, only
    // lastRow and events are kept.
    PatternGridEdit(int number, int width, Pattern& other) : number_(number), width_(width) {
        other_.lastRow = other.lastRow;
        other_.events = std::exchange(other.events, nullptr);
    }
    ~PatternGridEdit() override { delete[] other_.events; }
    bool Exchange() override {
        Song& song = door::LiveSong();
        // A grid of another width would be read past its end.
        if (number_ < 0 || number_ >= song.patternCount || song.patternWidth != width_) return false;
        door::ExchangePatternGrid(song, number_, other_);
        return true;
    }
    size_t Bytes() const override {
        // A grid with rows but no events counts as the step alone.
        return sizeof *this + (other_.events ? GridEvents(width_, other_.lastRow) * sizeof(PatternEvent) : 0);
    }
    // Reports pattern number_, rows 0 to lastRow and columns 0 to width_ − 1 of the held grid.
    StepPlace Place() const override { return {number_, 0, other_.lastRow, 0, width_ - 1}; }
    void PatternsRenumbered(const std::vector<int>& newNumber) override {
        // Keeps the step on its pattern when patterns move; the new number comes from newNumber.
        number_ = RenumberedPattern(newNumber, number_);
    }

private:
    int number_, width_;
    Pattern other_;
};

}  // namespace

// Each factory only constructs a step. Those taking a non-const Sample, Instrument or Pattern
// leave the caller's record or events emptied, and OrdersStep owns the array from here on.
std::unique_ptr<EditStep> SampleStep(int number, int index, Sample& other) {
    return std::make_unique<SampleEdit>(number, index, other);
}

std::unique_ptr<EditStep> InstrumentStep(int number, Instrument& other) {
    return std::make_unique<InstrumentEdit>(number, other);
}

std::unique_ptr<EditStep> SampleListStep(int number, Sample* taken) {
    return std::make_unique<SampleListEdit>(number, taken);
}

std::unique_ptr<EditStep> InstrumentListStep(Instrument* taken) { return std::make_unique<InstrumentListEdit>(taken); }

std::unique_ptr<EditStep> OrdersStep(OrderEntry* orders, int count) {
    return std::make_unique<OrdersEdit>(orders, count);
}

std::unique_ptr<EditStep> InstrumentPropertiesStep(int number, const Instrument& before) {
    return std::make_unique<InstrumentPropertiesEdit>(number, before);
}

std::unique_ptr<EditStep> SamplePropertiesStep(int number, int index, const Sample& before) {
    return std::make_unique<SamplePropertiesEdit>(number, index, before);
}

std::unique_ptr<EditStep> PatternGridStep(int number, int width, Pattern& other) {
    return std::make_unique<PatternGridEdit>(number, width, other);
}
