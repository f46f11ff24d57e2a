/*
 * Provides a sound device for player tests. Each Rec function fills one VXA slot, updates the
 * small state held on the RecordingDevice that current points at, and appends a DeviceCall to its
 * log, which the query methods scan afterwards. The constructor must run before the player touches
 * VXA, and the destructor puts the default table back. The rest of the file builds pattern events
 * and gives the PlayerTest fixture its tools: it grows the song's arrays one element at a time,
 * points every sample at one shared silent buffer, and runs PlayerTick by hand.
 */
#include "recording_device.h"

#include <cstdlib>
#include <cstring>

#include "player/play_state.h"
#include "player/sequencer.h"
#include "sound/sample_store.h"

// The device that every Rec function reaches. The constructor sets it and the destructor clears
// it.
RecordingDevice* RecordingDevice::current = nullptr;

namespace {

// Dereferences current without checking it, so the Rec functions work only while a RecordingDevice
// is alive.
RecordingDevice& Device() { return *RecordingDevice::current; }

// Guards the per-voice arrays. A call with an out-of-range voice is still logged but changes no
// state.
bool ValidVoice(int voice) { return voice >= 0 && voice < kRecordedVoices; }

void RecStart() {
    // Keeps the running flag and the player's output flag in step, so both report the same state.
    Device().running = true;
    SetOutputRunning(true);
    Device().Log(SlotStart, -1, 0);
}
void RecStop() {
    Device().running = false;
    SetOutputRunning(false);
    Device().Log(SlotStop, -1, 0);
}
void RecNothing() {}
void RecSetVoiceCount(int count) {
    Device().voiceCount = count;
    Device().Log(SlotSetVoiceCount, -1, count);
}
// Reports a fixed rate. The setters for rate, amplification and stereo ignore their argument and
// log nothing, so tests cannot count them.
int32_t RecGetMixingFrequency() { return 44100; }
void RecSetMixingFrequency(int32_t) {}
void RecSetAmplification(int32_t) {}
void RecSetStereo(int) {}
// Returns false for an out-of-range voice as well as for an inactive one.
int RecIsVoiceActive(int voice) { return ValidVoice(voice) && Device().voiceActive[voice]; }
// Gives constant answers: no position, never 16-bit, panning 0. Panning sets are logged but not
// stored, so LastPanning is the only way to see them.
const int8_t* RecGetVoicePosition(int) { return nullptr; }
int RecIsVoice16Bit(int) { return 0; }
int32_t RecGetVoicePanning(int) { return 0; }
int32_t RecGetVoiceFrequency(int voice) {
    return ValidVoice(voice) ? Device().voiceFrequency[voice] : 0;
}
void RecSetTickCallback(TickCallback callback) {
    Device().tick = callback;
    // Logs the callback pointer as the call's item so a test can compare it.
    Device().Log(SlotSetTickCallback, -1, 0, reinterpret_cast<const void*>(callback));
}
void RecSetTempo(int32_t bpm) {
    Device().tempo = bpm;
    Device().Log(SlotSetTempo, -1, bpm);
}
void RecSetVoiceFrequency(int voice, int32_t hz) {
    // Stores the frequency only for a valid voice, but logs the call either way.
    if (ValidVoice(voice)) Device().voiceFrequency[voice] = hz;
    Device().Log(SlotSetVoiceFrequency, voice, hz);
}
void RecSetVoiceVolume(int voice, int32_t volume) {
    if (ValidVoice(voice)) Device().voiceVolume[voice] = volume;
    Device().Log(SlotSetVoiceVolume, voice, volume);
}
void RecSetVoicePanning(int voice, int32_t panning) {
    Device().Log(SlotSetVoicePanning, voice, panning);
}
void RecSetVoiceSurround(int voice, int on) { Device().Log(SlotSetVoiceSurround, voice, on); }
void RecSetVoicePosition(int voice, uint32_t offset) {
    Device().Log(SlotSetVoicePosition, voice, offset);
}
void RecSetVoiceActive(int voice, int on) {
    if (ValidVoice(voice)) Device().voiceActive[voice] = on != 0;
    Device().Log(SlotSetVoiceActive, voice, on);
}
// Marks the voice active and logs the sample pointer as the item, with value 0.
void RecStartVoice(int voice, Sample* sample) {
    if (ValidVoice(voice)) Device().voiceActive[voice] = true;
    Device().Log(SlotStartVoice, voice, 0, sample);
}
// Shifts the stored volume right by 8 bits: a stored 16384 reads back as 64.
int32_t RecGetVoiceVolume(int voice) { return ValidVoice(voice) ? Device().voiceVolume[voice] >> 8 : 0; }
void RecEndVoice(int voice) {
    if (ValidVoice(voice)) Device().voiceActive[voice] = false;
    Device().Log(SlotEndVoice, voice, 0);
}
void RecEndVoicesReading(const void*, const void*) {}
// Returns whatever the test put in spare, which is empty by default.
VoiceRange RecGetSpareVoices() { return Device().spare; }
void RecMoveVoice(int from, int to) {
    // Carries the active flag, frequency and volume over, then deactivates the source. The logged
    // value is the target voice.
    if (ValidVoice(from) && ValidVoice(to)) {
        RecordingDevice& device = Device();
        device.voiceActive[to] = device.voiceActive[from];
        device.voiceFrequency[to] = device.voiceFrequency[from];
        device.voiceVolume[to] = device.voiceVolume[from];
        device.voiceActive[from] = false;
    }
    Device().Log(SlotMoveVoice, from, to);
}
void RecReleaseVoiceLoop(int voice) { Device().Log(SlotReleaseVoiceLoop, voice, 0); }
void RecSetVoiceFilter(int voice, int32_t cutoff, int32_t resonance) {
    // The resonance goes into the call's second field.
    Device().Log(SlotSetVoiceFilter, voice, cutoff, nullptr, resonance);
}

}  // namespace

