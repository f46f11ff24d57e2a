// Running the user's command interpreter while the tracker waits.
#pragma once

namespace platform {

// The interpreter named by $SHELL, or /bin/sh when it is unset or empty.
const char* CommandInterpreterPath();
// Starts the interpreter with no arguments (no command string is built, so
// nothing in the environment is ever parsed as a command) and waits for it.
// Sound keeps playing meanwhile: it runs on its own threads. Returns the
// interpreter's exit status, or -1 when it could not be started.
int RunCommandInterpreter();

// Ctrl+C in the terminal does nothing while the tracker runs, as the break
// key did.
void IgnoreBreakKey();

}  // namespace platform
