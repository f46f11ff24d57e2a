// Worker processes: the program starting copies of itself (or any program)
// with arguments of its own and waiting for them, for work that runs on
// every core while the sound engine stays one per process.
//
// Each worker runs in a process group of its own: Ctrl+C at the terminal
// reaches the caller alone, which decides what its workers do (StopWorker),
// and a worker whose caller dies is sent SIGTERM rather than left to run
// on unseen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Starts program with arguments (arguments[0] is the name it gets) and the
// caller's environment plus `extraEnvironment` ("NAME=value" entries); its
// standard streams are the caller's, and it takes Ctrl+C and closed pipes
// the usual way whatever the caller does with them. The process id, or -1.
int64_t StartWorker(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extraEnvironment = {});

// Waits up to `milliseconds` (-1: as long as it takes) for any worker to
// end, returning sooner when a signal arrives. Its process id with its exit
// code (128 + the signal for one ended by a signal); 0 when none ended in
// that time; -1 when none is left.
int64_t WaitForWorker(int& exitCode, int milliseconds = -1);

// Asks a worker's process group to stop the way Ctrl+C would (SIGINT), or
// to end (SIGTERM).
void StopWorker(int64_t process);
void EndWorker(int64_t process);

// While alive, a closed pipe or terminal makes writes fail (EPIPE) instead
// of ending the program; the previous handling comes back with the guard.
class IgnoreClosedPipes {
public:
    IgnoreClosedPipes();
    ~IgnoreClosedPipes();
    IgnoreClosedPipes(const IgnoreClosedPipes&) = delete;
    IgnoreClosedPipes& operator=(const IgnoreClosedPipes&) = delete;

private:
    void (*previous_)(int);
};

// The number of processors the program may run on (at least 1).
int ProcessorCount();

// This process's id (to name what it owns among other processes' files).
int64_t OwnProcessId();

}  // namespace platform
