#include "sound/sound_device.h"

#include "sound/mixer.h"

#include <atomic>

#include "sound/drivers/silent_device.h"
#include "sound/drivers/sound_blaster.h"
#include "sound/drivers/ultrasound_detect.h"
#include "sound/sample_store.h"

namespace {

void DoNothing() {}
int32_t NoMixingFrequency() { return 0; }
void IgnoreMixingFrequency(int32_t) {}
void IgnoreAmplification(int32_t) {}
void IgnoreStereo(int) {}
int NotSixteenBit(int) { return 0; }
void IgnoreSurround(int, int) {}

// Slots a device must set are also given harmless operations here, so that
// a slot the player calls is never empty, even before the first VXAInit or
// after a device that failed to initialise.
void IgnoreCount(int) {}
int NoVoiceActive(int) { return 0; }
const int8_t* NoVoicePosition(int) { return nullptr; }
int32_t NoVoiceValue(int) { return 0; }
void IgnoreTickCallback(TickCallback) {}
void IgnoreTempo(int32_t) {}
void IgnoreVoiceValue(int, int32_t) {}
void IgnoreVoiceSwitch(int, int) {}
void IgnoreVoicePosition(int, uint32_t) {}
void IgnoreStartVoice(int, Sample*) {}
// Devices that never fade stop a voice at once when it is switched off.
void SwitchVoiceOff(int voice) { VXA.SetVoiceActive(voice, 0); }
// A device without voices of its own reads no sample memory.
void NoVoiceReads(const void*, const void*) {}
// Nor has it voices to spare, loops to leave or filters.
VoiceRange NoSpareVoices() { return {}; }
void IgnoreMove(int, int) {}
void IgnoreRelease(int) {}
void IgnoreFilter(int, int32_t, int32_t) {}

constexpr SoundDeviceAPI MakeDefaultTable() {
    SoundDeviceAPI table{};
    table.Start = DoNothing;
    table.Stop = DoNothing;
    table.reserved2 = nullptr;
    table.Close = DoNothing;
    table.SetVoiceCount = IgnoreCount;
    table.GetMixingFrequency = NoMixingFrequency;
    table.SetMixingFrequency = IgnoreMixingFrequency;
    table.SetAmplification = IgnoreAmplification;
    table.SetStereo = IgnoreStereo;
    table.IsVoiceActive = NoVoiceActive;
    table.GetVoicePosition = NoVoicePosition;
    table.IsVoice16Bit = NotSixteenBit;
    table.GetVoicePanning = NoVoiceValue;
    table.GetVoiceFrequency = NoVoiceValue;
    table.SetTickCallback = IgnoreTickCallback;
    table.SetTempo = IgnoreTempo;
    table.SetVoiceFrequency = IgnoreVoiceValue;
    table.SetVoiceVolume = IgnoreVoiceValue;
    table.SetVoicePanning = IgnoreVoiceValue;
    table.SetVoiceSurround = IgnoreSurround;
    table.SetVoicePosition = IgnoreVoicePosition;
    table.SetVoiceActive = IgnoreVoiceSwitch;
    table.reserved22 = nullptr;
    table.StartVoice = IgnoreStartVoice;
    table.reserved24 = nullptr;
    table.reserved25 = nullptr;
    table.reserved26 = nullptr;
    table.GetVoiceVolume = NoVoiceValue;
    table.ReleaseDeviceSample = nullptr;
    table.UploadDeviceSample = nullptr;
    table.EndVoice = SwitchVoiceOff;
    table.EndVoicesReading = NoVoiceReads;
    table.GetSpareVoices = NoSpareVoices;
    table.MoveVoice = IgnoreMove;
    table.ReleaseVoiceLoop = IgnoreRelease;
    table.SetVoiceFilter = IgnoreFilter;
    return table;
}

constexpr const char* kErrorTexts[] = {
    "",
    "No such sound device",
    "Unable to initialise sound device",
    "Not enough memory",
    "",
    "No sound device detected",
    "Bad sound device number",
};

struct CurrentDevice {
    int index = -1;
    const char* name = "";
    int (*init)() = nullptr;
    uint32_t capabilities = 0;
    uint32_t outputOptions = 0;
};

CurrentDevice current;
const char* deviceMessage = nullptr;
std::atomic<uint8_t> outputRunning{0};

void MakeCurrent(int index, const DeviceInfo& info) {
    current.index = index;
    current.name = info.name ? info.name : "";
    current.init = info.init;
    current.capabilities = info.capabilities;
}

// A device whose initialisation failed leaves the silent device in charge,
// so the player and the editors keep calling working slots.
void FallBackToSilence() {
    InstallDefaultDeviceTable();
    DeviceInfo info;
    DetectSilentDevice(info);
    MakeCurrent(0, info);
    current.outputOptions = 0;
    // Memory the failed device sized is not the silent device's.
    ReleaseDeviceSamples();
    // The error being reported is the chosen device's, not the fallback's.
    uint8_t error = VXAError;
    if (info.init) info.init();
    VXAError = error;
}

int InitCurrentDevice(bool initReportsInVXAError) {
    int code = current.init ? (current.init() & 0xFF) : VXAInitFailed;
    // An init that fails without setting VXAError is reported with its own code.
    if (code != 0 && (!initReportsInVXAError || VXAError == VXANoError))
        VXAError = static_cast<uint8_t>(code);
    if (VXAError != VXANoError) FallBackToSilence();
    return VXAError;
}

}  // namespace

