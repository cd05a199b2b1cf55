/*
 * Starts programs, waits for them, finds running ones through /proc and ends them. The start
 * functions share one spawn helper, and the waits for an exit code share one decoder, so callers
 * see the same numbers from each. Those waits work on this process's own children, while ending by
 * program file uses a pidfd and works on other processes too. A pid from a search is only a
 * snapshot, so the program file is checked again once the process is held. The state kept is a
 * thread-id cache and the fork count that outdates it.
 */
#include "platform/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

// Passed to posix_spawn, so a program gets the environment as it stands when it is started.
extern char** environ;

namespace platform {
namespace {

// Frees the action list on each way out of Spawn; SpawnAttributes does the same for the
// attributes.
struct SpawnFileActions {
    posix_spawn_file_actions_t actions;
    SpawnFileActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

pid_t Spawn(const std::string& path, const std::vector<std::string>& args, const std::string& workDir,
            int stdoutFd) {
    SpawnFileActions files;
    // The folder changes in the child only. A relative program path is then looked up from
    // workDir.
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&files.actions, workDir.c_str());
    // The copy made by dup2 is not closed on exec, so stdoutFd itself may keep its close-on-exec
    // flag.
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&files.actions, stdoutFd, STDOUT_FILENO);

    // A started program gets a clean signal state: an ignored SIGPIPE would otherwise pass
    // through exec into it.
    SpawnAttributes attributes;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setsigdefault(&attributes.attributes, &defaults);
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The pointers borrow the strings of path and args, which outlive the call. The list starts
    // with the path as argv[0] and must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int error = posix_spawn(&pid, path.c_str(), &files.actions, &attributes.attributes, argv.data(), environ);
    if (error != 0) {
        // posix_spawn returns its error instead of setting errno, where callers look for it.
        errno = error;
        return -1;
    }
    return pid;
}

// A process ended by SIGKILL (9) gives 128 + 9 = 137, which cannot be told from a program that
// exits with 137 itself.
int DecodeWaitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The pids of /proc.
std::vector<pid_t> RunningPids() {
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be a number: "1234" is kept, "self" and "12ab" are not.
        if (parsed == std::errc() && end == name.data() + name.size()) pids.push_back(pid);
    }
    return pids;
}

// The program file of a process's "exe" link; empty when it cannot be read.
std::string ProgramFileOfLink(const std::filesystem::path& link) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(link, error).string();
    if (error) return {};
    // The kernel marks a program file replaced or removed since the start.
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted))
        target.resize(target.size() - deleted.size());
    return target;
}

std::string FileNameOfLink(const std::filesystem::path& link) {
    return std::filesystem::path(ProgramFileOfLink(link)).filename().string();
}

// The folder /proc/<pid> carries the owner of the process. A process that has gone meanwhile
// simply does not match.
bool RunsProgramFile(pid_t pid, const std::string& programPath) {
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat status {};
    if (::stat(proc.c_str(), &status) != 0 || status.st_uid != ::getuid()) return false;
    return ProgramFileOfLink(proc + "/exe") == programPath;
}

// A pidfd turns readable when its process has ended (also before it is reaped).
bool WaitPidfd(int pidfd, int milliseconds) {
    pollfd entry{pidfd, POLLIN, 0};
    // A fixed end time, so that signals interrupting poll do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Clamped at 0 because poll takes a negative time-out as no limit. A wait of 0 ms thus
        // checks once and returns.
        const int got = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (got > 0) return true;
        if (got == 0 || errno != EINTR) return false;
    }
}

// Owns a descriptor that stands for one process even after its pid is given to another. When it
// cannot be opened, fd is -1 and errno tells why.
struct Pidfd {
    int fd;
    explicit Pidfd(pid_t pid) : fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~Pidfd() {
        if (fd >= 0) ::close(fd);
    }
    Pidfd(const Pidfd&) = delete;
    Pidfd& operator=(const Pidfd&) = delete;
    bool Signal(int signal) const { return ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0) == 0; }
};

} // namespace

namespace {

// Forks counted, so a thread of a forked child asks the kernel again for its own id.
std::atomic<unsigned> g_forks{0};
// Only the child handler is set, so the count rises in the forked child and stays as it was in the
// parent.
const bool g_forksCounted = pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); }) == 0;

} // namespace

