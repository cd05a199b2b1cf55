// The terminal's one tick store, the free functions the other subsystems call on it, and the
// adapter's callbacks that feed it.

#include <atomic>
#include <vector>

#include "marketstore/tick_store.h"
#include "refdata/instrument_info.h"

namespace {

std::atomic<bool> g_tickIntakeRunning{false};
std::atomic<TickSink> g_klineSink{nullptr};

void FileTick(const TickRecord& tick, TickSink sink) {
    if (Tv_TickStore().OnDataDepth(tick) && sink) sink(tick);
}

} // namespace

TickStore& Tv_TickStore() {
    static TickStore store;
    return store;
}

std::string Tv_SubHqListData(const std::string& code, std::uintptr_t owner) {
    return Tv_TickStore().SubHqListData(code, owner);
}

std::string Tv_SubHqData(std::uintptr_t owner, const std::string& code, std::int32_t type) {
    return Tv_TickStore().SubHqData(owner, code, type);
}

std::int32_t Tv_UnSubHqListData(std::uintptr_t owner, const std::string& key) {
    return Tv_TickStore().UnSubHqListData(owner, key);
}

void Tv_UnSubHqData(std::uintptr_t owner, const std::string& key) {
    Tv_TickStore().UnSubHqData(owner, key);
}

std::string Tv_Hq_Sub_Code(const std::string& code) {
    return Tv_TickStore().HqSubCode(code);
}

std::string Tv_Hq_UnSub_Code(const std::string& code) {
    return Tv_TickStore().HqUnSubCode(code);
}

std::int32_t Tv_FilterCodeGetType(const TickRecord& tick) {
    return Tv_TickStore().FilterCodeGetType(tick);
}

bool Tv_ClearTickData(const std::string& key) {
    return Tv_TickStore().ClearTickData(key);
}

void Tv_DeleteTickStore() {
    Tv_TickStore().DeleteTickStore();
}

bool Tv_GetLastTickBar(const std::string& code, BarRecord& out) {
    return Tv_TickStore().GetLastTickBar(code, out);
}

bool Tv_GetTickDateRange(const std::string& key, std::string& first, std::string& last) {
    return Tv_TickStore().GetTickDateRange(key, first, last);
}

void Tv_SetTickIntake(bool running, TickSink klineSink) {
    g_klineSink.store(klineSink);
    g_tickIntakeRunning.store(running);
}

void Tv_Hq_DataCallBack(const TickRecord* tick) {
    if (tick == nullptr || !g_tickIntakeRunning.load(std::memory_order_acquire)) return;
    // The adapter's data thread is the only caller, so one buffer serves every tick.
    thread_local std::vector<TickRecord> aliases;
    aliases.clear(); // the lookup leaves the list as it was for ticks without an exchange
    CFuturesInstrumentInfo::MakeAliasTicks(*tick, aliases);
    const TickSink sink = g_klineSink.load(std::memory_order_relaxed);
    for (const TickRecord& alias : aliases)
        FileTick(alias, sink);
    FileTick(*tick, sink);
}

void Tv_Hq_MsgCallBack(const std::int32_t*) {}
