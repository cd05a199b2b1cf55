#include "evaluation/combination/combination_run.h"

#include <pthread.h>

#include <string>

namespace {

// Named for the process's thread list (at most 15 characters).
void NameThread(const std::string& name) {
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace

void CombinationRun::Wake::Signal() {
    {
        std::lock_guard lock(mutex);
        set = true;
    }
    cv.notify_one();
}

bool CombinationRun::Wake::WaitFor(const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return set || stop.load(); });
    set = false;
    return !stop.load();
}

CombinationRun::CombinationRun(int maxWorkers, Evaluate evaluate, Events events)
    : evaluate_(std::move(evaluate)), events_(std::move(events)), plan_(maxWorkers) {
    control_ = std::thread([this] {
        NameThread("GroupControl");
        ControlLoop();
    });
    for (int w = 0; w < plan_.MaxWorkers(); ++w) {
        workers_.push_back(std::make_unique<Worker>(bar_));
        Worker& worker = *workers_.back();
        worker.thread = std::thread([this, &worker, w] {
            NameThread("GroupWorker" + std::to_string(w + 1));
            WorkerLoop(worker);
        });
    }
}

CombinationRun::~CombinationRun() {
    stop_ = true;
    // Each wake's lock is taken before the notify, so a thread between its check and its wait
    // cannot miss the stop.
    controlWake_.Signal();
    for (const auto& worker : workers_)
        worker->wake.Signal();
    control_.join();
    for (const auto& worker : workers_)
        worker->thread.join();
}

bool CombinationRun::Start(int n, int k) {
    if (running_) return false;
    running_ = true;
    total_.store(0, std::memory_order_release);
    workersUsed_.store(0, std::memory_order_release);
    for (const auto& worker : workers_) {
        worker->done.store(0, std::memory_order_relaxed);
        worker->best.Take();
        worker->share = {};
    }
    bar_.Reset();
    n_ = n;
    k_ = k;
    controlWake_.Signal();
    return true;
}

void CombinationRun::ControlLoop() {
    while (controlWake_.WaitFor(stop_)) {
        combinations_ = EnumerateCombinations(n_, k_);
        const std::vector<WorkShare> shares = plan_.Distribute(combinations_.size());
        for (std::size_t w = 0; w < shares.size(); ++w)
            workers_[w]->share = shares[w];
        // The total first: a reader that sees the workers in use sees it.
        total_.store(combinations_.size(), std::memory_order_release);
        workersUsed_.store(static_cast<int>(shares.size()), std::memory_order_release);
        if (events_.started) events_.started(combinations_.size());
        for (std::size_t w = 0; w < shares.size(); ++w)
            workers_[w]->wake.Signal();
    }
}

void CombinationRun::WorkerLoop(Worker& worker) {
    while (worker.wake.WaitFor(stop_)) {
        // The share is the window thread's again once the last count is out.
        const WorkShare share = worker.share;
        std::size_t done = 0;
        for (std::size_t i = share.begin; i < share.end && !stop_.load(); ++i) {
            evaluate_(combinations_[i], static_cast<int>(i) + 1, worker.best);
            // Released after the row is kept: a reader that sees the count sees the row.
            worker.done.store(++done, std::memory_order_release);
        }
        if (events_.workerDone) events_.workerDone();
    }
}

std::size_t CombinationRun::Progress() const {
    std::size_t sum = 0;
    for (const auto& worker : workers_)
        sum += worker->done.load(std::memory_order_acquire);
    return sum;
}

bool CombinationRun::Finished() {
    if (!running_ || workersUsed_.load(std::memory_order_acquire) == 0 || Progress() < Total()) return false;
    running_ = false;
    return true;
}

std::vector<GroupRow> CombinationRun::Collect() {
    std::vector<std::vector<GroupRow>> lists;
    for (const auto& worker : workers_)
        lists.push_back(worker->best.Take());
    return Group_RankResults(std::move(lists));
}
