// The toolkit tests' image reader and writer, built into the settings
// tests for their golden images.
#include "../gui/indexed_png.cpp"  // NOLINT(bugprone-suspicious-include)
