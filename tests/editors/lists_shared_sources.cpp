// Sources of other test programs the list and monitor window tests reuse:
// the recording sound device and the indexed PNG codec of the goldens.
#include "../gui/indexed_png.cpp"         // NOLINT(bugprone-suspicious-include)
#include "../player/recording_device.cpp"  // NOLINT(bugprone-suspicious-include)
