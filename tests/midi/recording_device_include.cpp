// The player tests' recording sound device, built into the MIDI tests too.
#include "../player/recording_device.cpp"  // NOLINT(bugprone-suspicious-include)