RecordingDevice::RecordingDevice() {
    // Registers first, so the Rec functions find this device as soon as its slots are installed.
    // Reserved slots and the sample upload and release slots are left null.
    current = this;
    VXA.Start = RecStart;
    VXA.Stop = RecStop;
    VXA.reserved2 = nullptr;
    VXA.Close = RecNothing;
    VXA.SetVoiceCount = RecSetVoiceCount;
    VXA.GetMixingFrequency = RecGetMixingFrequency;
    VXA.SetMixingFrequency = RecSetMixingFrequency;
    VXA.SetAmplification = RecSetAmplification;
    VXA.SetStereo = RecSetStereo;
    VXA.IsVoiceActive = RecIsVoiceActive;
    VXA.GetVoicePosition = RecGetVoicePosition;
    VXA.IsVoice16Bit = RecIsVoice16Bit;
    VXA.GetVoicePanning = RecGetVoicePanning;
    VXA.GetVoiceFrequency = RecGetVoiceFrequency;
    VXA.SetTickCallback = RecSetTickCallback;
    VXA.SetTempo = RecSetTempo;
    VXA.SetVoiceFrequency = RecSetVoiceFrequency;
    VXA.SetVoiceVolume = RecSetVoiceVolume;
    VXA.SetVoicePanning = RecSetVoicePanning;
    VXA.SetVoiceSurround = RecSetVoiceSurround;
    VXA.SetVoicePosition = RecSetVoicePosition;
    VXA.SetVoiceActive = RecSetVoiceActive;
    VXA.reserved22 = nullptr;
    VXA.StartVoice = RecStartVoice;
    VXA.reserved24 = nullptr;
    VXA.reserved25 = nullptr;
    VXA.reserved26 = nullptr;
    VXA.GetVoiceVolume = RecGetVoiceVolume;
    VXA.ReleaseDeviceSample = nullptr;
    VXA.UploadDeviceSample = nullptr;
    VXA.EndVoice = RecEndVoice;
    VXA.EndVoicesReading = RecEndVoicesReading;
    VXA.GetSpareVoices = RecGetSpareVoices;
    VXA.MoveVoice = RecMoveVoice;
    VXA.ReleaseVoiceLoop = RecReleaseVoiceLoop;
    VXA.SetVoiceFilter = RecSetVoiceFilter;
    // Starts every test with output stopped, so Play's starting of output can be observed.
    SetOutputRunning(false);
}

