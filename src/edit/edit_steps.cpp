#include "edit/edit_steps.h"

#include <algorithm>
#include <utility>

#include "edit/song_door.h"
#include "player/sequencer.h"
#include "song/song.h"
#include "sound/sample_store.h"

namespace {

size_t SampleBytes(const Sample& sample) { return sizeof(Sample) + (sample.data ? sample.length : 0); }

size_t InstrumentBytes(const Instrument& instrument) {
    size_t bytes = sizeof(Instrument);
    for (int i = 0; i < instrument.sampleCount; ++i) bytes += SampleBytes(instrument.samples[i]);
    return bytes;
}

Instrument* InstrumentOf(int number) {
    Song& song = door::LiveSong();
    return number >= 1 && number <= song.instrumentCount ? &song.instruments[number - 1] : nullptr;
}

class SampleEdit : public EditStep {
public:
    SampleEdit(int number, int index, Sample& other) : number_(number), index_(index), other_(other) {
        other = Sample{};
    }
    ~SampleEdit() override { FreeSample(other_); }
    bool Exchange() override {
        Instrument* owner = InstrumentOf(number_);
        if (!owner || index_ >= owner->sampleCount) return false;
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
        if (holding_ ? !door::AppendSample(*owner, record_) : !door::TakeLastSample(*owner, record_)) return false;
        holding_ = !holding_;
        return true;
    }
    size_t Bytes() const override { return holding_ ? SampleBytes(record_) : sizeof(Sample); }

private:
    int number_;
    bool holding_;
    Sample record_;
};

class InstrumentListEdit : public EditStep {
public:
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
    OrdersEdit(OrderEntry* orders, int count) : orders_(orders), count_(count) {}
    ~OrdersEdit() override { delete[] orders_; }
    bool Exchange() override {
        door::ExchangeOrders(door::LiveSong(), orders_, count_);
        return true;
    }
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
            envelope->table = nullptr;
            envelope->tableSize = 0;
        }
    }
    bool Exchange() override {
        Instrument* live = InstrumentOf(number_);
        if (!live) return false;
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
        door::ChangeTogether(
            [](void* context) {
                auto& c = *static_cast<Change*>(context);
                Instrument previous = *c.live;
                CopyInstrumentProperties(*c.other, *c.live);
                CopyInstrumentProperties(previous, *c.other);
            },
            &change);
        // The tables the tick read until the exchange.
        FreeEnvelopeTable(other_.volumeEnvelope);
        FreeEnvelopeTable(other_.panningEnvelope);
        FreeEnvelopeTable(other_.pitchEnvelope);
        return true;
    }
    size_t Bytes() const override { return sizeof *this; }

private:
    int number_;
    Instrument other_;
};

// What a sample record holds apart from its data and the store's and
// device's bookkeeping of it.
void CopySampleProperties(const Sample& from, Sample& to) {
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
        door::ChangeTogether(
            [](void* context) {
                auto& c = *static_cast<Change*>(context);
                if (c.own) TakeOwnData(c.live, c.own);
                c.oldTail = PutBackLoopTail(c.live);
                Sample previous;
                CopySampleProperties(*c.live, previous);
                CopySampleProperties(*c.other, *c.live);
                CopySampleProperties(previous, *c.other);
                c.store = MakeLoopTail(c.live, c.store);
            },
            &change);
        FreeLoopTailStore(change.oldTail);
        FreeLoopTailStore(change.store);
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

class PatternGridEdit : public EditStep {
public:
    PatternGridEdit(int number, int width, Pattern& other)
        : number_(number), width_(width), events_(other.events), lastRow_(other.lastRow) {
        other.events = nullptr;
    }
    ~PatternGridEdit() override { delete[] events_; }
    bool Exchange() override {
        Song& song = door::LiveSong();
        // A grid of another width would be read past its end.
        if (number_ >= song.patternCount || song.patternWidth != width_) return false;
        Pattern other;
        other.events = events_;
        other.lastRow = lastRow_;
        door::ExchangePatternGrid(song, number_, other);
        events_ = other.events;
        lastRow_ = other.lastRow;
        return true;
    }
    size_t Bytes() const override {
        return sizeof *this + (events_ ? sizeof(PatternEvent) * (lastRow_ + size_t{1}) * width_ : 0);
    }

private:
    int number_, width_;
    PatternEvent* events_;
    uint16_t lastRow_;
};

class EditGroup : public EditStep {
public:
    explicit EditGroup(std::vector<std::unique_ptr<EditStep>> steps) : steps_(std::move(steps)) {}
    bool Exchange() override {
        bool changed = false;
        if (!undone_) {
            for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) changed |= (*it)->Exchange();
        } else {
            for (auto& step : steps_) changed |= step->Exchange();
        }
        undone_ = !undone_;
        return changed;
    }
    size_t Bytes() const override {
        size_t bytes = sizeof *this;
        for (const auto& step : steps_) bytes += step->Bytes();
        return bytes;
    }

private:
    std::vector<std::unique_ptr<EditStep>> steps_;
    bool undone_ = false;
};

}  // namespace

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

std::unique_ptr<EditStep> StepGroup(std::vector<std::unique_ptr<EditStep>> steps) {
    return std::make_unique<EditGroup>(std::move(steps));
}
