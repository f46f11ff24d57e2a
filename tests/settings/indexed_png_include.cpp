// The golden-image reader and writer of the toolkit's tests, shared here.
#include "gui/indexed_png.cpp"
