/*
 * Reports the port, IRQ and DMA channel a registry entry would use, without starting the device.
 * The running device reports the shared settings it took. The Sound Blaster entry fills the unset
 * fields from BLASTER, and every other card entry fills them from ULTRASND.
 */
#include "sound/drivers/device_resources.h"

#include <algorithm>
#include <string>

#include "platform/dos_environment.h"
#include "sound/drivers/sound_blaster.h"
#include "sound/drivers/ultrasound.h"
#include "sound/sound_device.h"

namespace {

constexpr int kSilentEntry = 0, kSoundBlasterEntry = 1;

void CompleteFromUltrasoundVariable(SoundHardwareSettings& settings) {
    std::string text;
    if (!platform::DosGetEnvironment("ULTRASND", text)) return;
    UltrasoundVariable variable;
    ParseUltrasoundVariable(text.c_str(), variable);
    if (settings.port == kPortNotSet) settings.port = variable.port;
    // Clamping to 0..254 keeps a parsed IRQ from becoming kIrqNotSet (255), and DMA is kept to
    // 0..7; a field that was already given is never replaced.
    if (settings.irq == kIrqNotSet) settings.irq = static_cast<uint8_t>(std::clamp(variable.irq, 0, 254));
    if (settings.dma8 == kDmaNotSet) settings.dma8 = static_cast<uint8_t>(std::clamp(variable.dma, 0, 7));
}

}  // namespace

SoundHardwareSettings DeviceResources(int entry, const SoundHardwareSettings& given) {
    SoundHardwareSettings none;
    if (entry <= kSilentEntry || entry >= kDeviceCount) return none;
    if (entry == GetCurrentDeviceIndex()) return soundHardware;
    SoundHardwareSettings settings = given;
    if (entry == kSoundBlasterEntry)
        ReadBlasterVariable(settings);
    else
        CompleteFromUltrasoundVariable(settings);
    return settings;
}
