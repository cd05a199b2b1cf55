#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "terminal/quotes/quotation_list_ctrl.h"
#include "ui_fixture.h"

using namespace Qt::StringLiterals;

// ThreadSanitizer's suppressions for this program (unused in other builds). Painting while the
// test waits makes Qt hand work to its own thread pool: Qt allocates on the GUI thread and frees
// or moves the memory on a pooled thread, passing it through Qt's futex-based mutexes, which TSan
// cannot see inside the uninstrumented Qt libraries. Every report was of that kind: both accesses
// made by Qt itself (its calls of malloc, free, memmove), one side on a thread Qt's pool started.
// So the sanitizer does not watch the memory calls the Qt libraries make; every access of this
// program's own code, the feeder thread's and the GUI thread's, stays watched.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n";
}

namespace quotes_test {
namespace {

using QuotesThreadsTest = QuotesUiTest;

// Ticks arrive on the refresh thread while the UI thread makes, fills, empties, reloads and
// destroys lists and repaints them.
TEST_F(QuotesThreadsTest, TicksFromAnotherThreadWhileRowsRebuild) {
    Container container;
    const char* codes[] = {"au2406", "cu2405", "rb2405", "rb2410", "ru2409", "ruZL", "m2405", "IF2405"};
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread feeder([&] {
        TickRecord tick{};
        for (long n = 0; !stop.load(); ++n) {
            TickRecord_SetText(tick.code, codes[n % std::size(codes)]);
            tick.last = 3000.0 + static_cast<double>(n % 97);
            tick.preSettlement = 3040;
            Quote_DispatchTick(tick);
            sent.fetch_add(1);
        }
    });
    Json::Value page(Json::objectValue);
    std::uint64_t seenTicks = 0;
    for (int round = 0; round < 40; ++round) {
        auto list = std::make_unique<CZEPQuotationListCtrl>();
        ASSERT_EQ(list->Create(QRect(3, 3, 1200, 500), &container, round), 1);
        list->FillByMarket(round % 2 ? u"上期所"_s : u"全部主力"_s);
        list->RefreshVisibleRows();
        if (round == 0) list->SaveContracts(page);
        list->SetSelectedRange(1, 2, list->GetRowCount() - 1, 21);
        list->DeleteContracts();
        list->LoadContracts(page);
        ASSERT_TRUE(ui::test::WaitUntil([&] {
            list->RefreshVisibleRows();
            for (int i = 0; i < list->Rows().Count(); ++i) {
                TickRecord tick;
                std::uint64_t version = 0;
                if (list->Rows().ReadTick(i, tick, version) && version > 0) return true;
            }
            return false;
        }));
        seenTicks += list->CellsWritten();
        list->DestroyWindow();
    }
    stop = true;
    feeder.join();
    EXPECT_GT(sent.load(), 0);
    EXPECT_GT(seenTicks, 0u);
}

} // namespace
} // namespace quotes_test
