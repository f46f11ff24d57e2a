#include "edit/edit_steps.h"

#include "edit/song_door.h"
#include "song/song.h"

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
