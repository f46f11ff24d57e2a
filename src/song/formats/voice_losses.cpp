/*
 * Counts, into the shared conversionLosses, what the XM and MOD writers cannot keep of
 * instruments, samples and tracks that start in surround, and maps commands to the feature they
 * lose.
 */
#include "song/formats/voice_losses.h"

#include <algorithm>

#include "song/effect_command.h"
#include "song/formats/conversion_losses.h"
#include "song/song.h"

namespace {

// Each call counts one instrument loss, so one instrument can add several: one for each feature
// and one for each sample with a sustain loop.
void Lose(uint32_t feature) {
    conversionLosses.features |= feature;
    ++conversionLosses.instruments;
}

void CountInstrument(const Instrument& instrument, int samplesEach) {
    if (instrument.newNoteAction != NewNoteCut) Lose(LostNewNoteActions);
    if (instrument.duplicateCheckType != DuplicateCheckOff) Lose(LostDuplicateChecks);
    if (instrument.randomVolume != 0 || instrument.randomPanning != 0) Lose(LostRandomVariation);
    // Either value carrying the kFilterValueSet bit means a filter is set.
    if ((instrument.filterCutoff | instrument.filterResonance) & kFilterValueSet) Lose(LostFilter);
    const Envelope& pitch = instrument.pitchEnvelope;
    if ((pitch.flags & EnvelopeOn) && pitch.pointCount > 0)
        Lose((pitch.flags & EnvelopeFilter) ? LostFilter : LostPitchEnvelope);
    if (!instrument.samples) return;
    const int samples = std::min<int>(instrument.sampleCount, samplesEach);
    for (int s = 0; s < samples; ++s)
        if (instrument.samples[s].sustainLoopType != LoopOff) Lose(LostSustainLoop);
}

}  // namespace

SampleLoop SingleLoopOf(const Sample& sample) {
    if (sample.loopType == LoopOff && sample.sustainLoopType != LoopOff)
        return {sample.sustainLoopType, sample.sustainLoopStart, sample.sustainLoopEnd};
    return {sample.loopType, sample.loopStart, sample.loopEnd};
}

void CountVoiceLosses(const Song& song, int instruments, int samplesEach, int tracks) {
    const int counted = std::min<int>(instruments, song.instrumentCount);
    for (int i = 0; i < counted && song.instruments; ++i) CountInstrument(song.instruments[i], samplesEach);
    const int surroundTracks = std::clamp(tracks, 0, kMaxTracks);
    // The mask covers the first tracks, e.g. 3 tracks give 0b111, and kMaxTracks or more sets
    // every bit; surround adds the feature but no instrument count.
    const uint32_t shown = surroundTracks >= kMaxTracks ? ~0u : (1u << surroundTracks) - 1;
    if (song.initialSurround & shown) conversionLosses.features |= LostSurround;
}

uint32_t VoiceCommandFeature(uint8_t command) {
    switch (command) {
    case CommandNoteAction: return LostEnvelopeControl;
    case CommandTempoSlide: return LostTempoSlide;
    case CommandSurround: return LostSurround;
    case CommandFilter: return LostFilter;
    default: return 0;
    }
}
