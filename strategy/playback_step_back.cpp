// One step back of a paused playback: the newest bar leaves the view's series and every entry's
// data, then the replay goes on from that bar and the view is recalculated.

#include <chrono>
#include <span>

#include "foundation/log_writer.h"
#include "refdata/replay_db.h"
#include "strategy/history_calc.h"
#include "strategy/playback.h"
#include "strategy/playback_internal.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"

namespace {

constexpr auto kParkWait = std::chrono::seconds(2);
constexpr std::int32_t kStepBackBars = 300;

std::atomic<std::int64_t> g_removedBarTime{0};

// The description's references are read-only views of tables the entry owns; the step back
// edits those tables, under the engine lock.
template <class T> std::vector<T>* Owned(const std::vector<T>* view) {
    return const_cast<std::vector<T>*>(view);
}

template <class T> void DropLast(std::vector<T>* list) {
    if (list && !list->empty()) list->pop_back();
}

// Drops the last element when it belongs to the removed bar.
template <class T> void DropLastAt(std::vector<T>* list, std::int64_t time) {
    if (list && !list->empty() && static_cast<std::int64_t>(list->back().time) == time) list->pop_back();
}

void DropNewestBar(PolicyInfo& entry, std::int64_t time) {
    const IndicatorInfo& info = *entry.info;
    const auto outputs = std::span(info.outputs).first(static_cast<std::size_t>(info.outputCount));
    if (!outputs.empty() && outputs.front().targetStyle == kStyleKline) {
        for (const IndicatorOutput& output : outputs)
            DropLast(Owned(output.kline));
        return;
    }
    for (const IndicatorOutput& output : outputs) {
        switch (output.targetStyle) {
        case kStyleLine:
            DropLast(Owned(output.line));
            break;
        case kStylePerBar:
            DropLastAt(Owned(output.perBar), time);
            break;
        case kStyleFills:
            DropLastAt(Owned(output.fills), time);
            break;
        default:
            break;
        }
    }
    if (!entry.bound.empty()) DropLast(&entry.bound[0]->bars);
}

} // namespace

int Pm_PlayBackDelLastBar() {
    const ViewKey key = Pm_CurrentPlaybackKey();
    PmLockGuard lock(L"Pm_PlayBackDelLastBar");
    // Nothing removed is a failure: the recalculation that follows must not run on it.
    const std::vector<int> positions = Pm_LivePositions(key);
    if (!Pm_HasView(key) || positions.empty()) return -1;
    const PolicyInfo* first = Pm_FindEntry(key, positions.front());
    const auto store = Pm_KlineStore();
    std::int64_t removed = -1;
    if (first && !first->bound.empty() && store)
        store->EditLiveBars(first->bound[0]->text3, [&removed](std::vector<BarRecord>& bars) {
            if (bars.empty()) return;
            removed = static_cast<std::int64_t>(bars.back().time);
            bars.pop_back();
        });
    if (removed < 0) return -2;
    for (int position : positions)
        if (PolicyInfo* entry = Pm_FindEntry(key, position);
            entry && entry->info && Pm_EntryHasData(*entry, 1))
            DropNewestBar(*entry, removed);
    g_removedBarTime = removed;
    Pm_SetStepBackMark(true);
    return 0;
}

void Pm_PlayBackBack(ViewKey key, std::int64_t time) {
    if (!Pm_TakeStepBackMark()) return;
    if (!Pm_HasView(key) || Pm_LivePositions(key).empty()) return;
    // The replay reader belongs to the playback thread: it is moved only while the thread waits.
    PlayBackInfo& info = Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey());
    if (!info.hasThread || info.WaitParked(kParkWait)) {
        const std::int32_t index =
            Data_ReadIndexFromTradeTimeFromDb(static_cast<double>(g_removedBarTime.load()));
        File_Log("Pm_PlayBackBack", "index=%d", index);
    } else {
        File_Log("Pm_PlayBackBack", "回放没有暂停,不能后退");
    }
    Pm_ResetViewBars(Pm_CurrentPlaybackKey());
    Pm_UseHisCalPolicyFromKbarNum(time, kStepBackBars, 1, key);
}
