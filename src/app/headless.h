// The headless modes of the command line (--render, --info, --convert).
#pragma once

// Returns -1 when the arguments ask for no headless mode; otherwise runs it
// and returns the program's exit code.
int RunHeadlessMode(int argc, char** argv);
