#include <cstdio>

// Placeholder until the start-up sequence lands.
int VexoMain(int argc, char** argv) {
    std::printf("Vexo Tracker\n");
    return 0;
}
