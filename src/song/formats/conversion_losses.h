// What a module writer could not store as the song holds it. The writers
// add to these counts as they go; a save starts them from zero, so after it
// they tell whether the file plays as the song did.
#pragma once

#include <cstdint>

struct ConversionLosses {
    uint32_t commands = 0;  // commands dropped, or written as the nearest the format holds
    uint32_t notes = 0;     // notes outside the format's range, written as no note
    uint32_t structure = 0; // orders, patterns, rows, tracks or instruments left out
    uint32_t samples = 0;   // sample data shortened or reduced in resolution
};

extern ConversionLosses conversionLosses;

void ResetConversionLosses();
// Whether anything at all was lost since the last reset.
bool AnythingLost();
