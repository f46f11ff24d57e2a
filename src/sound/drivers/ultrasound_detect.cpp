/*
 * Reports whether an UltraSound or InterWave is in the machine and fills the device record with
 * its name, init routine and capabilities. DetectUltrasound needs the ULTRASND or INTERWAVE
 * variable, then probes the configured port or scans ports until one answers, keeping that port in
 * soundHardware. DetectInterWave fills the record first, so the caller has it even when the return
 * of 2 says the INTERWAVE variable is absent.
 */
#include "sound/drivers/ultrasound_detect.h"

#include "platform/dos_environment.h"
#include "platform/sdl_audio.h"
#include "sound/drivers/hardware_settings.h"
#include "sound/drivers/ultrasound.h"
#include "sound/sound_device.h"

namespace {

constexpr uint32_t kCapabilities = CapStereo | Cap16Bit | CapLocalMemory;

// The card is in the machine only when the machine's configuration names
// one: without ULTRASND or INTERWAVE the Sound Blaster stays the default.
bool CardConfigured() {
    return platform::DosGetEnvironment("ULTRASND") || platform::DosGetEnvironment("INTERWAVE");
}

}  // namespace

int DetectUltrasound(DeviceInfo& info) {
    if (!CardConfigured()) return 0;
    platform::AttachUltrasoundCard();
    if (soundHardware.port != kPortNotSet) {
        if (!GusProbe(soundHardware.port)) return 0;
    } else {
        bool found = false;
        // Tries the eight ports 0x200, 0x210 up to 0x270; a probe that answers leaves gus.port set
        // to that port.
        for (uint16_t port = 0x200; port <= 0x270 && !found; port = static_cast<uint16_t>(port + 0x10)) {
            if (!GusProbe(port)) continue;
            soundHardware.port = port;
            found = true;
        }
        if (!found) return 0;
    }
    info.name = "Gravis Ultrasound";
    info.init = UltrasoundInit;
    info.capabilities = kCapabilities;
    return 1;
}

bool InterWaveConfigured() { return platform::DosGetEnvironment("INTERWAVE") != nullptr; }

int DetectInterWave(DeviceInfo& info) {
    info.name = "AMD InterWave";
    info.init = InterWaveInit;
    info.capabilities = kCapabilities;
    if (!InterWaveConfigured()) return 2;
    platform::AttachUltrasoundCard();
    return 1;
}
