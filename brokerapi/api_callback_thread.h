#pragma once

// The thread of a stand-in API object: it hands queued events to the object's callback
// interface one at a time and, while the object is not connected, tries to connect again
// after a pause, as the vendor APIs do after a lost front.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

template <class Spi> class ApiCallbackThread {
public:
    using Event = std::function<void(Spi&)>;
    using Clock = std::chrono::steady_clock;

    // How soon a failed or lost connection is tried again.
    static constexpr auto kReconnectDelay = std::chrono::milliseconds(100);

    ~ApiCallbackThread() { Stop(); }

    // Starts the thread once. `connect` runs on it, without the thread's lock, whenever the
    // object is not connected; it returns true after calling Connected.
    void Start(std::function<bool()> connect) {
        std::lock_guard guard(lock_);
        if (worker_.joinable()) return;
        connect_ = std::move(connect);
        worker_ = std::thread([this] { Run(); });
    }

    // Ends the thread; no callback runs once it returns. Never called from a callback.
    void Stop() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void SetSpi(Spi* spi) { spi_.store(spi); }

    void Post(Event event) {
        {
            std::lock_guard guard(lock_);
            events_.push_back(std::move(event));
        }
        wake_.notify_all();
    }

    // Connected now; `event` (the front-connected callback) is queued with the change.
    void Connected(Event event) {
        {
            std::lock_guard guard(lock_);
            connected_ = true;
            events_.push_back(std::move(event));
        }
        wake_.notify_all();
    }

    // The connection is gone: `event`, when given, is queued and a new try follows the pause.
    void Lost(Event event) {
        {
            std::lock_guard guard(lock_);
            connected_ = false;
            nextAttempt_ = Clock::now() + kReconnectDelay;
            if (event) events_.push_back(std::move(event));
        }
        wake_.notify_all();
    }

private:
    void Run() {
        std::unique_lock lock(lock_);
        while (!stopping_) {
            if (!events_.empty()) {
                Event event = std::move(events_.front());
                events_.pop_front();
                lock.unlock();
                if (Spi* spi = spi_.load()) event(*spi);
                lock.lock();
                continue;
            }
            if (!connected_ && Clock::now() >= nextAttempt_) {
                lock.unlock();
                const bool connected = connect_();
                lock.lock();
                if (!connected && !connected_) nextAttempt_ = Clock::now() + kReconnectDelay;
                continue;
            }
            if (connected_)
                wake_.wait(lock);
            else
                wake_.wait_until(lock, nextAttempt_);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Event> events_;
    std::atomic<Spi*> spi_{nullptr};
    std::function<bool()> connect_;
    bool connected_ = false;
    bool stopping_ = false;
    Clock::time_point nextAttempt_{};
    std::thread worker_;
};
