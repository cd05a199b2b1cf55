/*
 * Hands out equal-sized buffers from a free list and makes a new one only when the list is empty
 * and the limit allows it. owned_ keeps each buffer until the pool ends, while m_blocks holds
 * plain pointers to the free ones, so a buffer in use stands in owned_ alone. Release refills the
 * list and wakes one waiter. One mutex guards both lists and the count.
 */
#include "foundation/mem_pool.h"

#include <algorithm>

#include "foundation/log_writer.h"

namespace {
long long AddressText(const char* p) {
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(p));
}
} // namespace

CMemPoolFix::CMemPoolFix(std::int32_t blockSize, std::int32_t maximum)
    : blockSize_(blockSize), maximum_(maximum) {
    m_blocks.reserve(kMaximum);
    owned_.reserve(kMaximum);
}

// Buffers still held by callers are freed too: they are owned here, and nothing may run after
// the pool's own end.
CMemPoolFix::~CMemPoolFix() = default;

CMemPoolFix& CMemPoolFix::Instance() {
    static CMemPoolFix pool;
    return pool;
}

char* CMemPoolFix::Get(const char* caller) {
    return Wait(caller, std::chrono::milliseconds(0));
}

char* CMemPoolFix::Wait(const char* caller, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    // A maximum of 0 sets no limit, so such a pool is never full.
    const auto full = [this] { return m_blocks.empty() && maximum_ != 0 && m_allocated >= maximum_; };
    if (full() && timeout.count() > 0) {
        File_Log("CMemPoolFix::Get", "没有空闲的大数据块, 等待 %s\r\n", caller ? caller : "");
        // Waiting lets go of the lock, so Release can get in. The condition is tested again after
        // a wake-up because another caller may have taken the buffer first; a timeout falls
        // through to the nullptr below.
        released_.wait_for(guard, timeout, [&] { return !full(); });
    }
    // Counted before the take, so the logged number includes the buffer going out.
    const int freeCount = static_cast<int>(m_blocks.size());
    if (freeCount > 3) {
        File_Log("CMemPoolFix::Get", "CMemPoolFix::Get()=%s\r\n", caller ? caller : "");
        File_Log("CMemPoolFix::Get", "1Get大数据分配的个数m_blocks =%d \r\n", freeCount);
    }
    if (m_blocks.empty()) {
        if (maximum_ != 0 && m_allocated >= maximum_) return nullptr;
        ++m_allocated;
        File_Log("CMemPoolFix::Get", "无内存分配了,重新new  m_allocated=%d \r\n", m_allocated);
        owned_.push_back(std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(blockSize_)));
        return owned_.back().get();
    }
    char* buffer = m_blocks.back();
    m_blocks.pop_back();
    if (freeCount > 3)
        File_Log("CMemPoolFix::Get", "2Get大数据分配的个数m_blocks =%d ptr=%lld\r\n", freeCount,
                 AddressText(buffer));
    return buffer;
}

int CMemPoolFix::Release(char* buffer) {
    std::lock_guard guard(lock_);
    const bool ours = std::any_of(owned_.begin(), owned_.end(),
                                  [buffer](const auto& block) { return block.get() == buffer; });
    // nullptr is refused as well, since owned_ holds no null entry.
    if (!ours || std::find(m_blocks.begin(), m_blocks.end(), buffer) != m_blocks.end()) {
        File_Log("CMemPoolFix::Release", "refused buffer ptr=%lld\r\n", AddressText(buffer));
        return -1;
    }
    m_blocks.push_back(buffer);
    released_.notify_one();
    const int freeCount = static_cast<int>(m_blocks.size());
    if (freeCount > 3)
        File_Log("CMemPoolFix::Release", "Release释放 大数据分配的个数m_blocks =%d ptr=%lld\r\n", freeCount,
                 AddressText(buffer));
    return 0;
}

std::int32_t CMemPoolFix::Allocated() const {
    std::lock_guard guard(lock_);
    return m_allocated;
}

std::int32_t CMemPoolFix::FreeCount() const {
    std::lock_guard guard(lock_);
    return static_cast<std::int32_t>(m_blocks.size());
}