constinit SoundDeviceAPI VXA = MakeDefaultTable();
uint8_t VXAError = VXANoError;

DeviceRegistryEntry deviceRegistry[kDeviceCount] = {
    {"No Sound", DetectSilentDevice},
    {"Sound Blaster", SbDetect},
    {"Gravis Ultrasound", DetectUltrasound},
    {"AMD InterWave", DetectInterWave},
};

void InstallDefaultDeviceTable() {
    VXA = MakeDefaultTable();
    // The software mixer derives its samples-per-tick from the mixing
    // frequency here as well.
    ResetMixerTickRate();
}

int VXAInit() {
    InstallDefaultDeviceTable();
    int chosen = -1;
    DeviceInfo info;
    for (int index = kDeviceCount - 1; index >= 0; --index) {
        DeviceInfo candidate;
        if (deviceRegistry[index].detect(candidate) == 1) {
            chosen = index;
            info = candidate;
            break;
        }
    }
    if (chosen < 0) {
        current = CurrentDevice{};
        current.name = "No sound card";
        VXAError = VXANoDeviceDetected;
        return VXAError;
    }
    MakeCurrent(chosen, info);
    current.outputOptions = current.capabilities & ~static_cast<uint32_t>(Output16Bit);
    VXAError = VXANoError;
    return InitCurrentDevice(false);
}

int VXAInit(int index) {
    // Whatever fails, the table must not keep the slots of a device that
    // has been closed: the silent device takes over.
    if (index < 0 || index >= kDeviceCount) {
        VXAError = VXABadDeviceNumber;
        FallBackToSilence();
        return VXAError;
    }
    InstallDefaultDeviceTable();
    DeviceInfo info;
    if (deviceRegistry[index].detect(info) == 0) {
        VXAError = VXANoSuchDevice;
        FallBackToSilence();
        return VXAError;
    }
    MakeCurrent(index, info);
    current.outputOptions = current.capabilities;
    VXAError = VXANoError;
    return InitCurrentDevice(true);
}

void VXAClose() {
    // Card copies are released while the card is still there, with its
    // output stopped, so that no voice plays from a released block and the
    // next device finds no stale card address in a sample.
    if (IsOutputRunning()) VXA.Stop();
    ReleaseDeviceSamples();
    if (VXA.Close) VXA.Close();
}

const char* VXAGetErrorMessage() {
    if (deviceMessage) return deviceMessage;
    if (VXAError < sizeof kErrorTexts / sizeof kErrorTexts[0]) return kErrorTexts[VXAError];
    return "";
}

const char* VXAGetDeviceName() { return current.name; }

void SetDeviceMessage(const char* message) { deviceMessage = message; }

int GetCurrentDeviceIndex() { return current.index; }
bool HasStereoCapability() { return (current.capabilities & CapStereo) != 0; }
bool IsOutputRunning() { return outputRunning.load() != 0; }
void SetOutputRunning(bool running) { outputRunning.store(running ? 1 : 0); }

void SetOutputOptions(uint32_t flags) {
    bool running = IsOutputRunning();
    if (running) VXA.Stop();
    current.outputOptions = flags & current.capabilities;
    if (running) VXA.Start();
}

uint32_t GetOutputOptions() { return current.outputOptions; }
uint32_t GetCapabilities() { return current.capabilities; }
