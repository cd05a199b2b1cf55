/*
 * Runs a grid as a Slurm job array by starting the command-line clients and reading what they
 * print. Optimise_ReadClusterSettings decides from the ini file whether the cluster is used at
 * all. SlurmJob::Submit then starts the array and keeps its id, InQueue looks for that id in the
 * queue listing, and Cancel withdraws the job and waits until it has left the queue. An empty id
 * means that no job is held, which makes InQueue and Cancel return at once.
 */
#include "optimiser/slurm_cluster.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <thread>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "platform/fd_io.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/shell_command.h"

namespace optimiser {
namespace {

constexpr const char* kTag = "optimiser::SlurmJob";
constexpr const char* kSection = "Optimiser";
constexpr std::size_t kMaxOutput = 1u << 20;

// The client's full path from the PATH; empty when none is found.
std::string FindClient(const char* name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        const std::string candidate = std::string(rest.substr(0, colon)) + "/" + name;
        // An empty PATH entry would stand for the current directory and is passed over.
        if (colon > 0 && access(candidate.c_str(), X_OK) == 0) return candidate;
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return {};
}

// Runs a Slurm client with its standard output read back: its exit code, -1 when it could not
// be started.
int RunClient(const char* name, const std::vector<std::string>& args, std::string& output) {
    output.clear();
    const std::string program = FindClient(name);
    if (program.empty()) {
        output = std::string(name) + " not found on the PATH";
        return -1;
    }
    std::optional<platform::Pipe> pipe = platform::Pipe::Create();
    if (!pipe) return -1;
    const pid_t pid = platform::StartProgramWithOutput(program, args, pipe->WriteFd());
    // The parent's copy of the write end has to go, or the read loop would never see the end of
    // the output.
    pipe->CloseWrite();
    if (pid < 0) return -1;
    platform::UniqueFd in(pipe->ReleaseRead());
    char buffer[4096];
    for (;;) {
        const std::ptrdiff_t n = read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Beyond 1 MiB the output is still read but dropped, so a client with much to print does
        // not block on a full pipe.
        if (output.size() < kMaxOutput) output.append(buffer, static_cast<std::size_t>(n));
    }
    // Waiting comes after the reading for the same reason: a client blocked on a full pipe would
    // never exit.
    return platform::WaitProgram(pid);
}

bool IsJobId(std::string_view text) {
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && id > 0;
}

} // namespace

std::optional<ClusterSettings> Optimise_ReadClusterSettings(const std::string& iniPath) {
    // Without a value the caller learns that no cluster is configured; only the exact text "slurm"
    // selects it.
    if (iniPath.empty() || File_ReadProfileString(kSection, "Backend", iniPath) != "slurm") return std::nullopt;
    ClusterSettings settings;
    settings.runFolder = File_ReadProfileString(kSection, "RunFolder", iniPath);
    if (settings.runFolder.empty()) settings.runFolder = File_GetFullPath("system/optimise");
    settings.partition = File_ReadProfileString(kSection, "Partition", iniPath);
    settings.workerPath = File_ReadProfileString(kSection, "Worker", iniPath);
    const std::string tasks = File_ReadProfileString(kSection, "Tasks", iniPath);
    std::int32_t n = 0;
    // A missing, unreadable or non-positive number keeps the default of the settings.
    if (std::from_chars(tasks.data(), tasks.data() + tasks.size(), n).ec == std::errc() && n > 0) settings.tasks = n;
    return settings;
}

std::string Optimise_WorkerProgramPath(const ClusterSettings& settings) {
    return settings.workerPath.empty() ? File_GetFullPath("TunesmithWorker") : settings.workerPath;
}

// A job still held is cancelled with its owner, which can block for about ten seconds.
SlurmJob::~SlurmJob() {
    if (!id_.empty()) Cancel(std::chrono::seconds(10));
}

bool SlurmJob::Submit(const ClusterSettings& settings, const std::string& folder, std::int32_t tasks,
                      std::string& error) {
    // The array counts from 0, so 4 tasks become 0-3 and `tasks` must be at least 1. Slurm puts
    // the task's index in place of %a, which gives each task its own log.
    std::vector<std::string> args{"--parsable",
                                  "--array=0-" + std::to_string(tasks - 1),
                                  "--job-name=tunesmith",
                                  "--chdir=" + folder,
                                  "--output=" + folder + "/task-%a.log",
                                  "--cpus-per-task=1"};
    if (!settings.partition.empty()) args.push_back("--partition=" + settings.partition);
    // A batch script is a shell script: the two words are quoted, so a folder name is never a command.
    args.push_back("--wrap=exec " + platform::ShellQuote(Optimise_WorkerProgramPath(settings)) + " " +
                   platform::ShellQuote(folder));
    std::string output;
    const int code = RunClient("sbatch", args, output);
    // --parsable answers "<id>" or "<id>;<cluster>".
    std::string id = output.substr(0, output.find_first_of(";\n"));
    // An exit code of 0 is not enough, because the id is later compared with the queue listing:
    // "123;main" gives 123, while any other text is refused.
    if (code != 0 || !IsJobId(id)) {
        error = "sbatch: " + output.substr(0, 400);
        File_Log(kTag, "提交失败 %s", error.c_str());
        return false;
    }
    id_ = std::move(id);
    File_Log(kTag, "作业 %s 已提交, %d 个任务", id_.c_str(), tasks);
    return true;
}

bool SlurmJob::InQueue() const {
    if (id_.empty()) return false;
    // When the listing fails, the job counts as still queued: its state is unknown, and a false
    // would tell the caller that it had ended.
    std::string output;
    // Every job's array id: a finished job's id may be unknown to squeue -j, which then fails.
    if (RunClient("squeue", {"--noheader", "--format=%F"}, output) != 0) return true;
    std::size_t from = 0;
    while (from < output.size()) {
        const std::size_t end = std::min(output.find('\n', from), output.size());
        std::string_view line(output.data() + from, end - from);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        // The whole line is compared, so job 123 is not found in a line reading 1234.
        if (line == id_) return true;
        from = end + 1;
    }
    return false;
}

bool SlurmJob::Cancel(std::chrono::milliseconds wait) {
    if (id_.empty()) return true;
    std::string output;
    // The exit code is not looked at; the queue decides whether the cancelling worked.
    RunClient("scancel", {id_}, output);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (InQueue()) {
        // Tested after a look at the queue, so even a wait of 0 asks once. On a timeout the id
        // stays, and a later Cancel or the destructor tries again.
        if (std::chrono::steady_clock::now() >= deadline) {
            File_Log(kTag, "作业 %s 取消后仍在队列中", id_.c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    File_Log(kTag, "作业 %s 已取消", id_.c_str());
    id_.clear();
    return true;
}

} // namespace optimiser
