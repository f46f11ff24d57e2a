// The UltraSound's voice slots in the device table: start and stop, voice
// count, and each voice's frequency, volume, panning, position and start,
// with the synthesiser's tables and formulas they use.
#include <algorithm>
#include <cmath>

#include "platform/interrupt_lock.h"
#include "platform/sdl_audio.h"
#include "sound/drivers/ultrasound_driver.h"
#include "sound/sample_store.h"
#include "sound/timer_service.h"

using platform::InterruptGuard;

namespace {

// One output rate per active voice count from 14 to 32: 14 voices give 44100 Hz, 20 give 30870 and
// 32 give 19293.
constexpr uint32_t kOutputRates[] = {44100, 41160, 38587, 36317, 34300, 32494, 30870, 29400, 28063, 26843,
                                     25725, 24696, 23746, 22866, 22050, 21289, 20580, 19916, 19293};

}  // namespace

namespace ultrasound_driver {

// ---- Slots ----

bool ValidVoice(int voice) { return voice >= 0 && voice < kVoices; }

// Silences the voice at once: the stop bits go into the voice and volume-ramp controls, and the
// current volume becomes 0.
void StopVoiceNow(int voice) {
    GusSelectVoice(voice);
    GusWrite8(0x00, kVoiceStopped);
    GusWrite8(0x0D, 0x03);
    GusWrite16(0x09, 0);
}

// The note that sounds fades out until the pending start replaces it,
// without a click; a stopped voice stays stopped.
void RampDown(int voice) {
    GusSelectVoice(voice);
    // Bit 0 of the voice control set means the voice is not playing.
    if (GusRead8(0x00) & 0x01) {
        StopVoiceNow(voice);
        return;
    }
    // Register 0x09 holds the volume in its top 12 bits, so current >> 4 is its top 8, the unit of
    // the ramp limits: a reading of 0xA000 ramps from 160 down to 4.
    const int current = GusRead16(0x09) >> 4;
    if ((current >> 4) <= 4) return;
    GusWrite8(0x06, 0x10);
    GusWrite8(0x07, 4);
    GusWrite8(0x08, static_cast<uint8_t>(std::min(current >> 4, 252)));
    GusWrite16(0x09, static_cast<uint16_t>((current << 4) & 0xFFF0));
    // 0x40 runs the ramp downward, toward the limit in 0x07.
    GusWrite8(0x0D, 0x40);
}

void GusStop();

// Samples are laid out on the card before output is switched on. runs is cleared so the first tick
// comes after a full tickDivider runs; a timer starts only once a tempo has set its period or
// count.
void GusStart() {
    if (IsOutputRunning()) return;
    Relayout();
    {
        InterruptGuard guard;
        WriteMix(static_cast<uint8_t>(gus.mixControl & ~kOutputOffBit));
    }
    gus.runs = 0;
    if (gus.usingPcTimer) {
        if (gus.pcPeriod) gus.pcTimerAdded = AddTimer(TimerRoutine, gus.pcPeriod) >= 0;
    } else if (gus.timerCount) {
        CardTimerStart(gus.timerCount);
    }
    gus.timerRunning = true;
    SetOutputRunning(true);
}

void GusStop() {
    {
        InterruptGuard guard;
        WriteMix(static_cast<uint8_t>(gus.mixControl | kOutputOffBit));
    }
    if (gus.pcTimerAdded) RemoveTimer(TimerRoutine);
    gus.pcTimerAdded = false;
    if (!gus.usingPcTimer) CardTimerStop();
    gus.timerRunning = false;
    SetOutputRunning(false);
}

void GusClose() {
    if (IsOutputRunning()) GusStop();
    RestoreSystemTimer();
    ResetCard(kMinVoices);
    RemoveHandlers();
    platform::DetachUltrasoundCard();
}

// Every record returns to its defaults, so no pending start or sample pointer survives a change of
// voice count.
void ResetVoiceRecords() {
    InterruptGuard guard;
    for (Voice& v : gus.voices) v = Voice{};
}

// count, clamped to 0..32, is the number of track voices; the card resets with at least 14 voices
// on the UltraSound and 32 on the InterWave, so a count of 8 leaves voices 8 to 13 spare.
void GusSetVoiceCount(int count) {
    count = std::clamp(count, 0, kVoices);
    const int active = std::max(count, kMinVoices);
    ResetVoiceRecords();
    {
        InterruptGuard guard;
        gus.trackVoices = count;
        ResetCard(gus.interWave ? kVoices : active);
        // The reset stops the card's timer: a running song keeps its tick.
        if (gus.timerRunning && !gus.usingPcTimer && gus.timerCount) CardTimerStart(gus.timerCount);
    }
}

// Always 44100, the rate GusSetTempo's carry matches tick lengths to, whatever output rate the
// card runs at.
int32_t GusGetMixingFrequency() { return 44100; }

int GusIsVoiceActive(int voice) {
    if (!ValidVoice(voice)) return 0;
    InterruptGuard guard;
    const Voice& v = gus.voices[voice];
    if (!v.on || !v.sample) return 0;
    // A start still waiting for the timer counts as active; otherwise a clear bit 0 in the voice
    // control means the voice plays.
    if (v.startState == kStartPending) return 1;
    GusSelectVoice(voice);
    return (GusRead8(0x00) & 0x01) == 0;
}

const int8_t* GusGetVoicePosition(int voice) {
    if (!ValidVoice(voice)) return nullptr;
    InterruptGuard guard;
    const Voice& v = gus.voices[voice];
    if (!v.sample || !v.sample->data) return nullptr;
    uint32_t address = v.startAddress;
    if (v.startState != kStartPending) {
        GusSelectVoice(voice);
        address = CardAddress(ReadCurrentAddress(), Sixteen(v));
    }
    // The card bytes past the first value are scaled back up by the reduction and capped at the
    // length: 100 card bytes at reduction 1 give 200. An address in the lead-in gives 0.
    const uint32_t offset = address > v.address ? (address - v.address) << v.reduction : 0;
    return v.sample->data + std::min(offset, v.sample->length);
}

int GusIsVoice16Bit(int voice) {
    if (!ValidVoice(voice)) return 0;
    const Sample* s = gus.voices[voice].sample;
    // Reports the data's format, even when the card holds a reduced 8-bit copy.
    return s && (s->flags & Sample16Bit) ? 1 : 0;
}

int32_t GusGetVoicePanning(int voice) { return ValidVoice(voice) ? gus.voices[voice].panning : 0; }
int32_t GusGetVoiceFrequency(int voice) { return ValidVoice(voice) ? gus.voices[voice].frequency : 0; }
int32_t GusGetVoiceVolume(int voice) { return ValidVoice(voice) ? gus.voices[voice].volumeIndex >> 3 : 0; }

void GusSetTickCallback(TickCallback callback) { gus.tickCallback = callback; }

void WriteFrequency(int voice) {
    const Voice& v = gus.voices[voice];
    GusSelectVoice(voice);
    // On the UltraSound the control depends on the voice count, since the output rate falls as
    // voices are added.
    GusWrite16(0x01, gus.interWave ? InterWaveFrequencyControl(v.frequency, RateShift(v))
                                    : GusFrequencyControl(v.frequency, RateShift(v), GusOutputRate(gus.activeVoices)));
}

void GusSetVoiceFrequency(int voice, int32_t hz) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    gus.voices[voice].frequency = std::max<int32_t>(hz, 0);
    WriteFrequency(voice);
}

