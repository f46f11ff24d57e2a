// What the UltraSound driver's files share: the card's constants, the
// driver's record and the routines one part of the driver offers another.
// Internal to src/sound/drivers/ultrasound*.cpp.
#pragma once

#include <cstdint>

#include "platform/interrupt_controller.h"
#include "platform/port_io.h"
#include "song/song.h"
#include "sound/drivers/card_memory_map.h"
#include "sound/drivers/ultrasound.h"
#include "sound/sound_device.h"

namespace ultrasound_driver {

constexpr int kVoices = 32;
constexpr int kMinVoices = 14;
constexpr uint8_t kInitialMixControl = 0x0B;
constexpr uint8_t kOutputOffBit = 0x02;
constexpr uint8_t kTimer1Bit = 0x04;
constexpr uint32_t kMaxServicePasses = 16;
constexpr uint32_t kTimerTestCount = 10;
constexpr uint32_t kTimerTestMilliseconds = 50;
constexpr uint32_t kInterWaveAddressSpace = 16u << 20;

// Voice start states.
constexpr uint8_t kIdle = 0;
constexpr uint8_t kSwitchedOn = 1;
constexpr uint8_t kStartPending = 2;

// Voice control bits.
constexpr uint8_t kVoiceStopped = 0x03;
constexpr uint8_t kVoice16Bit = 0x04;
constexpr uint8_t kVoiceLoop = 0x08;
constexpr uint8_t kVoicePingPong = 0x10;
constexpr uint8_t kVoiceBackward = 0x40;

struct Voice {
    uint8_t on;
    int32_t panning;
    int32_t frequency;
    int32_t volumeIndex;
    uint32_t address;  // card address of the sample's first value
    int32_t reduction;
    uint8_t mode;
    Sample* sample;
    uint8_t startState;
    uint32_t startAddress;  // where a pending start begins
    // The note is held in the sample's sustain loop (the loop bits of
    // `mode` are the sustain loop's).
    uint8_t sustained;
};

struct Driver {
    uint16_t port = 0x220;
    int irq = 11;
    int midiIrq = 5;
    bool interWave = false;
    bool usingPcTimer = false;
    bool timerRunning = false;
    bool pcTimerAdded = false;
    int activeVoices = kMinVoices;
    // The voices of the song's tracks; those from here to activeVoices are
    // spare, for notes that outlive their track's.
    int trackVoices = 0;
    uint8_t mixControl = kInitialMixControl;
    uint8_t timerControl = 0;
    uint8_t timerStart = 0;
    uint32_t timerCount = 0;
    // The count can only approximate a run's length in 80 us units: the
    // difference (over timerModulus) is carried from run to run, and a run
    // is one unit longer or shorter whenever the carry fills up, so ticks
    // last on average what the software mixer gives them at the 44100 Hz
    // this device reports, instead of running up to a percent fast.
    int32_t timerExcess = 0;
    int32_t timerModulus = 1;
    int32_t timerCarry = 0;
    uint32_t timerLoaded = 0;  // the count in register 0x46 now
    uint32_t pcPeriod = 0;
    int tickDivider = 2;
    int runs = 0;
    TickCallback tickCallback = nullptr;
    Voice voices[kVoices];
    CardMemoryMap map{};
    int uploaded = 0;
    bool handlersInstalled = false;
    platform::InterruptHandler previousCard = nullptr;
    platform::InterruptHandler previousMidi = nullptr;
    uint32_t servicePasses = 0;
};

extern Driver gus;
// What the card's timer interrupt runs: the driver's timer routine, or the
// start-up test's note that the interrupt arrived.
extern void (*timerRoutine)();

inline uint16_t P(uint16_t offset) { return static_cast<uint16_t>(gus.port + offset); }

inline bool Sixteen(const Voice& v) { return (v.mode & kVoice16Bit) != 0; }

// Set-up and detection (ultrasound.cpp).
void WriteMix(uint8_t value);
int ResetCard(int count);
void RemoveHandlers();

// The memory port (ultrasound_memory_port.cpp).
void SetMemoryAddress(uint32_t address);
uint32_t RegisterAddress(uint32_t address, bool sixteen);
uint32_t CardAddress(uint32_t value, bool sixteen);
void WriteAddress(uint8_t highRegister, uint32_t value);
uint32_t ReadCurrentAddress();
void ResetMap();
uint32_t SizeUltrasoundMemory();
uint32_t SizeInterWaveMemory();
uint32_t InterWaveConfiguredMemory();

// The timer (ultrasound_timer.cpp).
void CardTimerStart(uint32_t count);
void CardTimerStop();
int RateShift(const Voice& v);
void TimerRoutine();
void TestCardTimer();
void GusSetTempo(int32_t bpm);

// The voice slots (ultrasound_voices.cpp).
void InstallSlots();
// Card addresses of the loop a voice plays (sustain loop or loop); false
// when it plays no loop.
bool LoopAddresses(const Voice& v, uint32_t& start, uint32_t& end);
void GusClose();

// Upload and release (ultrasound_upload.cpp).
int GusUploadDeviceSample(Sample* sample);
void GusReleaseDeviceSample(Sample* sample);

}  // namespace ultrasound_driver
