// The static mode of a playback: the view's own period of history, file by file, fed into the
// view's series and formulas as fast as the files can be read.

#include <cstring>
#include <fstream>
#include <vector>

#include "foundation/debug_print.h"
#include "foundation/mem_pool.h"
#include "marketstore/tick_store.h"
#include "strategy/history_calc.h"
#include "strategy/playback.h"
#include "strategy/playback_internal.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"
#include "trading/books/trading_core.h"

namespace {

constexpr std::size_t kReadRecords = 40000;

// The series the view's playback entries of the contract and period are bound to: a K-line
// series, or the tick series for period 0. Empty when the view has none.
std::string TargetSeriesKey(const PlayBackInfo& info) {
    const ViewKey key = info.viewKey;
    PmLockGuard lock(L"Pm_SinglePeriodTest");
    for (int position : Pm_LivePositions(key)) {
        const PolicyInfo* entry = Pm_FindEntry(key, position);
        if (!entry || entry->kind != 1 || entry->bound.empty()) continue;
        const DataSourceRecord& main = *entry->bound[0];
        if (main.code == info.code && main.kind == info.period)
            return info.period != 0 ? main.text3 : main.text2;
    }
    return {};
}

class RecordFeed {
public:
    RecordFeed(PlayBackInfo& info, std::string seriesKey, std::shared_ptr<strategy::KlineStorePort> store)
        : info_(info), seriesKey_(std::move(seriesKey)), store_(std::move(store)) {}

    // One record of a file, in place: into the series, to the callback and through the view.
    void Play(BarRecord& record) {
        Pm_PutPlaybackCode(record, info_.code);
        if (info_.period != 0) {
            // History bars carry no quotes: the bar's range stands in for them.
            record.bidPrice = record.low;
            record.askPrice = record.high;
            store_->EditLiveBars(seriesKey_,
                                 [&record](std::vector<BarRecord>& bars) { bars.push_back(record); });
        } else {
            Tv_TickStore().OnHisDataDepth(seriesKey_, record);
        }
        if (info_.callback) info_.callback(kPlaybackRecordKind, &record, info_.viewKey);
        Pm_PlayBackCalPolicy(info_.viewKey, record);
        ++info_.progress;
    }

    // Reads the file in chunks into the buffer and plays them; false when it cannot be opened.
    bool PlayFile(const std::string& path, char* buffer, std::size_t files) {
        std::memset(buffer, 0, kReadRecords * sizeof(BarRecord));
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        auto* records = reinterpret_cast<BarRecord*>(buffer);
        while (info_.runFlag) {
            in.read(buffer, static_cast<std::streamsize>(kReadRecords * sizeof(BarRecord)));
            const auto count = static_cast<std::size_t>(in.gcount()) / sizeof(BarRecord);
            if (count == 0) {
                Sys_DebugPrint("Pm_SinglePeriodTest count <=0 %s\r\n", path.c_str());
                break;
            }
            if (info_.maxProgress == -1) info_.maxProgress = static_cast<std::int32_t>(count * files);
            for (std::size_t i = 0; i < count && info_.runFlag; ++i) {
                info_.WaitWhilePaused();
                if (info_.runFlag) Play(records[i]);
            }
        }
        return true;
    }

private:
    PlayBackInfo& info_;
    const std::string seriesKey_;
    const std::shared_ptr<strategy::KlineStorePort> store_;
};

} // namespace

int Pm_StaticHistoryPlayback(PlayBackInfo& info) {
    const std::string start = Pm_PlaybackDay(info.startTime);
    std::string end = Pm_PlaybackDay(info.endTime);
    Pm_LimitPlaybackEnd(start, end, info.period / 60);
    info.endTime = end;
    Pm_SinglePeriodTest(info);
    Trade_EndHistoryRun();
    Sys_DebugPrint("Pm_StaticHistoryPlayback g_PlayBackInfoMap[pbInfo.ptr].hThread=%d退出\r\n",
                   info.hThread.joinable() ? 1 : 0);
    Pm_MarkPlaybackEnded(info);
    Sys_DebugPrint("Pm_StaticHistoryPlayback 退出发送CALLBACK  \r\n");
    if (info.callback) info.callback(kPlaybackEndKind, nullptr, info.viewKey);
    info.MarkThreadDone();
    return 1;
}

void Pm_SinglePeriodTest(PlayBackInfo& info) {
    if (!Pm_HasView(info.viewKey) || !info.runFlag) return;
    const std::string seriesKey = TargetSeriesKey(info);
    const auto store = Pm_KlineStore();
    if (seriesKey.empty()) return;
    if (info.period != 0 && (!store || !store->EditLiveBars(seriesKey, nullptr))) return;
    Sys_DebugPrint("Pm_SinglePeriodTest 获取数据\r\n");
    std::vector<std::string> files;
    Pm_RequestHisData(files, info.period, info.code, Pm_PlaybackDay(info.startTime), info.endTime);
    if (files.empty()) return;
    foundation::PoolBuffer buffer(CMemPoolFix::Instance(), "Pm_SinglePeriodTest");
    if (!buffer) return;
    RecordFeed feed(info, seriesKey, store);
    // The list comes newest day first; the series and the formulas take the days in time order.
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        // A file that cannot be read ends the run: later ones would leave a gap in the series.
        if (!info.runFlag || !feed.PlayFile(*file, buffer.get(), files.size())) break;
    }
    Sys_DebugPrint("Pm_SinglePeriodTest 退出了\r\n");
}
