#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "evaluation/combination/combination_list.h"
#include "evaluation/combination/group_rows.h"

// The threads of a combination run: a control thread that makes and deals the groups and the
// workers that evaluate them. All are made at once and live as long as the run object; between
// runs each waits for its own wake-up. Start, Finished and Collect belong to one thread (the
// window's); the two events come from the run's threads, so a window posts them on.
class CombinationRun {
public:
    // Evaluates group `number` (from 1) on a worker; a row the best rows admit is added there.
    using Evaluate = std::function<void(const Combination&, int number, BestGroups& best)>;
    struct Events {
        std::function<void(std::size_t total)> started; // the groups are made and dealt
        std::function<void()> workerDone;               // a worker came to the end of its share
    };

    CombinationRun(int maxWorkers, Evaluate evaluate, Events events);
    // Stops a run in progress (its results are dropped), wakes and joins every thread.
    ~CombinationRun();
    CombinationRun(const CombinationRun&) = delete;
    CombinationRun& operator=(const CombinationRun&) = delete;

    // Wakes the control thread for every group of k of n; false while a run is going on.
    bool Start(int n, int k);
    bool Running() const { return running_; }
    // Groups finished so far, summed over the workers.
    std::size_t Progress() const;
    // The number of groups once `started` came; 0 before.
    std::size_t Total() const { return total_.load(std::memory_order_acquire); }
    int WorkersUsed() const { return workersUsed_.load(std::memory_order_acquire); }
    // True once every group is done; the run then counts as over.
    bool Finished();
    // The shown list of the finished run (ranked, the best 1000).
    std::vector<GroupRow> Collect();
    // The groups of the last run in their order; read only while no run is going on.
    const std::vector<Combination>& Combinations() const { return combinations_; }

private:
    // An auto-reset event: a wake-up that comes before the wait is kept.
    struct Wake {
        std::mutex mutex;
        std::condition_variable cv;
        bool set = false;
        void Signal();
        bool WaitFor(const std::atomic<bool>& stop); // false when stopped
    };
    struct Worker {
        explicit Worker(KeptBar& bar) : best(kKeptGroups, &bar) {}
        Wake wake;
        WorkShare share;
        BestGroups best;
        std::atomic<std::size_t> done{0};
        std::thread thread;
    };

    void ControlLoop();
    void WorkerLoop(Worker& worker);

    Evaluate evaluate_;
    Events events_;
    WorkPlan plan_;
    std::atomic<bool> stop_{false};
    bool running_ = false; // the window thread's
    int n_ = 0, k_ = 0;    // written before the control thread is woken
    std::vector<Combination> combinations_;
    std::atomic<std::size_t> total_{0};
    std::atomic<int> workersUsed_{0};
    KeptBar bar_; // reset before the control thread is woken
    Wake controlWake_;
    std::thread control_;
    std::vector<std::unique_ptr<Worker>> workers_;
};
