// A chart scrolled past its oldest bar asks for older history: the container pages the chart's
// contract and cycle further back into the real K-line store from the history stand-in, and the
// main window's switchboard recalculates the chart's formulas over it.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "charts/container/tests/container_fixture.h"
#include "refdata/chunk_cache.h"
#include "refdata/tests/history_fixture.h"
#include "terminal/app/main_messages.h"
#include "terminal/workspace/zep_wnd.h"

namespace chart_history_test {
namespace {

using container_test::ContainerTest;
using standin::Rule;

constexpr char kCode[] = "rb2405";
constexpr int kChunkBars = 1000; // a chart's load asks for 1000 one-minute bars

double At(const char* compact) {
    return static_cast<double>(Fun_ParseDateTimeCompact(compact));
}

// The terminal's K-line store, with what the history road does to it seen on the way.
class WatchedStore : public strategy::KlineStorePort {
public:
    std::function<void()> onHistory;                           // a batch of older bars arrives
    std::function<void()> onRead;                              // a recalculation reads the series
    std::vector<std::pair<std::int64_t, bool>> reachQuestions; // (time, answer)

    std::string AddKLine(ViewKey view, std::int32_t period, std::int32_t priceSource, std::int32_t ownerKind,
                         std::int32_t edition, const std::string& code) override {
        return store_->AddKLine(view, period, priceSource, ownerKind, edition, code);
    }
    bool DeleteKLine(const std::string& key) override { return store_->DeleteKLine(key); }
    void ClearData(const std::string& key) override { store_->ClearData(key); }
    bool UpdateKLine(DataSourceRecord& record, std::vector<BarRecord>& out) override {
        return store_->UpdateKLine(record, out);
    }
    bool CopyKLine(DataSourceRecord& record) override { return store_->CopyKLine(record); }
    bool ReadKLine(DataSourceRecord& record,
                   const std::function<void(const BarRecord*, std::size_t, std::size_t)>& take) override {
        if (onRead) onRead();
        return store_->ReadKLine(record, take);
    }
    bool AddHisData(const std::string& key, const BarRecord* bars, std::size_t count, bool fix) override {
        if (onHistory) onHistory();
        return store_->AddHisData(key, bars, count, fix);
    }
    bool LastBarDayStart(const std::string& key, std::int64_t time) override {
        const bool reached = store_->LastBarDayStart(key, time);
        reachQuestions.emplace_back(time, reached);
        return reached;
    }
    std::string WriteDataDirFile(const std::string& code, std::int32_t period) override {
        return store_->WriteDataDirFile(code, period);
    }
    bool FeedSeries(const std::string& key, const BarRecord& bar, bool finished) override {
        return store_->FeedSeries(key, bar, finished);
    }
    bool EditLiveBars(const std::string& key,
                      const std::function<void(std::vector<BarRecord>&)>& work) override {
        return store_->EditLiveBars(key, work);
    }
    bool LendBars(DataSourceRecord& record) override { return store_->LendBars(record); }
    void ReturnBars(DataSourceRecord& record) override { store_->ReturnBars(record); }
    const std::vector<BarRecord>* LentBars(const DataSourceRecord& record) override {
        return store_->LentBars(record);
    }

private:
    std::shared_ptr<strategy::KlineStorePort> store_ = Pm_StoreKlineBinding();
};

// The main window holding the container, with its switchboard; the history stand-in serves
// today's two bars and three older chunks of 1000 minutes, chunk 3 the newest (from 8 April),
// chunk 2 from 5 April, chunk 1 from 2 April.
class ChartHistoryTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        std::filesystem::remove_all(File("hisdata"));
        std::filesystem::remove_all(File("user/u1/workSpace"));
        Data_ClearHisCache(kCode, 60);
        std::vector<Rule> rules = ReferenceRules();
        rules.front() = Rule::For("/hy/RecGoods.ashx").Body(quotes_test::MarketsGoods());
        const auto today = [](const char* clock) {
            return std::to_string(Fun_ParseDateTimeCompact(std::string("20240410") + clock)) +
                   "|3600|3610|3590|3605|5|6|7|8|9";
        };
        rules.push_back(Rule::For("/market/get_history_data")
                            .Body("{\"ret\":0,\"ip\":\"" + host_ +
                                  "\",\"port\":" + std::to_string(server_.Port()) +
                                  ",\"path\":\"his\",\"path1\":\"chunks/\",\"filename\":\"rb2405x\","
                                  "\"last_index\":3,\"data_list\":[{\"data\":\"" +
                                  today("090000") + "\"},{\"data\":\"" + today("090100") + "\"}]}"));
        const char* starts[] = {"20240402090000", "20240405090000", "20240408090000"};
        for (int i = 1; i <= 3; ++i)
            rules.push_back(
                Rule::For(Chunk(i))
                    .Body(refdata_test::BarBytes(refdata_test::MinuteBars(kCode, starts[i - 1], kChunkBars)))
                    .Gzip());
        server_.Script(rules);
        store_ = std::make_shared<WatchedStore>();
        Pm_SetKlineStore(store_);