void GusSetVoiceVolume(int voice, int32_t volume) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    Voice& v = gus.voices[voice];
    // Volumes 0..32767 map to index 0..511 by >> 6: 16384 gives 256, and 32768 and up give 511.
    v.volumeIndex = volume < 0 ? 0 : volume < 32768 ? volume >> 6 : 511;
    // Idle or pending voices keep only the index; CarryOutStart ramps a pending start up to it.
    if (!v.on || v.startState != kSwitchedOn) return;
    const int target = GusVolumeTable(v.volumeIndex);
    GusSelectVoice(voice);
    const int current = GusRead16(0x09) >> 4;
    // The ramp limits are the top 8 bits of both 12-bit ends, kept within 4..252: from 2048 to
    // index 256 (3839) the ramp climbs from 128 to 239. Ends within one step write nothing.
    const int low = std::max(std::min(current, target) >> 4, 4);
    const int high = std::min(std::max(current, target) >> 4, 252);
    if (low >= high) return;
    GusWrite8(0x06, 0x10);
    GusWrite8(0x07, static_cast<uint8_t>(low));
    GusWrite8(0x08, static_cast<uint8_t>(high));
    GusWrite16(0x09, static_cast<uint16_t>((current << 4) & 0xFFF0));
    GusWrite8(0x0D, target < current ? 0x40 : 0x00);
}