RecordingDevice::~RecordingDevice() {
    // Stops output, then restores the default table, then clears current.
    SetOutputRunning(false);
    InstallDefaultDeviceTable();
    current = nullptr;
}

std::vector<DeviceCall> RecordingDevice::CallsTo(int slot, int voice) const {
    std::vector<DeviceCall> found;
    for (const DeviceCall& call : calls_) {
        // A voice below 0 matches every voice, including calls logged with -1.
        if (call.slot == slot && (voice < 0 || call.voice == voice)) found.push_back(call);
    }
    return found;
}

int RecordingDevice::CountOf(int slot, int voice) const {
    return static_cast<int>(CallsTo(slot, voice).size());
}

std::optional<int64_t> RecordingDevice::Last(int slot, int voice) const {
    // Scans newest first and returns the value of the most recent matching call.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->slot == slot && (voice < 0 || it->voice == voice)) return it->value;
    }
    return std::nullopt;
}

int64_t RecordingDevice::LastFrequency(int voice) const {
    // Returns -1 when no matching call has been logged since Clear.
    return Last(SlotSetVoiceFrequency, voice).value_or(-1);
}
int64_t RecordingDevice::LastVolume(int voice) const {
    return Last(SlotSetVoiceVolume, voice).value_or(-1);
}
int64_t RecordingDevice::LastPanning(int voice) const {
    return Last(SlotSetVoicePanning, voice).value_or(-1);
}

PatternEvent Note(int note, int instrument) {
    // Fields other than note and instrument keep PatternEvent's defaults.
    PatternEvent event;
    event.note = static_cast<uint8_t>(note);
    event.instrument = static_cast<uint8_t>(instrument);
    return event;
}

PatternEvent NoteWith(int note, int instrument, int command, int parameter, int leftCommand,
                      int leftParameter) {
    PatternEvent event = Note(note, instrument);
    event.rightCommand = static_cast<uint8_t>(command);
    event.rightParameter = static_cast<uint8_t>(parameter);
    event.leftCommand = static_cast<uint8_t>(leftCommand);
    event.leftParameter = static_cast<uint8_t>(leftParameter);
    return event;
}

PatternEvent Command(int command, int parameter) {
    // Uses EventNone and instrument 0 and leaves the left command pair at 0, so the event carries
    // only the right command.
    return NoteWith(EventNone, 0, command, parameter);
}

namespace {

// What test samples point at: one silent buffer of the song's sample
// memory, made once and shared by every test record (tests copy records
// freely), so that whatever asks about the memory behind a sample (ending
// the voices that read it) finds the memory's layout around it. Freeing a
// record gives every buffer back but this one.
constexpr uint32_t kSilentBytes = 64;
// Declared ahead of its definition because the release hook below compares against it.
int8_t* SilentSampleData();
void ReleaseAllButSilence(void* allocation) {
    // The hook receives the allocation's start, which lies kSampleGuard bytes before sample.data.
    // Adding kSampleGuard tells the shared silent buffer apart from every other allocation.
    if (static_cast<int8_t*>(allocation) + kSampleGuard != SilentSampleData()) std::free(allocation);
}
int8_t* SilentSampleData() {
    // Built once on first use. The release hook is installed at that moment, before any sample
    // backed by this buffer can be freed.
    static int8_t* const data = [] {
        Sample sample;
        AllocateSampleData(&sample, kSilentBytes);
        sampleMemoryHooks.release = ReleaseAllButSilence;
        return sample.data;
    }();
    return data;
}

template <typename Record>
Record* GrownByOne(Record* records, int count) {
    // Copies into a new array one element longer, whose last element is default-constructed.
    // References into the old array become invalid once it is deleted.
    auto* grown = new Record[count + 1];
    for (int i = 0; i < count; ++i) grown[i] = records[i];
    delete[] records;
    return grown;
}

}  // namespace

