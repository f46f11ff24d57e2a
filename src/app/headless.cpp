#include "app/headless.h"

// Interim: no headless mode is recognised yet.
int RunHeadlessMode(int argc, char** argv) { return -1; }
