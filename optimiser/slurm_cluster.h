#pragma once

// The Slurm back end of the optimiser: a grid run submitted as one job array (sbatch --array),
// each task a headless worker that back-tests its block of the grid; stop is scancel. The
// commands are Slurm's own clients, found on the PATH and started without a shell, so nothing
// from the settings is read as a command.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace optimiser {

// The [Optimiser] section of config.ini. Backend=slurm chooses the cluster; local threads are
// the default.
struct ClusterSettings {
    std::string runFolder;  // a folder every node sees; each run makes one of its own in it
    std::string partition;  // empty: the cluster's default partition
    std::int32_t tasks = 0; // tasks of the array; 0: the engine's worker count
    std::string workerPath; // the worker program; empty: TunesmithWorker in the program folder
};

// The cluster settings of the INI file, none when its back end is not "slurm". RunFolder
// defaults to the program folder's "system/optimise".
std::optional<ClusterSettings> Optimise_ReadClusterSettings(const std::string& iniPath);

std::string Optimise_WorkerProgramPath(const ClusterSettings& settings);

class SlurmJob {
public:
    SlurmJob() = default;
    SlurmJob(const SlurmJob&) = delete;
    SlurmJob& operator=(const SlurmJob&) = delete;
    ~SlurmJob();

    // Submits `tasks` tasks of the worker over the run folder; false with Slurm's reason.
    bool Submit(const ClusterSettings& settings, const std::string& folder, std::int32_t tasks,
                std::string& error);
    // Whether squeue still lists a task of the job; true while it cannot tell (the controller
    // does not answer), so a run is never ended by a moment's silence.
    bool InQueue() const;
    // scancel, then waits until squeue lists no task of the job, at most `wait`; false when the
    // job is still listed then.
    bool Cancel(std::chrono::milliseconds wait);
    const std::string& Id() const { return id_; }

private:
    std::string id_;
};

} // namespace optimiser