void GusSetVoicePanning(int voice, int32_t panning) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    panning = std::clamp<int32_t>(panning, -64, 64);
    gus.voices[voice].panning = panning;
    GusSelectVoice(voice);
    // The InterWave attenuates each side: at panning 64, 0x1C gets index 0's 4095 and 0x1B gets
    // none, and * 16 moves the 12-bit value to the register's top.
    if (gus.interWave) {
        GusWrite16(0x1C, static_cast<uint16_t>(InterWaveAttenuation(64 - panning) * 16));
        GusWrite16(0x1B, static_cast<uint16_t>(InterWaveAttenuation(64 + panning) * 16));
    } else {
        GusWrite8(0x0C, GusPanPosition(panning));
    }
}

void GusSetVoicePosition(int voice, uint32_t offset) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    Voice& v = gus.voices[voice];
    if (!v.sample) return;
    const bool sixteenData = (v.sample->flags & Sample16Bit) != 0;
    // offset counts frames: it is doubled into bytes for 16-bit data, capped, then reduced. Frame
    // 1000 of 16-bit data at reduction 1 lands 1000 card bytes past the first value.
    uint64_t bytes = uint64_t{offset} * (sixteenData ? 2 : 1);
    bytes = std::min<uint64_t>(bytes, v.sample->length);
    const uint32_t address = v.address + static_cast<uint32_t>(bytes >> v.reduction);
    // A pending start just begins there instead; a playing voice jumps at once.
    if (v.startState == kStartPending) {
        v.startAddress = address;
        return;
    }
    GusSelectVoice(voice);
    WriteAddress(0x0A, RegisterAddress(address, Sixteen(v)));
}

void GusSetVoiceActive(int voice, int on) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    Voice& v = gus.voices[voice];
    // Switching on only marks the record; switching off also stops the card voice and drops any
    // pending start.
    v.on = on ? 1 : 0;
    if (!on) {
        v.startState = kIdle;
        StopVoiceNow(voice);
    }
}

void GusEndVoice(int voice) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    StopVoiceNow(voice);
    Voice& v = gus.voices[voice];
    v.on = 0;
    v.startState = kIdle;
    v.sample = nullptr;
}

// A card voice plays the card's copy, but the record it started from is
// read for positions, and the copy goes when the record's data does.
void GusEndVoicesReading(const void* begin, const void* end) {
    for (int voice = 0; voice < kVoices; ++voice) {
        const Sample* s = gus.voices[voice].sample;
        // A voice ends when either its sample record or that record's data lies in the range.
        if (AddressWithin(s, begin, end) || (s && AddressWithin(s->data, begin, end))) GusEndVoice(voice);
    }
}

namespace {

// LoopOff gives no bits; other types set the loop bit, and LoopPingPong also sets the ping-pong
// bit.
uint8_t LoopBits(int32_t type) {
    if (type == LoopOff) return 0;
    return static_cast<uint8_t>(kVoiceLoop | (type == LoopPingPong ? kVoicePingPong : 0));
}

// A loop whose end is not past its start counts as none.
bool HasSustainLoop(const Sample* s) { return s->sustainLoopType != LoopOff && s->sustainLoopEnd > s->sustainLoopStart; }
bool HasLoop(const Sample* s) { return s->loopType != LoopOff && s->loopEnd > s->loopStart; }

}  // namespace

bool LoopAddresses(const Voice& v, uint32_t& start, uint32_t& end) {
    const Sample* s = v.sample;
    if (!s || !(v.mode & kVoiceLoop)) return false;
    const uint32_t r = static_cast<uint32_t>(v.reduction);
    const uint32_t first = v.sustained ? s->sustainLoopStart : s->loopStart;
    // Loop ends are capped at the sample's length and reduced to card bytes: a loop from 400 to
    // 1200 at reduction 2 plays from address + 100 to address + 300.
    const uint32_t last = std::min(v.sustained ? s->sustainLoopEnd : s->loopEnd, s->length);
    start = v.address + (first >> r);
    end = v.address + (last >> r);
    return true;
}

// The card has voices beyond the tracks' only while it plays more voices
// than the song has tracks (at least 14 on the UltraSound, always 32 on
// the InterWave).
VoiceRange GusGetSpareVoices() {
    InterruptGuard guard;
    // Empty while the tracks take every voice the card plays.
    if (gus.trackVoices >= gus.activeVoices) return {};
    return {gus.trackVoices, gus.activeVoices};
}

