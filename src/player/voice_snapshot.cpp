/*
 * Copies each player voice record, and the device's view of that voice, into caller-provided
 * snapshots in one locked pass, so every field of a snapshot comes from the same moment.
 */
#include "player/voice_snapshot.h"

#include "platform/interrupt_lock.h"
#include "player/play_state.h"
#include "song/song.h"
#include "sound/sound_device.h"

void TakeVoiceSnapshots(VoiceSnapshot* out, int count) {
    // The voice records hold kPlayerVoices entries; out is filled only up to this clamped count.
    if (count > kPlayerVoices) count = kPlayerVoices;
    platform::InterruptGuard guard;
    for (int k = 0; k < count; ++k) {
        VoiceSnapshot& shot = out[k];
        const VoiceState& voice = voices[k];
        // Starting from the defaults leaves offset at -1, and each device field at zero when the
        // device table lacks that query.
        shot = VoiceSnapshot{};
        shot.instrument = voice.instrument;
        shot.sample = voice.sample;
        shot.playerVolume = static_cast<uint8_t>(voice.volume < 0 ? 0 : (voice.volume > 255 ? 255 : voice.volume));
        shot.active = VXA.IsVoiceActive && VXA.IsVoiceActive(k) ? 1 : 0;
        shot.is16Bit = VXA.IsVoice16Bit && VXA.IsVoice16Bit(k) ? 1 : 0;
        shot.volume = VXA.GetVoiceVolume ? VXA.GetVoiceVolume(k) : 0;
        shot.frequency = VXA.GetVoiceFrequency ? VXA.GetVoiceFrequency(k) : 0;
        shot.panning = VXA.GetVoicePanning ? VXA.GetVoicePanning(k) : 0;
        const int8_t* position = VXA.GetVoicePosition ? VXA.GetVoicePosition(k) : nullptr;
        if (position && voice.sample && voice.sample->data) {
            // Compared as numbers: the device may be playing another buffer.
            shot.offset = static_cast<int64_t>(reinterpret_cast<uintptr_t>(position) -
                                               reinterpret_cast<uintptr_t>(voice.sample->data));
        }
    }
}