int CurrentThreadId() {
    // Every log line names its thread: the id is asked for once per thread, not per line.
    thread_local int id = 0;
    thread_local unsigned forks = 0;
    const unsigned now = g_forks.load(std::memory_order_relaxed);
    // A forked child inherits the cached id of the thread that forked, which is not its own.
    // Without the fork handler nothing would reveal that, so the kernel is then asked each time.
    if (id == 0 || forks != now || !g_forksCounted) {
        id = static_cast<int>(gettid());
        forks = now;
    }
    return id;
}

int CurrentProcessId() {
    return static_cast<int>(getpid());
}

pid_t StartProgram(const std::string& path, const std::vector<std::string>& args,
                   const std::string& workDir) {
    return Spawn(path, args, workDir, -1);
}

pid_t StartProgramWithOutput(const std::string& path, const std::vector<std::string>& args, int stdoutFd) {
    return Spawn(path, args, {}, stdoutFd);
}

int WaitProgram(pid_t pid) {
    // waitpid would take 0 or a negative value as a process group or any child, and could collect
    // the wrong one.
    if (pid <= 0) return -1;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done == pid ? DecodeWaitStatus(status) : -1;
}

bool WaitProgramFor(pid_t pid, int milliseconds, int& exitCode) {
    exitCode = -1;
    if (pid <= 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int status = 0;
        // This also reaps the child once it has ended, so a later wait for the same pid has no
        // exit code to collect.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exitCode = DecodeWaitStatus(status);
            return true;
        }
        // There is no such child to wait for: reported as ended, with exitCode left at -1.
        if (done < 0 && errno != EINTR) return true;
        // Tested after waitpid, so even a wait of 0 ms looks at the process once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int RunProgramAndWait(const std::string& path, const std::vector<std::string>& args) {
    pid_t pid = StartProgram(path, args);
    return pid < 0 ? -1 : WaitProgram(pid);
}

std::vector<pid_t> FindProcessesByName(std::string_view programName) {
    std::vector<pid_t> found;
    if (programName.empty()) return found;
    for (pid_t pid : RunningPids()) {
        const std::filesystem::path folder = "/proc/" + std::to_string(pid);
        // The program file's name where it can be read; else the kernel's name, which it cuts at 15 bytes.
        std::string exeName = FileNameOfLink(folder / "exe");
        bool match = false;
        if (!exeName.empty()) {
            match = exeName == programName;
        } else {
            std::ifstream commFile(folder / "comm");
            std::string comm;
            std::getline(commFile, comm);
            // The wanted name is cut the same way: "verylongprogramname" is compared as
            // "verylongprogram".
            match = !comm.empty() && comm == programName.substr(0, 15);
        }
        if (match) found.push_back(pid);
    }
    return found;
}

bool TerminateProcess(pid_t pid) {
    // 0 and negative values would signal whole process groups.
    if (pid <= 0) return false;
    return kill(pid, SIGTERM) == 0;
}

std::vector<pid_t> FindOwnProcessesOfFile(const std::string& programPath) {
    std::vector<pid_t> found;
    if (programPath.empty()) return found;
    for (pid_t pid : RunningPids())
        if (RunsProgramFile(pid, programPath)) found.push_back(pid);
    return found;
}

ProcessEnd EndProcessOfFile(pid_t pid, const std::string& programPath, int graceMilliseconds) {
    if (pid <= 0) return ProcessEnd::kStillRunning;
    // Opened before the checks below, so that they and the signals concern the same process. ESRCH
    // means the pid is already free, hence kEnded.
    const Pidfd process(pid);
    if (process.fd < 0) return errno == ESRCH ? ProcessEnd::kEnded : ProcessEnd::kStillRunning;
    // Checked once the pid is held: before, it may have ended and been given to another program.
    if (WaitPidfd(process.fd, 0) || !RunsProgramFile(pid, programPath)) return ProcessEnd::kEnded;
    if (!process.Signal(SIGTERM)) return errno == ESRCH ? ProcessEnd::kEnded : ProcessEnd::kStillRunning;
    if (WaitPidfd(process.fd, graceMilliseconds)) return ProcessEnd::kEnded;
    // ESRCH means it ended just before the signal; the wait below then returns at once.
    if (!process.Signal(SIGKILL) && errno != ESRCH) return ProcessEnd::kStillRunning;
    return WaitPidfd(process.fd, graceMilliseconds) ? ProcessEnd::kKilled : ProcessEnd::kStillRunning;
}

bool TakeEnvironmentValue(const char* name, std::string& value) {
    const char* text = ::getenv(name);
    if (text == nullptr) return false;
    // Copied before unsetenv, after which the pointer from getenv may no longer be used.
    value = text;
    ::unsetenv(name);
    return true;
}

} // namespace platform
