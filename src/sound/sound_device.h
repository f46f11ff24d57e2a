// The sound device interface: one table of operations through which the
// player, the editors and the setup code reach the current sound device.
// A device's initialisation overwrites the slots it implements; the rest keep
// the defaults. The slot order is part of the exported interface: slots are
// only ever added at the end.
#pragma once

#include <cstdint>

struct Sample;

using TickCallback = void (*)();

// Device voices first..end-1.
struct VoiceRange {
    int32_t first = 0;
    int32_t end = 0;
};

struct SoundDeviceAPI {
    void (*Start)();                                       // 0
    void (*Stop)();                                        // 1
    void (*reserved2)();                                   // 2: never set, never called
    void (*Close)();                                       // 3
    void (*SetVoiceCount)(int count);                      // 4
    int32_t (*GetMixingFrequency)();                       // 5
    void (*SetMixingFrequency)(int32_t hz);                // 6
    void (*SetAmplification)(int32_t amplification);       // 7
    void (*SetStereo)(int on);                             // 8
    int (*IsVoiceActive)(int voice);                       // 9
    const int8_t* (*GetVoicePosition)(int voice);          // 10
    int (*IsVoice16Bit)(int voice);                        // 11
    int32_t (*GetVoicePanning)(int voice);                 // 12
    int32_t (*GetVoiceFrequency)(int voice);               // 13
    void (*SetTickCallback)(TickCallback callback);        // 14
    void (*SetTempo)(int32_t bpm);                         // 15
    void (*SetVoiceFrequency)(int voice, int32_t hz);      // 16
    void (*SetVoiceVolume)(int voice, int32_t volume);     // 17: 0..16384
    void (*SetVoicePanning)(int voice, int32_t panning);   // 18: -64..64
    void (*SetVoiceSurround)(int voice, int on);           // 19
    void (*SetVoicePosition)(int voice, uint32_t offset);  // 20: frames
    void (*SetVoiceActive)(int voice, int on);             // 21
    void (*reserved22)();                                  // 22: never set, never called
    void (*StartVoice)(int voice, Sample* sample);         // 23
    // 24 to 26: never set, never called. Sample memory belongs to the song
    // (song/sample_memory.h); the device observes it through the sample
    // store (sound/sample_store.h) and slots 28 to 31.
    void (*reserved24)();                                  // 24
    void (*reserved25)();                                  // 25
    void (*reserved26)();                                  // 26
    int32_t (*GetVoiceVolume)(int voice);                  // 27: 0..64
    void (*ReleaseDeviceSample)(Sample* sample);           // 28: may be empty
    int (*UploadDeviceSample)(Sample* sample);             // 29: may be empty
    // 30: switches the voice off at once, with no fade and no pending
    // sample, so that when it returns the voice refers to no sample memory
    // any more. For freeing or moving what a voice may play; ordinary note
    // stops use SetVoiceActive, which may fade.
    void (*EndVoice)(int voice);
    // 31: ends at once (as EndVoice) every voice that may read memory in
    // [begin, end): the data it plays, a sample record it will start when
    // its fade ends, or that record's data. Called holding the interrupt
    // lock before such memory is freed or moved, so whatever bookkeeping
    // started the voice, nothing reads the memory afterwards.
    void (*EndVoicesReading)(const void* begin, const void* end);
    // 32: the voices the device has beyond the tracks' (voice k is track
    // k's), where notes that outlive their track's go on sounding; empty
    // when it has none.
    VoiceRange (*GetSpareVoices)();
    // 33: moves what voice `from` plays (the note's place in its sample,
    // pitch, volume, panning, loops and filter) to voice `to` without a
    // break in the sound. `from` is left silent, reading nothing.
    void (*MoveVoice)(int from, int to);
    // 34: the voice leaves its sample's sustain loop: playback goes on into
    // the sample's loop, or to its end.
    void (*ReleaseVoiceLoop)(int voice);
    // 35: the voice's resonant low-pass filter: cutoff 0..254 (110 Hz x
    // 2^(0.25 + cutoff / 48)) and resonance 0..127; a cutoff of 254 or more
    // without resonance switches it off. The setting stays with the voice
    // across starts, each of which clears the filter's memory.
    void (*SetVoiceFilter)(int voice, int32_t cutoff, int32_t resonance);
};

// True when [begin, end) holds the address.
inline bool AddressWithin(const void* address, const void* begin, const void* end) {
    auto* a = static_cast<const char*>(address);
    return a && a >= static_cast<const char*>(begin) && a < static_cast<const char*>(end);
}

extern SoundDeviceAPI VXA;
extern uint8_t VXAError;

enum VXAErrorCode : uint8_t {
    VXANoError = 0,
    VXANoSuchDevice = 1,
    VXAInitFailed = 2,
    VXANoMemory = 3,
    VXADeviceMessage = 4,
    VXANoDeviceDetected = 5,
    VXABadDeviceNumber = 6,
};

enum CapabilityFlags : uint32_t {
    CapStereo = 1,
    Cap16Bit = 2,
    CapLocalMemory = 4,
    CapSoftwareMixing = 8,
};

enum OutputOptionFlags : uint32_t {
    OutputStereo = 1,
    Output16Bit = 2,
};

// Bytes of one output frame in the format the options describe.
constexpr uint32_t OutputFrameBytes(uint32_t options) {
    return ((options & OutputStereo) ? 2u : 1u) * ((options & Output16Bit) ? 2u : 1u);
}

// What a device's detection function fills in.
struct DeviceInfo {
    const char* name = nullptr;
    int (*init)() = nullptr;  // error code in the low byte; may set VXAError
    uint32_t capabilities = 0;
};

struct DeviceRegistryEntry {
    const char* registryName;
    int (*detect)(DeviceInfo& info);  // 0 absent, 1 present, 2 present but not automatic
};

constexpr int kDeviceCount = 4;
extern DeviceRegistryEntry deviceRegistry[kDeviceCount];

int VXAInit();
int VXAInit(int index);
void VXAClose();
const char* VXAGetErrorMessage();
const char* VXAGetDeviceName();

// Reinstalls the default table (also done before main runs).
void InstallDefaultDeviceTable();
// A device's message for error 4; it stays set once set.
void SetDeviceMessage(const char* message);

int GetCurrentDeviceIndex();
bool HasStereoCapability();
bool IsOutputRunning();
void SetOutputRunning(bool running);  // devices keep the running flag with this
void SetOutputOptions(uint32_t flags);
uint32_t GetOutputOptions();
uint32_t GetCapabilities();
