#include "song/formats/conversion_losses.h"

ConversionLosses conversionLosses;

void ResetConversionLosses() { conversionLosses = ConversionLosses{}; }

bool AnythingLost() {
    const ConversionLosses& l = conversionLosses;
    return l.commands != 0 || l.notes != 0 || l.structure != 0 || l.samples != 0;
}
