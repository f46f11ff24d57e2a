// The tracker's interactive run: from the window manager to the shutdown.
#pragma once

struct CommandLine;

// Starts the mouse and the graphics screen, fits the windows to it and
// repaints everything; 0, or -1 when the screen cannot start. Also used
// after the shell has had the terminal.
int StartGraphics();

// Starts the MIDI port the configuration names (an automatic choice is
// resolved and kept in the record); 0, or 1 when it cannot start (after an
// error box). Also used when the MIDI settings changed.
int InitMidi();

// Runs the tracker after the sound device was asked to start
// (`soundError` is VXAInit's result): windows, song, keyboard, the module
// named on the command line, the main loop, and the shutdown. Returns the
// program's exit code.
int RunTracker(CommandLine& commandLine, int soundError);

// The steps of RunTracker. StartTracker returns kTrackerRunning when the
// main loop should run, otherwise the exit code (everything it opened is
// closed again). ShutdownTracker takes down what StartTracker built.
constexpr int kTrackerRunning = -1;
int StartTracker(CommandLine& commandLine, int soundError);
void ShutdownTracker();

// The whole-factor scale of the window asked for by --scale=N (0 when
// absent or not a positive number: the largest that fits).
int RequestedWindowScale(const CommandLine& commandLine);

// One turn of the main loop: the quit request, the input, the repaints.
// Returns false once the user has quit.
bool MainLoopTurn();
// Ends a turn: shows what changed, then rests until input comes, the next
// present is due, or (while the song plays) the next display frame; not at
// all when the turn left a quit request to handle.
void MainLoopRest();
