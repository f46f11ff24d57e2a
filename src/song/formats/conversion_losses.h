// What a module reader or writer could not carry over as the song or the
// file holds it. The writers add to these counts as they go; a save starts
// them from zero, so after it they tell whether the file plays as the song
// did. Loading starts them from zero too: a reader of a richer format counts
// what the song cannot hold.
#pragma once

#include <cstdint>
#include <string>

// Features a loaded module used that the player has no place for; each is
// named once however often it occurs.
enum LostFeature : uint32_t {
    LostNewNoteActions = 1u << 0,
    LostDuplicateChecks = 1u << 1,
    LostPitchEnvelope = 1u << 2,
    LostFilter = 1u << 3,
    LostRandomVariation = 1u << 4,
    LostPitchPanSeparation = 1u << 5,
    LostSustainLoop = 1u << 6,
    LostEnvelopePoints = 1u << 7,
    LostSurround = 1u << 8,
    LostStereoSample = 1u << 9,
    LostChannelsBeyondTracks = 1u << 10,
    LostTempoSlide = 1u << 11,
    LostChannelVolumeSlide = 1u << 12,
    LostPanbrello = 1u << 13,
    LostMidiMacro = 1u << 14,
    LostNoteFade = 1u << 15,
    LostGlobalVolume = 1u << 16,
    LostChannelVolume = 1u << 17,
    LostMutedChannel = 1u << 18,
    LostAutoVibrato = 1u << 19,
    LostSampleSettings = 1u << 20,
    LostEnvelopeControl = 1u << 21,
    // An envelope's sustain loop of several points, which the song's
    // envelopes hold at one point (LostSustainLoop is a sample's).
    LostEnvelopeSustainLoop = 1u << 22,
};
constexpr int kLostFeatureCount = 23;

struct ConversionLosses {
    uint32_t commands = 0;    // commands dropped, or written as the nearest the format holds
    uint32_t notes = 0;       // notes outside the format's range, written as no note
    uint32_t structure = 0;   // orders, patterns, rows, tracks or instruments left out
    uint32_t samples = 0;     // sample data shortened or reduced in resolution
    uint32_t instruments = 0; // instrument settings (envelopes, note actions, filters) changed or left out
    uint32_t features = 0;    // LostFeature bits
};

extern ConversionLosses conversionLosses;

void ResetConversionLosses();
// Whether anything at all was lost since the last reset.
bool AnythingLost();
// Adds every count of `more` to `into` and joins the features.
void AddConversionLosses(ConversionLosses& into, const ConversionLosses& more);
// The name of one LostFeature bit ("new note actions"); empty for others.
const char* LostFeatureName(uint32_t feature);
// "new note actions, pitch envelope" for the features set; empty for none.
std::string LostFeatureList(uint32_t features);
