/*
 * Forks and runs the user's shell with no arguments, waits until it ends, and returns its exit
 * status.
 */
#include "platform/dos_process.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos_environment.h"

namespace platform {

const char* CommandInterpreterPath() {
    const char* shell = DosGetEnvironment("SHELL");
    return shell && *shell ? shell : "/bin/sh";
}

int RunCommandInterpreter() {
    const char* shell = CommandInterpreterPath();
    char* const arguments[] = {const_cast<char*>(shell), nullptr};
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The interpreter gets the break key back.
        ::signal(SIGINT, SIG_DFL);
        ::execvp(shell, arguments);
        ::_exit(127);
    }
    int status = 0;
    // waitpid is retried after a signal, so the call never returns while the shell still runs.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        // 127 is what the child exits with when execvp fails, so it becomes -1; a shell killed by
        // a signal also gives -1.
        return code == 127 ? -1 : code;
    }
    return -1;
}

void IgnoreBreakKey() { ::signal(SIGINT, SIG_IGN); }

}  // namespace platform