// The card voice's registers are read and written to the other voice in
// one turn of the lock, so it goes on exactly where it stood; a start not
// yet carried out moves as the driver's record.
void GusMoveVoice(int from, int to) {
    if (!ValidVoice(from) || !ValidVoice(to) || from == to) return;
    InterruptGuard guard;
    gus.voices[to] = gus.voices[from];
    // For an idle or pending voice only the panning is copied: the 8-bit position and the two
    // 16-bit attenuations.
    if (gus.voices[from].startState != kSwitchedOn) {
        // A start carries out the record's pitch and volume; the panning is
        // on the card already.
        constexpr uint8_t kPanning[] = {0x0C, 0x1B, 0x1C};
        for (uint8_t reg : kPanning) {
            GusSelectVoice(from);
            const uint16_t value = reg == 0x0C ? GusRead8(reg) : GusRead16(reg);
            GusSelectVoice(to);
            if (reg == 0x0C)
                GusWrite8(reg, static_cast<uint8_t>(value));
            else
                GusWrite16(reg, value);
        }
    } else {
        // Every register is read from the source before any is written. The target is silenced
        // first and its voice control is written last, so it resumes only with its addresses,
        // pitch and ramp in place.
        constexpr uint8_t kWide[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x09, 0x0A, 0x0B, 0x1B, 0x1C};
        constexpr uint8_t kNarrow[] = {0x06, 0x07, 0x08, 0x0C, 0x10};
        uint16_t wide[sizeof kWide];
        uint8_t narrow[sizeof kNarrow];
        GusSelectVoice(from);
        const uint8_t control = GusRead8(0x00);
        const uint8_t volumeControl = GusRead8(0x0D);
        for (size_t i = 0; i < sizeof kWide; ++i) wide[i] = GusRead16(kWide[i]);
        for (size_t i = 0; i < sizeof kNarrow; ++i) narrow[i] = GusRead8(kNarrow[i]);
        StopVoiceNow(to);
        GusSelectVoice(to);
        for (size_t i = 0; i < sizeof kWide; ++i) GusWrite16(kWide[i], wide[i]);
        for (size_t i = 0; i < sizeof kNarrow; ++i) GusWrite8(kNarrow[i], narrow[i]);
        GusWrite8(0x0D, volumeControl);
        GusWrite8(0x00, control);
    }
    // The source is then stopped and cleared, so only one voice plays the note.
    StopVoiceNow(from);
    Voice& v = gus.voices[from];
    v.on = 0;
    v.startState = kIdle;
    v.sample = nullptr;
}

// The running voice takes the loop's addresses and bits; without a loop it
// runs forward to the sample's end.
void GusReleaseVoiceLoop(int voice) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    Voice& v = gus.voices[voice];
    // Only a note held in its sustain loop has anything to release.
    if (!v.sustained || !v.sample) return;
    v.sustained = 0;
    const uint8_t loopBits = HasLoop(v.sample) ? LoopBits(v.sample->loopType) : 0;
    v.mode = static_cast<uint8_t>((v.mode & ~(kVoiceLoop | kVoicePingPong)) | loopBits);
    // A pending start picks up the new mode; only a playing voice needs its registers rewritten.
    if (v.startState != kSwitchedOn) return;
    const bool sixteen = Sixteen(v);
    // The whole sample is the default range; LoopAddresses overwrites it when there is a loop.
    uint32_t start = v.address, end = v.address + (v.sample->length >> v.reduction);
    LoopAddresses(v, start, end);
    GusSelectVoice(voice);
    uint8_t control = GusRead8(0x00);
    WriteAddress(0x02, RegisterAddress(start, sixteen));
    WriteAddress(0x04, RegisterAddress(end, sixteen));
    control = static_cast<uint8_t>((control & ~(kVoiceLoop | kVoicePingPong)) | loopBits);
    // The backward bit stays only under a ping-pong loop, so a voice running backward goes forward
    // again.
    if (!(loopBits & kVoicePingPong)) control = static_cast<uint8_t>(control & ~kVoiceBackward);
    GusWrite8(0x00, control);
}

void GusStartVoice(int voice, Sample* sample) {
    if (!ValidVoice(voice)) return;
    InterruptGuard guard;
    Voice& v = gus.voices[voice];
    // The old note fades first; the new one starts when the timer routine carries out the pending
    // start.
    RampDown(voice);
    // A sample with no copy on the card stays silent rather than playing
    // whatever memory an old address points at.
    if (!sample || !sample->onDevice) {
        StopVoiceNow(voice);
        v.on = 0;
        v.startState = kIdle;
        v.sample = nullptr;
        return;
    }
    v.sample = sample;
    v.address = static_cast<uint32_t>(sample->onDevice);
    v.reduction = sample->reduction;
    v.mode = 0;
    // The card plays 16-bit values only for unreduced 16-bit data; reduced copies are 8-bit.
    if ((sample->flags & Sample16Bit) && sample->reduction == 0) v.mode |= kVoice16Bit;
    // A held note plays the sustain loop; the release moves on to the loop.
    v.sustained = HasSustainLoop(sample) ? 1 : 0;
    if (v.sustained)
        v.mode |= LoopBits(sample->sustainLoopType);
    else if (HasLoop(sample))
        v.mode |= LoopBits(sample->loopType);
    // The start is at the first value unless GusSetVoicePosition moves it before the timer runs.
    v.startAddress = v.address;
    v.startState = kStartPending;
    v.on = 1;
}

