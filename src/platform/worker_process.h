// Worker processes: the program starting copies of itself (or any program)
// with arguments of its own and waiting for them, for work that runs on
// every core while the sound engine stays one per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Starts program with arguments (arguments[0] is the name it gets) and the
// caller's environment plus `extraEnvironment` ("NAME=value" entries); its
// standard streams are the caller's. The process id, or -1.
int64_t StartWorker(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extraEnvironment = {});

// Waits for any worker to end. Its process id with its exit code (128 +
// the signal for one ended by a signal), or -1 when none is left.
int64_t WaitForWorker(int& exitCode);

// The number of processors the program may run on (at least 1).
int ProcessorCount();

}  // namespace platform
