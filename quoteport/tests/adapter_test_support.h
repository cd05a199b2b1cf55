#pragma once

// What the adapter's tests share: a program folder of their own, a host that records what the
// adapter delivers, waiting with a time limit, and local times.
//
// TickRecord's fields are checked as values (+tick.last): gtest binds references, and a packed
// double has no aligned address to bind to.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/time_helpers.h"
#include "platform/process.h"
#include "platform/program_dir.h"
#include "records/tick_record.h"
#include "tools/testing/test_deadline.h"
#include "tools/testing/thread_cpu.h"

namespace quoteport::test {

using namespace std::chrono_literals;

// This process's program folder: a fresh folder, made the program folder once.
inline std::string ProgramFolder() {
    struct Folder {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("quoteport-test-" + std::to_string(platform::CurrentProcessId()));
        Folder() {
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path / "config");
            std::filesystem::create_directories(path / "system/error");
            platform::SetProgramDirForTesting(path.string());
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return platform::ProgramDir();
}

inline void WriteProgramFile(const std::string& relative, const std::string& text) {
    std::ofstream(ProgramFolder() + relative, std::ios::binary | std::ios::trunc) << text;
}

inline void RemoveProgramFile(const std::string& relative) {
    std::error_code ignored;
    std::filesystem::remove(ProgramFolder() + relative, ignored);
}

inline std::string ReadProgramFile(const std::string& relative) {
    std::ifstream in(ProgramFolder() + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string AdapterLogText() {
    return ReadProgramFile("system/error/formula.txt");
}

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    return suite_testing::WaitUntil(done, timeout);
}

// Threads of this process. A sanitizer's runtime starts a helper thread along with the first
// thread of the process: one thread is made and joined first so that it is counted from the start.
inline std::size_t ThreadCount() {
    static const bool helperStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)helperStarted;
    return testsupport::CurrentThreadIds().size();
}

// The local time of a "YYYY-MM-DD hh:mm:ss" text.
inline std::chrono::system_clock::time_point LocalTime(const std::string& text) {
    return std::chrono::system_clock::from_time_t(Fun_ParseDateTimeFull(text));
}

// A host that records every tick and status code the adapter hands it.
class RecordingHost {
public:
    static RecordingHost& Instance() {
        static RecordingHost host;
        return host;
    }
    static void OnTick(const TickRecord* tick) {
        std::lock_guard guard(Instance().lock_);
        Instance().ticks_.push_back(*tick);
    }
    static void OnStatus(const std::int32_t* code) {
        std::lock_guard guard(Instance().lock_);
        Instance().statuses_.push_back(*code);
    }
    std::vector<TickRecord> Ticks() {
        std::lock_guard guard(lock_);
        return ticks_;
    }
    std::vector<std::int32_t> Statuses() {
        std::lock_guard guard(lock_);
        return statuses_;
    }
    bool HasStatus(std::int32_t code) {
        std::lock_guard guard(lock_);
        return std::find(statuses_.begin(), statuses_.end(), code) != statuses_.end();
    }
    void Clear() {
        std::lock_guard guard(lock_);
        ticks_.clear();
        statuses_.clear();
    }

private:
    std::mutex lock_;
    std::vector<TickRecord> ticks_;
    std::vector<std::int32_t> statuses_;
};

} // namespace quoteport::test
