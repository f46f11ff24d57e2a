// Settings the command line gives the sound drivers and the start-up code.
#pragma once

#include <cstdint>

struct CommandLine;

constexpr int32_t kAutomaticDevice = -1;
constexpr uint16_t kMinDmaBufferSize = 256;
constexpr uint16_t kMaxDmaBufferSize = 32768;

extern uint16_t devicePort;        // 0xFFFF: automatic
extern uint8_t deviceIrq;          // 0xFF: automatic
extern uint8_t deviceDma;          // 0xFF: automatic
extern uint8_t useCardTimer;       // 1: the card times playback; 0: the PC timer
extern uint16_t dmaBufferSize;     // bytes of the Sound Blaster's DMA buffer
extern int32_t requestedDevice;    // registry index, or kAutomaticDevice
extern uint8_t noLinearFrameBuffer;
extern uint8_t noDriveDetection;

// Puts every setting back to its initial value.
void ResetDeviceSettings();

// One entry of the option table: the option's name and what it sets.
struct OptionEntry {
    const char* name;
    void (*apply)(const CommandLine& commandLine, const char* name);
};
extern const OptionEntry kDeviceOptions[];
extern const int kDeviceOptionCount;

// Reads the sound options A, I, D, B, T and S.
void ReadSoundOptions(const CommandLine& commandLine);
// Reads the display and file-dialog options F and N.
void ReadDisplayOptions(const CommandLine& commandLine);
