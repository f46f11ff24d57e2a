// A sound device for player tests: every slot of VXA the player drives logs
// its call, and a fixture builds small songs in code and runs PlayerTick()
// by hand, so tests see exactly what the device was told, tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "song/song.h"
#include "sound/sound_device.h"

// Slot numbers of the device table, as logged.
enum DeviceSlot : int {
    SlotStart = 0,
    SlotStop = 1,
    SlotSetVoiceCount = 4,
    SlotSetTickCallback = 14,
    SlotSetTempo = 15,
    SlotSetVoiceFrequency = 16,
    SlotSetVoiceVolume = 17,
    SlotSetVoicePanning = 18,
    SlotSetVoiceSurround = 19,
    SlotSetVoicePosition = 20,
    SlotSetVoiceActive = 21,
    SlotStartVoice = 23,
    SlotEndVoice = 30,
    SlotMoveVoice = 33,
    SlotReleaseVoiceLoop = 34,
    SlotSetVoiceFilter = 35,
};

struct DeviceCall {
    int slot;
    int voice;         // -1 for calls without a voice
    int64_t value;     // the call's number argument (0 when it has none; MoveVoice's target)
    const void* item;  // StartVoice's sample, SetTickCallback's function
    int64_t second = 0;  // SetVoiceFilter's resonance
};

// Voices the recording device has: the tracks' 32 and spare ones.
constexpr int kRecordedVoices = 256;

// Installs itself as VXA for its lifetime; the default table comes back
// when it is destroyed. Only one may exist at a time.
class RecordingDevice {
public:
    RecordingDevice();
    ~RecordingDevice();
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

    const std::vector<DeviceCall>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }

    // Calls of one slot (and voice, unless -1), oldest first.
    std::vector<DeviceCall> CallsTo(int slot, int voice = -1) const;
    int CountOf(int slot, int voice = -1) const;
    std::optional<int64_t> Last(int slot, int voice = -1) const;

    // Last value sent to a voice, or -1 when none was sent since Clear().
    int64_t LastFrequency(int voice) const;
    int64_t LastVolume(int voice) const;
    int64_t LastPanning(int voice) const;

    // What the device was left with (kept across Clear()). A moved voice's
    // state goes with it.
    bool running = false;
    int voiceCount = 0;
    int32_t tempo = 0;
    TickCallback tick = nullptr;
    bool voiceActive[kRecordedVoices] = {};
    int32_t voiceFrequency[kRecordedVoices] = {};
    int32_t voiceVolume[kRecordedVoices] = {};
    // The spare voices it reports (none by default, like a device without).
    VoiceRange spare{};

    void Log(int slot, int voice, int64_t value, const void* item = nullptr, int64_t second = 0) {
        calls_.push_back({slot, voice, value, item, second});
    }
    static RecordingDevice* current;

private:
    std::vector<DeviceCall> calls_;
};

// A cell of a pattern as written in a test.
struct Cell {
    int row;
    int track;
    PatternEvent event;
};

PatternEvent Note(int note, int instrument = 0);
PatternEvent NoteWith(int note, int instrument, int command, int parameter,
                      int leftCommand = 0, int leftParameter = 0);
PatternEvent Command(int command, int parameter);

// Each test gets freshly reset player tables, a recording device and an
// empty song (width 4, no orders, no patterns) that it fills in code.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Appends a pattern of the song's width with the given cells; returns its number.
    int AddPattern(int rows, std::initializer_list<Cell> cells = {});
    void SetOrders(std::initializer_list<int> patterns);
    // Appends an instrument with one sample playing every note; returns its
    // 1-based number. The sample has data (a shared silent buffer).
    int AddInstrument(uint32_t frequency = 8363, int baseNote = 48, int defaultVolume = 64);
    Instrument& InstrumentAt(int number) { return song->instruments[number - 1]; }
    Sample& SampleOf(int number) { return song->instruments[number - 1].samples[0]; }
    // Turns an envelope on with the given points.
    static void SetEnvelope(Envelope& envelope, std::initializer_list<EnvelopePoint> points,
                            uint16_t flags = EnvelopeOn, int sustain = 0, int loopStart = 0,
                            int loopEnd = 0);

    void Play();
    void Tick(int count = 1);
    // Ticks until the row (or the position) changes; returns ticks spent.
    int TicksUntilRowChanges(int limit = 1000);

    RecordingDevice device;
    Song* song = nullptr;
};
