/*
 * Keeps one process-wide tally of conversion losses that readers and writers add to, and turns it
 * into text. ResetConversionLosses zeroes the tally before a load or save, and AnythingLost tests
 * it afterwards. LostFeatureList names the feature bits the tally collected. AddConversionLosses
 * merges one tally into another.
 */
#include "song/formats/conversion_losses.h"

ConversionLosses conversionLosses;

// Assigning a value-initialised struct zeroes every count and clears every feature bit in one
// step.
void ResetConversionLosses() { conversionLosses = ConversionLosses{}; }

bool AnythingLost() {
    const ConversionLosses& l = conversionLosses;
    return l.commands != 0 || l.notes != 0 || l.structure != 0 || l.samples != 0 || l.instruments != 0 ||
           l.features != 0;
}

// Counts are added as unsigned 32-bit values, so they wrap on overflow. Features are joined with
// OR, so a feature that both tallies hold stays one bit and is listed once.
void AddConversionLosses(ConversionLosses& into, const ConversionLosses& more) {
    into.commands += more.commands;
    into.notes += more.notes;
    into.structure += more.structure;
    into.samples += more.samples;
    into.instruments += more.instruments;
    into.features |= more.features;
}

const char* LostFeatureName(uint32_t feature) {
    switch (feature) {
    case LostNewNoteActions: return "new note actions";
    case LostDuplicateChecks: return "duplicate note checks";
    case LostPitchEnvelope: return "pitch envelopes";
    case LostFilter: return "resonant filters";
    case LostRandomVariation: return "random volume or panning variation";
    case LostPitchPanSeparation: return "pitch-panning separation";
    case LostSustainLoop: return "sample sustain loops";
    case LostEnvelopePoints: return "envelope points beyond 12";
    case LostSurround: return "surround panning";
    case LostStereoSample: return "stereo samples";
    case LostChannelsBeyondTracks: return "channels beyond 32";
    case LostTempoSlide: return "tempo slides";
    case LostChannelVolumeSlide: return "channel volume slides";
    case LostPanbrello: return "panbrello";
    case LostMidiMacro: return "MIDI macros";
    case LostNoteFade: return "note fades";
    case LostGlobalVolume: return "initial global volume";
    case LostChannelVolume: return "initial channel volumes";
    case LostMutedChannel: return "muted channels";
    case LostAutoVibrato: return "sample auto-vibrato";
    case LostSampleSettings: return "per-sample settings of shared instruments";
    case LostEnvelopeControl: return "envelope and note-action commands";
    case LostEnvelopeSustainLoop: return "envelope sustain loops";
    // A value with no bit set, or with several bits set, matches no case and gets the empty
    // string.
    default: return "";
    }
}

std::string LostFeatureList(uint32_t features) {
    std::string text;
    // Bits are visited from lowest to highest, so names come in enum order, and bits at or above
    // kLostFeatureCount are ignored. For example, LostNewNoteActions | LostFilter (bits 0 and 3)
    // gives "new note actions, resonant filters".
    for (int bit = 0; bit < kLostFeatureCount; ++bit) {
        const uint32_t feature = 1u << bit;
        if (!(features & feature)) continue;
        if (!text.empty()) text += ", ";
        text += LostFeatureName(feature);
    }
    return text;
}