        window_.Create({}, ui::WS_VISIBLE, QRect(0, 0, kWidth, kHeight), nullptr);
        container_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, kWidth, kHeight), &window_);
        messages_ = std::make_unique<CMainMessages>(window_, &container_, QRect());
        container_.AddWorkSpace(QStringLiteral("页面1"), -1, kWidth, kHeight);
        container_.AddGraph(0, CZEPCustomGraph::kKindLive, 1, 60, kCode);
        container_.Relayout();
    }
    void TearDown() override {
        container_.CloseCurrent();
        messages_.reset();
        store_.reset();
        ContainerTest::TearDown();
        Data_ClearHisCache(kCode, 60);
    }
    static std::string Chunk(int i) { return "/chunks/rb2405x_" + std::to_string(i) + "-f.dat.zep"; }
    CZEPCustomGraph& Chart() {
        return *static_cast<CZEPCustomGraph*>(container_.Current()->panes.at(0).view);
    }
    int Bars() { return Pm_GetViewBarCount(Chart().View()); }

    // Wide enough for 1500 bars at the narrowest zoom: more than the first load, fewer than two.
    static constexpr int kWidth = 1600;
    static constexpr int kHeight = 600;
    std::shared_ptr<WatchedStore> store_;
    ui::Wnd window_;
    CZEPWnd container_;
    std::unique_ptr<CMainMessages> messages_;
};

TEST_F(ChartHistoryTest, AChartScrolledPastItsOldestBarAsksOnceAndIsRecalculatedOverTheOlderBars) {
    // The first load: today's two bars and the newest chunk.
    ASSERT_EQ(Bars(), 2 + kChunkBars);
    EXPECT_EQ(server_.RequestsTo(Chunk(3)).size(), 1u);
    EXPECT_TRUE(server_.RequestsTo(Chunk(2)).empty());

    CZEPCustomGraph& chart = Chart();
    chart.Graph().barWidth = 1; // zoomed all the way out
    std::vector<bool> paintingWhileStored, recalculatedWhileRead;
    store_->onHistory = [&] { paintingWhileStored.push_back(chart.PaintingEnabled()); };
    store_->onRead = [&] { recalculatedWhileRead.push_back(chart.Recalculated()); };
    store_->reachQuestions.clear();
    for (int paint = 0; paint < 4; ++paint)
        Paint(chart);

    // One request: the chunk before the first bar came, and nothing older was asked for.
    EXPECT_EQ(chart.RequestedHistoryStart(), At("20240408090000"));
    EXPECT_EQ(server_.RequestsTo(Chunk(2)).size(), 1u);
    EXPECT_TRUE(server_.RequestsTo(Chunk(1)).empty());
    EXPECT_EQ(Bars(), 2 + 2 * kChunkBars);
    EXPECT_EQ(chart.Graph().firstBarTime, At("20240405090000"));
    EXPECT_GE(chart.Graph().firstVisible, 0);
    // The container asked whether the store reaches 8 April (no: it loaded), the main window's
    // recalculation from the start's day asked again (yes: it only recalculated).
    const auto april8 = static_cast<std::int64_t>(At("20240408000000"));
    EXPECT_EQ(store_->reachQuestions,
              (std::vector<std::pair<std::int64_t, bool>>{{april8, false}, {april8, true}}));
    // No painting while the bars went in, no ticks taken while the formulas ran over them.
    EXPECT_EQ(paintingWhileStored, std::vector<bool>{false});
    EXPECT_FALSE(recalculatedWhileRead.empty());
    EXPECT_EQ(std::count(recalculatedWhileRead.begin(), recalculatedWhileRead.end(), true), 0);
    EXPECT_TRUE(chart.PaintingEnabled());
    EXPECT_TRUE(chart.Recalculated());
    quotes_test::SaveSnapshot(container_, "chart_older_history.png");
}

TEST_F(ChartHistoryTest, TheSwitchboardLeavesAWindowThatIsNoChartAlone) {
    const int before = Bars();
    store_->reachQuestions.clear();
    ui::Wnd other;
    other.Create({}, 0, QRect(0, 0, 10, 10), nullptr);
    for (const ui::Hwnd sender : {other.GetSafeHwnd(), ui::Hwnd{0}, ui::Hwnd{0x7fff0001}})
        ui::SendMessage(&window_, kMsgMainTextCommand, 0,
                        PaneTextCommand{QStringLiteral("ADDTIME"), {}, {}, sender});
    EXPECT_TRUE(store_->reachQuestions.empty());
    EXPECT_EQ(Bars(), before);
}

} // namespace
} // namespace chart_history_test
