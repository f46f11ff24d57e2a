// The golden image reader and writer of the toolkit tests, built into the editor tests too.
#include "../gui/indexed_png.cpp"  // NOLINT(bugprone-suspicious-include)
