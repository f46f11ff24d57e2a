// Spare voices: the notes that outlive their track's next note.
#include "player/background_voices.h"

#include "player/instrument_playback.h"
#include "player/play_state.h"
#include "song/effect_command.h"
#include "song/song.h"

namespace {

bool InUse(const VoiceState& voice) { return voice.owner >= 0 && voice.instrument; }

// The spare voices that may be in use: songs whose notes never outlive
// their track's next look at none.
VoiceRange InUseRange() {
    VoiceRange range = SpareVoiceRange();
    range.end = ClampInt(playState.spareVoicesEnd, range.first, range.end);
    return range;
}

const Sample* SampleOfNote(const Instrument* instrument, int note) {
    if (!instrument || !instrument->samples || note < 0 || note >= kNoteCount) return nullptr;
    const int index = instrument->sampleMap[note];
    return index < instrument->sampleCount ? &instrument->samples[index] : nullptr;
}

// Whether the voice's note is a duplicate of the new one by its own
// instrument's check: the same note of the same instrument, the same
// sample, or the same instrument.
bool IsDuplicate(const VoiceState& voice, const Instrument* instrument, const Sample* sample, int note) {
    const Instrument* own = voice.instrument;
    if (!own) return false;
    switch (own->duplicateCheckType) {
    case DuplicateCheckNote: return own == instrument && voice.note == note;
    case DuplicateCheckSample: return sample && voice.sample == sample;
    case DuplicateCheckInstrument: return own == instrument;
    default: return false;
    }
}

// The note ends with the device's fade; released, it ends by its key off.
void ReleaseOrSilence(int index) {
    if (!ReleaseVoice(index)) SilenceVoice(index);
}

// Applies the voice's duplicate action; true when the note was cut.
bool ActOnDuplicate(int index) {
    VoiceState& voice = voices[index];
    switch (voice.instrument->duplicateCheckAction) {
    case DuplicateNoteOff: ReleaseOrSilence(index); return voice.instrument == nullptr;
    case DuplicateNoteFade: voice.fading = 1; return false;
    default: SilenceVoice(index); return true;
    }
}

// The voice sounds a note that a new-note action can carry on.
bool Sounds(int index) {
    const VoiceState& voice = voices[index];
    return voice.instrument && voice.sample && voice.volume + voice.volumeSwing > 0 && VXA.IsVoiceActive(index);
}

// A spare voice free on both sides, or else the quietest one in use, which
// is ended for it (and counted). -1 when the device has none.
int TakeSpareVoice() {
    const VoiceRange spare = SpareVoiceRange();
    int quietest = -1;
    int32_t lowest = INT32_MAX;
    for (int index = spare.first; index < spare.end; ++index) {
        const VoiceState& voice = voices[index];
        const bool sounding = VXA.IsVoiceActive(index) != 0;
        if (!InUse(voice) && !sounding) return index;
        const int32_t level = sounding ? VXA.GetVoiceVolume(index) : 0;
        if (level < lowest) {
            lowest = level;
            quietest = index;
        }
    }
    if (quietest < 0) return -1;
    ++playState.voiceSteals;
    EndVoiceAtOnce(quietest);
    return quietest;
}

int TakeAndMarkSpareVoice() {
    const int spare = TakeSpareVoice();
    if (spare >= playState.spareVoicesEnd) playState.spareVoicesEnd = spare + 1;
    return spare;
}

// The track's sounding note goes on on a spare voice, held, released or
// fading out; the track's voice is left free for the new note. A cut (or
// no spare voice) leaves the note for the new one to replace.
void MoveSoundingNote(int channel) {
    const int index = VoiceIndexOf(channel);
    const uint8_t action = voices[index].newNoteAction;
    if (action == NewNoteCut || !Sounds(index)) return;
    const int spare = TakeAndMarkSpareVoice();
    if (spare < 0) return;
    VXA.MoveVoice(index, spare);
    VoiceState& moved = voices[spare];
    moved = voices[index];
    moved.owner = channel;
    VoiceState& own = voices[index];
    ForgetVoiceNote(index);
    own.deviceSample = nullptr;
    own.fadingSample = nullptr;
    ForgetDeviceFilter(own);
    if (action == NewNoteOff)
        ReleaseOrSilence(spare);
    else if (action == NewNoteFade)
        moved.fading = 1;
}

// Ended by what it can no longer become: a volume of 0 nothing raises, or a
// volume envelope that has come to rest at its last point on 0.
bool FellSilent(const VoiceState& voice) {
    if (voice.volume + voice.volumeSwing <= 0) return true;
    if (!(voice.volumeEnvelopeFlags & VoiceEnvelopeActive) || !voice.instrument) return false;
    return voice.volumeEnvelopePos >= voice.volumeEnvelopeEnd &&
           EnvelopeVolumeAt(voice.instrument->volumeEnvelope, voice.volumeEnvelopePos) <= 0;
}

}  // namespace

