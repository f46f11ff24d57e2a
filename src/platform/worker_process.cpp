#include "platform/worker_process.h"

#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

int64_t StartWorker(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extraEnvironment) {
    // Built before the fork: the child only calls exec.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : extraEnvironment) envp.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; entry && *entry; ++entry) envp.push_back(*entry);
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::setpgid(0, 0);
        // Ended with its caller, if the caller is gone already too.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(128 + SIGTERM);
        // The worker takes Ctrl+C and closed pipes as the caller would
        // have before it caught or ignored them.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // Set on both sides: whichever runs first, the group exists before a
    // stop is sent to it.
    ::setpgid(child, child);
    return child;
}

namespace {

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

int64_t WaitForWorker(int& exitCode, int milliseconds) {
    int status = 0;
    if (milliseconds < 0) {
        pid_t child;
        while ((child = ::waitpid(-1, &status, 0)) < 0) {
            if (errno != EINTR) return -1;
        }
        exitCode = ExitCodeOf(status);
        return child;
    }
    // In short steps, so that a signal that came just before the wait is
    // seen within one of them.
    constexpr int kStepMilliseconds = 20;
    for (int waited = 0;; waited += kStepMilliseconds) {
        const pid_t child = ::waitpid(-1, &status, WNOHANG);
        if (child > 0) {
            exitCode = ExitCodeOf(status);
            return child;
        }
        if (child < 0 && errno != EINTR) return -1;
        if (waited >= milliseconds) return 0;
        const int step = milliseconds - waited < kStepMilliseconds ? milliseconds - waited : kStepMilliseconds;
        // Returns early on a signal: the caller looks at what it asked.
        if (::poll(nullptr, 0, step) < 0 && errno == EINTR) return 0;
    }
}

void StopWorker(int64_t process) {
    if (process > 0) ::kill(-static_cast<pid_t>(process), SIGINT);
}

void EndWorker(int64_t process) {
    if (process > 0) ::kill(-static_cast<pid_t>(process), SIGTERM);
}

IgnoreClosedPipes::IgnoreClosedPipes() : previous_(::signal(SIGPIPE, SIG_IGN)) {}

IgnoreClosedPipes::~IgnoreClosedPipes() { ::signal(SIGPIPE, previous_ == SIG_ERR ? SIG_DFL : previous_); }

int64_t OwnProcessId() { return ::getpid(); }

int ProcessorCount() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace platform
