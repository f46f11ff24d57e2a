// The UltraSound driver (registry entry 2) and the InterWave driver (entry
// 3), which runs the InterWave in its enhanced mode. Every voice is a
// hardware voice of the card; sample data is uploaded into card memory by
// the sample store's relayout through slots 28 and 29. The player's tick
// comes from the card's timer 1, or from the PC timer when the card's
// interrupt does not answer or the PC timer is asked for.
#pragma once

#include <cstdint>

#include "sound/drivers/card_memory_map.h"

struct DeviceInfo;
struct Sample;

// ---- The ULTRASND variable ----

struct UltrasoundVariable {
    uint16_t port = 0x220;
    int dma = 1;
    int dma2 = 1;
    int irq = 11;
    int midiIrq = 5;
};
// "%x,%d,%d,%d,%d": fields missing keep their defaults. False when the text
// is absent.
bool ParseUltrasoundVariable(const char* text, UltrasoundVariable& out);

// ---- Port-level access ----

void GusWrite8(uint8_t reg, uint8_t value);
void GusWrite16(uint8_t reg, uint16_t value);
uint8_t GusRead8(uint8_t reg);    // reads reg + 0x80 for voice registers, reg itself above
uint16_t GusRead16(uint8_t reg);
void GusSelectVoice(int voice);
void GusPoke(uint32_t address, uint8_t value);
uint8_t GusPeek(uint32_t address);
void GusDelay();
// The probe of the card at port (resets the synthesiser).
bool GusProbe(uint16_t port);
uint16_t GusPort();
void SetGusPort(uint16_t port);

// ---- Tables and formulas ----

uint16_t GusVolumeTable(int index);   // 0..511 -> 12-bit synthesiser volume
uint32_t GusOutputRate(int voices);    // 14..32 active voices -> Hz
// Frequency control for hz at the given output rate (UltraSound), and in
// enhanced mode (InterWave, 44100 Hz); shift is the data's rate reduction.
uint16_t GusFrequencyControl(int32_t hz, int shift, uint32_t rate);
uint16_t InterWaveFrequencyControl(int32_t hz, int shift);
uint8_t GusPanPosition(int32_t panning);
uint16_t InterWaveAttenuation(int index);  // 0..128
// Bytes a sample takes in card memory at a reduction (before the map
// rounds the block up).
uint32_t GusUploadBytes(const Sample* sample, int reduction);
// The largest sample (length >> reduction) that fits one bank with its
// lead-in, in a block rounded as the map rounds it.
constexpr int64_t kGusLargestSample = kCardBankBytes - 32 - 16;

// ---- The driver ----

int UltrasoundInit();
int InterWaveInit();

// Called from the card's interrupt for every byte the MIDI port receives.
using GusMidiReceiver = void (*)(uint8_t status, uint8_t byte);
void SetGusMidiReceiver(GusMidiReceiver receiver);

// How initialisation waits for the card timer's test interrupt: up to the
// given milliseconds or until *arrived. Tests replace it with one that plays
// the card; nullptr restores the host wait.
using GusTimerTestWait = void (*)(uint32_t milliseconds, volatile bool* arrived);
void SetGusTimerTestWait(GusTimerTestWait wait);

// Set from the command line: the PC timer times playback.
extern uint8_t gusUsePcTimer;

// The interrupt service routine installed on the card's IRQs.
void GusInterruptService();

struct GusDriverState {
    bool interWave;
    bool usingPcTimer;
    bool timerRunning;
    int activeVoices;   // synthesiser voices
    uint32_t outputRate;
    uint32_t timerCount;  // card timer units per run
    int tickDivider;
    uint32_t memoryBytes;
    uint8_t mixControl;
    int uploadedSamples;
    uint32_t servicePasses;  // of the last interrupt
};
GusDriverState GusInspect();
const CardMemoryMap& GusMemoryMap();