VoiceRange SpareVoiceRange() {
    VoiceRange range = VXA.GetSpareVoices();
    range.first = ClampInt(range.first, 0, kVoiceRecords);
    range.end = ClampInt(range.end, range.first, kVoiceRecords);
    return range;
}

void PrepareNewNote(int channel, const Instrument* instrument, int note) {
    if (channel < 0 || channel >= kPlayerChannels || !channels[channel].enabled || !instrument) return;
    const Sample* sample = SampleOfNote(instrument, note);
    const VoiceRange spare = InUseRange();
    for (int index = spare.first; index < spare.end; ++index) {
        if (voices[index].owner == channel && InUse(voices[index]) && IsDuplicate(voices[index], instrument, sample, note))
            ActOnDuplicate(index);
    }
    const int own = VoiceIndexOf(channel);
    if (IsDuplicate(voices[own], instrument, sample, note) && ActOnDuplicate(own)) return;
    MoveSoundingNote(channel);
}

void UpdateBackgroundVoices() {
    const VoiceRange spare = InUseRange();
    int end = spare.first;
    for (int index = spare.first; index < spare.end; ++index) {
        VoiceState& voice = voices[index];
        if (!InUse(voice)) continue;
        // Its sample has ended.
        if (!VXA.IsVoiceActive(index)) {
            ForgetVoiceNote(index);
            continue;
        }
        UpdateVoice(index);
        if (InUse(voice) && FellSilent(voice)) SilenceVoice(index);
        if (InUse(voice)) end = index + 1;
    }
    playState.spareVoicesEnd = end;
}

void ActOnPastNotes(int channel, int action) {
    const VoiceRange spare = InUseRange();
    for (int index = spare.first; index < spare.end; ++index) {
        VoiceState& voice = voices[index];
        if (voice.owner != channel || !InUse(voice)) continue;
        switch (action) {
        case NoteActionPastCut: SilenceVoice(index); break;
        case NoteActionPastOff: ReleaseOrSilence(index); break;
        case NoteActionPastFade: voice.fading = 1; break;
        default: break;
        }
    }
}

void SilenceBackgroundVoices(int channel) {
    const VoiceRange spare = InUseRange();
    for (int index = spare.first; index < spare.end; ++index) {
        const VoiceState& voice = voices[index];
        if (InUse(voice) && (channel < 0 || voice.owner == channel)) SilenceVoice(index);
    }
}

// Spare voices the player let go of may still be fading out on the device:
// every one is ended.
void EndBackgroundVoicesAtOnce() {
    const VoiceRange spare = SpareVoiceRange();
    for (int index = spare.first; index < spare.end; ++index) EndVoiceAtOnce(index);
}

int CountBackgroundVoices() {
    const VoiceRange spare = InUseRange();
    int count = 0;
    for (int index = spare.first; index < spare.end; ++index)
        if (InUse(voices[index]) && VXA.IsVoiceActive(index)) ++count;
    return count;
}
