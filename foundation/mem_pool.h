#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Fixed-size buffers for bar arrays (40001 records of 98 bytes). Buffers come back on a free
// list and are reused last-in first-out, so the most recently touched pages go out next; none
// is given back to the system while the program runs, and at most `maximum` exist at once.
class CMemPoolFix {
public:
    static constexpr std::int32_t kBlockSize = 40001 * 98; // 3920098 bytes
    static constexpr std::int32_t kMaximum = 30;
    // How long a reader that needs a buffer waits for one before it fails.
    static constexpr std::chrono::seconds kReaderWait{60};

    explicit CMemPoolFix(std::int32_t blockSize = kBlockSize, std::int32_t maximum = kMaximum);
    ~CMemPoolFix();
    CMemPoolFix(const CMemPoolFix&) = delete;
    CMemPoolFix& operator=(const CMemPoolFix&) = delete;

    // The process-wide pool.
    static CMemPoolFix& Instance();

    // A buffer of the block size (uninitialised), or nullptr when none is free and the maximum
    // number exists. `caller` names the caller in the log.
    char* Get(const char* caller);
    // The same, waiting at most `timeout` for a buffer to come back when none is free.
    char* Wait(const char* caller, std::chrono::milliseconds timeout);
    // Puts a buffer got from this pool back on the free list; answers 0. A buffer that is
    // already free or not the pool's own is refused (answer -1) so it never has two owners.
    int Release(char* buffer);

    std::int32_t BlockSize() const { return blockSize_; }
    std::int32_t Allocated() const;
    std::int32_t FreeCount() const;

private:
    const std::int32_t blockSize_;
    const std::int32_t maximum_;
    std::int32_t m_allocated = 0;
    std::vector<char*> m_blocks;                 // free list
    std::vector<std::unique_ptr<char[]>> owned_; // every buffer ever made
    mutable std::mutex lock_;
    std::condition_variable released_;
};

namespace foundation {

// Holds one pool buffer and gives it back when it goes out of scope.
class PoolBuffer {
public:
    PoolBuffer(CMemPoolFix& pool, const char* caller) : pool_(pool), data_(pool.Get(caller)) {}
    // Waits at most `timeout` for a buffer; empty when none came back meanwhile.
    PoolBuffer(CMemPoolFix& pool, const char* caller, std::chrono::milliseconds timeout)
        : pool_(pool), data_(pool.Wait(caller, timeout)) {}
    ~PoolBuffer() {
        if (data_) pool_.Release(data_);
    }
    PoolBuffer(const PoolBuffer&) = delete;
    PoolBuffer& operator=(const PoolBuffer&) = delete;
    char* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    CMemPoolFix& pool_;
    char* data_;
};

} // namespace foundation
