// TunesmithWorker, the optimiser's headless worker: one task of a grid run on the cluster.
// Usage: TunesmithWorker <run folder> [task]; the task defaults to SLURM_ARRAY_TASK_ID.

#include <cstdio>

#include "foundation/crash_handler.h"
#include "optimiser/worker/worker_task.h"

int main(int argc, char** argv) {
    Crash_InstallHandler("TUNESMITHWORKER");
    const std::int32_t task = Worker_TaskIndex(argc, argv);
    if (argc < 2 || task < 0) {
        std::fprintf(stderr, "usage: TunesmithWorker <run folder> [task]\n");
        return 2;
    }
    return Worker_RunTask(argv[1], task);
}
