#include <cstdio>

#include "app/headless.h"

// Interim entry until the start-up sequence lands.
int VexoMain(int argc, char** argv) {
    int headless = RunHeadlessMode(argc, argv);
    if (headless >= 0) return headless;
    std::printf("Vexo Tracker\n");
    return 0;
}