void PlayerTest::SetUp() {
    // Tests that run several cases call TearDown() and SetUp() in turn.
    device.Clear();
    ResetPlayerTables();
    song = new Song;
}

void PlayerTest::TearDown() {
    delete song;
    song = nullptr;
    ResetPlayerTables();
}

int PlayerTest::AddPattern(int rows, std::initializer_list<Cell> cells) {
    song->patterns = GrownByOne(song->patterns, song->patternCount);
    Pattern& pattern = song->patterns[song->patternCount];
    // lastRow is one less than the row count: 64 rows give lastRow 63.
    pattern.lastRow = static_cast<uint16_t>(rows - 1);
    pattern.events = AllocatePatternEvents(song->patternWidth, rows);
    // Places each cell at row times width plus track: with width 4, row 2 on track 1 goes to index
    // 9.
    for (const Cell& cell : cells) pattern.events[cell.row * song->patternWidth + cell.track] = cell.event;
    // Returns the 0-based number the pattern was stored at, then counts it.
    return song->patternCount++;
}

void PlayerTest::SetOrders(std::initializer_list<int> patterns) {
    // Replaces the whole order list. Each entry gets only its pattern set.
    delete[] song->orders;
    song->orders = new OrderEntry[patterns.size()];
    song->orderCount = static_cast<uint16_t>(patterns.size());
    int i = 0;
    for (int pattern : patterns) song->orders[i++].pattern = static_cast<uint16_t>(pattern);
}

int PlayerTest::AddInstrument(uint32_t frequency, int baseNote, int defaultVolume) {
    song->instruments = GrownByOne(song->instruments, song->instrumentCount);
    Instrument& instrument = song->instruments[song->instrumentCount];
    InitInstrument(instrument);
    // Uses EXPECT rather than ASSERT, so the setup goes on even if setting the sample count fails.
    EXPECT_TRUE(SetSampleCount(instrument, 1));
    Sample& sample = instrument.samples[0];
    InitSample(sample);
    sample.data = SilentSampleData();
    sample.length = kSilentBytes;
    sample.frequency = frequency;
    sample.baseNote = baseNote;
    sample.defaultVolume = defaultVolume;
    ComputeSampleTuning(sample);
    // Returns a 1-based number: the first instrument returns 1, and InstrumentAt subtracts 1
    // again.
    return ++song->instrumentCount;
}

void PlayerTest::SetEnvelope(Envelope& envelope, std::initializer_list<EnvelopePoint> points,
                             uint16_t flags, int sustain, int loopStart, int loopEnd) {
    envelope.pointCount = static_cast<uint16_t>(points.size());
    int i = 0;
    for (const EnvelopePoint& point : points) envelope.points[i++] = point;
    envelope.flags = flags;
    envelope.sustainPoint = sustain;
    envelope.loopStart = loopStart;
    envelope.loopEnd = loopEnd;
    // An ASSERT failure here returns only from SetEnvelope, not from the calling test.
    ASSERT_EQ(BuildEnvelopeTable(envelope), 0);
}

void PlayerTest::Play() { song->Play(); }

void PlayerTest::Tick(int count) {
    for (int i = 0; i < count; ++i) PlayerTick();
}

int PlayerTest::TicksUntilRowChanges(int limit) {
    uint16_t row = GetRow();
    uint16_t position = GetPosition();
    // Counts ticks from 1. At speed 6, called just after a row loads, it returns 6; it returns -1
    // if the limit passes with no change.
    for (int ticks = 1; ticks <= limit; ++ticks) {
        PlayerTick();
        if (GetRow() != row || GetPosition() != position) return ticks;
    }
    return -1;
}