void InstallSlots() {
    VXA.Start = GusStart;
    VXA.Stop = GusStop;
    VXA.Close = GusClose;
    VXA.SetVoiceCount = GusSetVoiceCount;
    VXA.GetMixingFrequency = GusGetMixingFrequency;
    VXA.IsVoiceActive = GusIsVoiceActive;
    VXA.GetVoicePosition = GusGetVoicePosition;
    VXA.IsVoice16Bit = GusIsVoice16Bit;
    VXA.GetVoicePanning = GusGetVoicePanning;
    VXA.GetVoiceFrequency = GusGetVoiceFrequency;
    VXA.SetTickCallback = GusSetTickCallback;
    VXA.SetTempo = GusSetTempo;
    VXA.SetVoiceFrequency = GusSetVoiceFrequency;
    VXA.SetVoiceVolume = GusSetVoiceVolume;
    VXA.SetVoicePanning = GusSetVoicePanning;
    VXA.SetVoicePosition = GusSetVoicePosition;
    VXA.SetVoiceActive = GusSetVoiceActive;
    VXA.StartVoice = GusStartVoice;
    VXA.GetVoiceVolume = GusGetVoiceVolume;
    VXA.ReleaseDeviceSample = GusReleaseDeviceSample;
    VXA.UploadDeviceSample = GusUploadDeviceSample;
    VXA.EndVoice = GusEndVoice;
    VXA.EndVoicesReading = GusEndVoicesReading;
    VXA.GetSpareVoices = GusGetSpareVoices;
    VXA.MoveVoice = GusMoveVoice;
    VXA.ReleaseVoiceLoop = GusReleaseVoiceLoop;
}

}  // namespace ultrasound_driver

using namespace ultrasound_driver;

// ---- Tables and formulas ----

uint16_t GusVolumeTable(int index) {
    // The scale is logarithmic: index 2^e..2^(e+1)-1 spans the 256 steps from (e + 7) * 256, and
    // powers of two above 1 drop by one. Index 1 gives 1792, 2 gives 2047, 256 gives 3839 and 511
    // gives 4095.
    if (index <= 0) return 0;
    index = std::min(index, 511);
    int e = 0;
    while ((2 << e) <= index) ++e;
    int value = (e + 7) * 256 + ((index * 256) >> e) - 256;
    if (index > 1 && (index & (index - 1)) == 0) --value;
    return static_cast<uint16_t>(value);
}

uint32_t GusOutputRate(int voices) { return kOutputRates[std::clamp(voices, kMinVoices, kVoices) - kMinVoices]; }

uint16_t GusFrequencyControl(int32_t hz, int shift, uint32_t rate) {
    const uint64_t h = static_cast<uint64_t>(std::max<int32_t>(hz, 0)) >> shift;
    // The reduction shift lowers the rate first. The rounded result is doubled so bit 0 stays
    // clear, then capped at 0xFFFE: 44100 Hz gives 1024 at an output rate of 44100 and 2340 at
    // 19293.
    const uint64_t control = ((h * 512 + rate / 2) / rate) * 2;
    return static_cast<uint16_t>(std::min<uint64_t>(control, 0xFFFE));
}

uint16_t InterWaveFrequencyControl(int32_t hz, int shift) {
    const uint64_t h = static_cast<uint64_t>(std::max<int32_t>(hz, 0));
    // Here the shift comes after rounding: 22050 Hz gives 512, or 256 at shift 1.
    const uint64_t control = ((h * 1024 + 22050) / 44100) >> shift;
    return static_cast<uint16_t>(std::min<uint64_t>(control, 0xFFFF));
}

uint8_t GusPanPosition(int32_t panning) {
    panning = std::clamp<int32_t>(panning, -64, 64);
    // Panning -64 gives position 0, 0 gives 7 and 64 gives 15.
    return static_cast<uint8_t>(((panning * 15 + 960) / 128) & 15);
}

uint16_t InterWaveAttenuation(int index) {
    index = std::clamp(index, 0, 128);
    // Index 128 gives 0, 64 gives 128 and 2 gives 768; index 1 gives 895.
    if (index == 0) return 4095;
    if (index == 1) return 895;
    return static_cast<uint16_t>(std::floor(128.0 * std::log2(128.0 / index)));
}
