#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

int CurrentThreadId(); // gettid
int CurrentProcessId();

// Starts the program file `path` with `args` (argv[1..]) through posix_spawn, in `workDir`
// when given. Returns the pid, or -1 with errno kept.
pid_t StartProgram(const std::string& path, const std::vector<std::string>& args,
                   const std::string& workDir = {});

// StartProgram with the program's standard output sent to `stdoutFd` (a copy; the caller keeps its own).
pid_t StartProgramWithOutput(const std::string& path, const std::vector<std::string>& args, int stdoutFd);

// Waits for `pid` to end: its exit code, 128+signal when a signal ended it, -1 when it cannot be waited for.
int WaitProgram(pid_t pid);

// Waits at most `milliseconds` for `pid` to end: true with its exit code (as WaitProgram gives
// it) in `exitCode` when it ended or cannot be waited for, false while it still runs.
bool WaitProgramFor(pid_t pid, int milliseconds, int& exitCode);

// StartProgram then WaitProgram; -1 when it could not start.
int RunProgramAndWait(const std::string& path, const std::vector<std::string>& args);

// Pids of the running processes whose program file name (or /proc/<pid>/comm) is `programName`.
std::vector<pid_t> FindProcessesByName(std::string_view programName);

// Asks the process to end (SIGTERM); false when it could not be signalled.
bool TerminateProcess(pid_t pid);

// Pids of this user's running processes whose program file is `programPath` (a full path without
// links, as the kernel names it; also when that file was replaced or removed since the start).
std::vector<pid_t> FindOwnProcessesOfFile(const std::string& programPath);

enum class ProcessEnd {
    kEnded,       // it ended when asked (SIGTERM), or it had ended already
    kKilled,      // it was still running after the grace time and was killed (SIGKILL)
    kStillRunning // it could not be signalled or did not end even when killed
};

// Ends the process `pid` while it still runs the program file `programPath`: asks it with SIGTERM,
// waits up to `graceMilliseconds` for it to end, kills it only then and waits as long again.
// The process is held by a pidfd, so a pid taken by another process meanwhile is never signalled.
ProcessEnd EndProcessOfFile(pid_t pid, const std::string& programPath, int graceMilliseconds);

// The value of the environment variable `name`, removed from this process's environment as it
// is read so that no program started later inherits it; false when it is not set. For start-up,
// before other threads read the environment.
bool TakeEnvironmentValue(const char* name, std::string& value);

} // namespace platform
