// Live ticks through the tick store and the K-line store into the series of strategy models and
// of the indicators a formula imports; the crossover script, translated and built at test time,
// trading through the simulated books. Suite names are lower case so that a filter on "models"
// or "imports" selects them.

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "crossover_plugin.h"
#include "formula/runtime/tests/plugin_library.h"
#include "foundation/time_helpers.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_conversion.h"
#include "model_fixture.h"
#include "refdata/chunk_cache.h"
#include "strategy/import_indicators.h"
#include "tools/testing/test_deadline.h"
#include "trading/formula/formula_callbacks.h"
#include "trading/realaccount/real_order_routing.h"

namespace engine_test {
namespace {

using standin::Rule;

// One order as the strategy's order callback passed it on to the trading core.
struct SentOrder {
    int direction = 0;
    double price = 0;
    int policyId = 0;
    int result = 0; // the order entry's answer
};

std::mutex g_sentLock;
std::vector<SentOrder> g_sent;

int RecordAndTrade(std::string code, int direction, int volume, double price, int policyId) {
    const int result = Trade_TradeOrder(code.c_str(), direction, volume, price, policyId);
    std::lock_guard guard(g_sentLock);
    g_sent.push_back({direction, price, policyId, result});
    return result;
}

std::vector<SentOrder> Sent() {
    std::lock_guard guard(g_sentLock);
    return g_sent;
}

bool WaitFor(const std::function<bool()>& done) {
    return suite_testing::WaitUntil(done, std::chrono::seconds(10));
}

// A quote of the model's contract on 2024-04-10 at `clock` (hhmmss); each one trades a lot more.
TickRecord QuoteAt(const char* clock, double last) {
    static double volume = 1000;
    TickRecord tick = Tick(kCode, last);
    tick.time = static_cast<double>(Fun_ParseDateTimeCompact(std::string("20240410") + clock));
    tick.volume = volume += 1;
    return tick;
}

// The real K-line store fed by the tick store's intake, as the terminal starts them.
class LiveStore {
public:
    LiveStore() {
        Pm_SetKlineStore(nullptr);
        Kline_InitStore();
        Tv_SetTickIntake(true, Kline_AddData);
    }
    ~LiveStore() {
        Tv_SetTickIntake(false, nullptr);
        Pm_SetKlineStore(nullptr);
    }
};

// The crossover plug-in, made once per test program.
const std::string& CrossoverPlugin() {
    static std::string error;
    static const std::string path = CrossoverPlugin_Build(error);
    EXPECT_FALSE(path.empty()) << error;
    return path;
}

// Twenty falling minute bars from 09:40 (closes 3600, 3595, ..., 3505) as the model's history.
std::vector<BarRecord> FallingMorning() {
    std::vector<BarRecord> bars = refdata_test::MinuteBars(kCode, "20240410094000", 20);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        bars[i].open = bars[i].close = 3600 - 5.0 * static_cast<double>(i);
        bars[i].high = bars[i].close + 1;
        bars[i].low = bars[i].close - 1;
    }
    return bars;
}

class models_live : public ModelsTest {
protected:
    void SetUp() override {
        ModelsTest::SetUp();
        store_.emplace();
        ASSERT_FALSE(CrossoverPlugin().empty());
        // No dynamic TLS, which gcc 12's address sanitizer misreads so that its leak check crashes.
        ASSERT_EQ(PluginTest_HasThreadLocalSegment(CrossoverPlugin()), std::optional<bool>(false));
        ASSERT_NO_FATAL_FAILURE(ListStrategy(kCrossoverClass, kCrossoverClass));
        {
            std::lock_guard guard(g_sentLock);
            g_sent.clear();
        }
        Pm_SetTradeCallbacks(RecordAndTrade, nullptr, Trade_GetTradeInfo);
    }
    void TearDown() override {
        ModelsTest::TearDown();
        store_.reset();
        Kline_Release();
    }
    // The history reply and its one chunk of bars on the stand-in.
    void ServeHistory(const std::vector<BarRecord>& bars) {
        Data_ClearHisCache(kCode, 60);
        const std::string reply = "{\"ret\":0,\"ip\":\"" + host_ +
                                  "\",\"port\":" + std::to_string(server_.Port()) +
                                  ",\"path\":\"his\",\"path1\":\"chunks/\",\"filename\":\"rb2405x\","
                                  "\"last_index\":1,\"data_list\":[]}";
        server_.Script({Rule::For("/market/get_history_data").Body(reply),
                        Rule::For("/chunks/rb2405x_1-f.dat.zep").Body(refdata_test::BarBytes(bars)).Gzip()});
    }
    // What the strategy data thread does with a tick: the tick store (and through it the K-line
    // store) and the models take it; the simulated books match their working orders against it.
    static void Deliver(const TickRecord& tick) {
        Tv_Hq_DataCallBack(&tick);
        Modal_PushData(tick);
        Trade_OnTick(tick);
    }
    std::optional<LiveStore> store_;
};

TEST_F(models_live, TheCrossoverScriptTradesLiveTicksThroughTheSimulatedBooks) {
    ServeHistory(FallingMorning());
    trading::AutoTradeModel settings = Settings(kCrossoverClass, 100);
    settings.addJump = 0;
    ASSERT_EQ(Modal_CreatModal(settings), 0);
    const std::int32_t id = Modal_GetModalPolicyId(0);
    Modal_StartModal(0);
    const ViewKey view = Modal_GetModalView(0);
    EXPECT_EQ(Pm_GetViewBarCount(view), 20); // the history, over which the averages never crossed
    EXPECT_TRUE(Sent().empty());
    Modal_ChangeModal(0, 1);

    // A jump to 3600 in the 10:00 bar lifts the fast average above the slow one: one buy at the
    // close, however many quotes the bar takes, filled at the next quote's ask.
    Deliver(QuoteAt("100005", 3600));
    ASSERT_TRUE(WaitFor([] { return !Sent().empty(); }));
    EXPECT_EQ(Sent()[0].direction, 3);
    EXPECT_EQ(Sent()[0].price, 3600);
    EXPECT_EQ(Sent()[0].policyId, id);
    EXPECT_EQ(Sent()[0].result, 1) << "the order entry takes the lot";
    Deliver(QuoteAt("100030", 3598));
    ASSERT_TRUE(WaitFor([&] { return Modal_GetModalPosition(id).nModalLongPosition == 1; }));
    EXPECT_DOUBLE_EQ(Modal_GetModalPosition(id).ModalLongPositionAvgPrice, 3599);
    EXPECT_EQ(Trade_Core().books.QueryCodePositionData(g_tradeEnv, kCode, DIR_CLOSE_LONG), 1);

    // The 10:01 bar falls to 3400: the fast average crosses back below and the lot is sold at
    // the close, filled against the next quote's bid.
    Deliver(QuoteAt("100105", 3400));
    ASSERT_TRUE(WaitFor([] { return Sent().size() == 2; }));
    EXPECT_EQ(Sent()[1].direction, 4);
    EXPECT_EQ(Sent()[1].price, 3400);
    EXPECT_EQ(Sent()[1].result, 1);
    Deliver(QuoteAt("100130", 3401));
    ASSERT_TRUE(WaitFor([&] { return Modal_GetModalPosition(id).nModalLongPosition == 0; }));
    EXPECT_EQ(Trade_Core().books.QueryCodePositionData(g_tradeEnv, kCode, DIR_CLOSE_LONG), 0);
    EXPECT_EQ(Pm_GetViewBarCount(view), 22);
    EXPECT_EQ(Sent().size(), 2u);
}

// The opening limit of a model (at most 1 lot, 1 lot an order) with its orders in flight: the
// orders are sent as the strategy's order callback sends them, and only the simulated books see
// the quotes (at 3520, below any crossover of the history's averages), so each answer follows
// from the lots held and on their way alone.
class models_limit : public models_live {
protected:
    std::int32_t Start(std::int32_t maxPosition, std::int32_t buyType) {
        ServeHistory(FallingMorning());
        trading::AutoTradeModel settings = Settings(kCrossoverClass, 100);
        settings.addJump = 0;
        settings.nMaxPosition = maxPosition;
        settings.nSameDirectionPosition = maxPosition;
        settings.emBuyType = buyType;
        EXPECT_EQ(Modal_CreatModal(settings), 0);
        Modal_StartModal(0);
        Modal_ChangeModal(0, 1);
        return id_ = Modal_GetModalPolicyId(0);
    }
    int Order(int direction, int lots, double price) const {
        return Trade_TradeOrder(kCode, direction, lots, price, id_);
    }
    // A quote at 3520 (bid 3519, ask 3521) with `lots` on each side.
    static void Quote(const char* clock, double lots = 10) {
        TickRecord tick = QuoteAt(clock, 3520);
        tick.bidVolume[0] = tick.askVolume[0] = lots;
        Trade_OnTick(tick);
    }
    // The reference of the model's working order, -1 without one.
    std::int32_t WorkingOrder() const {
        std::vector<TradeListClass> orders;
        Trade_Core().books.ReadOrderData(orders, "");
        for (const TradeListClass& order : orders)
            if (order.policyId == id_) return order.OrderRef;
        return -1;
    }
    std::int32_t Held() const { return Modal_GetModalPosition(id_).nModalLongPosition; }
    std::int32_t id_ = 0;
};

TEST_F(models_limit, AnOpeningOnItsWayCountsUntilItFillsOrIsCancelled) {
    Start(1, 5);
    // A buy at 3500 waits below the ask of 3521; a new tick of the bar does not fill it.
    EXPECT_EQ(Order(DIR_OPEN_LONG, 1, 3500), 1);
    Quote("100005");
    ASSERT_NE(WorkingOrder(), -1);
    EXPECT_EQ(Order(DIR_OPEN_LONG, 1, 3530), -1) << "0 held + 1 on its way + 1 > 1";
    EXPECT_EQ(Order(DIR_OPEN_SHORT, 1, 3510), -1) << "the total counts either side";
    // Cancelled, the lot is no longer on its way.
    Trade_OrderCancel(WorkingOrder(), "");
    EXPECT_EQ(WorkingOrder(), -1);
    EXPECT_EQ(Order(DIR_OPEN_LONG, 1, 3530), 1);
    // The next tick fills it at the ask: held now, and not counted twice.
    Quote("100010");
    EXPECT_EQ(Held(), 1);
    EXPECT_EQ(WorkingOrder(), -1);
    EXPECT_EQ(Order(DIR_OPEN_LONG, 1, 3530), -1) << "1 held + 1 > 1";
    // A close passes the limit; filled at the bid, the model may open again.
    EXPECT_EQ(Order(DIR_CLOSE_LONG, 1, 3510), 1);
    Quote("100015");
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(Order(DIR_OPEN_SHORT, 1, 3510), 1);
}

TEST_F(models_limit, APartFilledOpeningCountsItsFilledAndItsOpenLots) {
    Start(2, 0); // at most 2 lots, each order of the lots it names
    EXPECT_EQ(Order(DIR_OPEN_LONG, 2, 3530), 2);
    Quote("100005", 1); // one lot on offer: 1 of the 2 fills
    EXPECT_EQ(Held(), 1);
    EXPECT_EQ(Order(DIR_OPEN_LONG, 1, 3530), -1) << "1 held + 1 on its way + 1 > 2";
    Trade_OrderCancel(WorkingOrder(), "");
    EXPECT_EQ(Held(), 1);
    EXPECT_EQ(Order(DIR_OPEN_LONG, 1, 3500), 1) << "1 held + 0 on its way + 1 = 2";
    EXPECT_EQ(Order(DIR_OPEN_LONG, 1, 3500), -1) << "1 held + 1 on its way + 1 > 2";
}

// A host that drives a model record by record with finished bars: each bar is appended to the
// model's series and runs the strategy once, on the caller's thread.
TEST_F(models_live, FinishedBarsGivenOneByOneAreAppendedAndRunTheStrategy) {
    auto model = std::make_unique<RunPolicyClass>();
    model->m_code = kCode;
    model->m_hrType = 3;
    model->m_barFeed = true;
    const std::int32_t id = model->CreateFormula(kCrossoverClass, 60);
    ASSERT_GE(id, 1);
    model->ChangeRunMode(1);
    std::vector<BarRecord> bars = FallingMorning();
    for (BarRecord bar : {Bar(kCode, 0, 3600), Bar(kCode, 0, 3598), Bar(kCode, 0, 3300)}) {
        bar.time = bars.back().time + 60;
        bars.push_back(bar);
    }
    for (const BarRecord& bar : bars)
        model->UpdateData(bar);
    EXPECT_EQ(Pm_GetViewBarCount(model->Key()), 23);
    const std::vector<SentOrder> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].direction, 3);
    EXPECT_EQ(sent[0].price, 3600);
    EXPECT_EQ(sent[1].direction, 4);
    EXPECT_EQ(sent[1].price, 3300);
    EXPECT_EQ(sent[1].policyId, id);
}

// Every later pass over the bar of a buy, a tick more or a recalculation from the first bar (new
// parameters), leaves the buy sent once; the next bar's crossing down sells.
TEST_F(models_live, LaterPassesOverTheBarOfAnOrderDoNotSendItAgain) {
    auto model = std::make_unique<RunPolicyClass>();
    model->m_code = kCode;
    model->m_settings.strCode = kCode; // new parameters bind the strategy to its contract again
    model->m_hrType = 3;
    model->m_barFeed = true;
    ASSERT_GE(model->CreateFormula(kCrossoverClass, 60), 1);
    model->ChangeRunMode(1);
    std::vector<BarRecord> bars = FallingMorning();
    for (const BarRecord& bar : bars)
        model->UpdateData(bar);
    const double signal = bars.back().time + 60;
    // Fast (3510 + 3505 + 3600) / 3 = 3538.3 rises above slow (3525 + ... + 3505 + 3600) / 6 = 3529.2.
    for (const double close : {3600.0, 3602.0}) {
        BarRecord bar = Bar(kCode, signal, close);
        model->UpdateData(bar);
    }
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].direction, 3);
    ASSERT_EQ(model->SetVar("3/6"), 1); // the strategy starts again from its first bar
    model->UpdateData(Bar(kCode, signal, 3603));
    EXPECT_EQ(Sent().size(), 1u);
    // Fast (3505 + 3603 + 3300) / 3 = 3469.3 falls below slow (3520 + ... + 3603 + 3300) / 6 = 3492.2.
    model->UpdateData(Bar(kCode, signal + 60, 3300));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1].direction, 4);
    EXPECT_EQ(Sent()[1].price, 3300);
}

// A bar-fed model whose series only its own view uses: the strategy reads the store's bars in
// place and the K-line entry shows that same list, so the engine keeps no copy of its own.
class models_in_place : public models_live {
protected:
    void SetUp() override {
        models_live::SetUp();
        model_ = std::make_unique<RunPolicyClass>();
        model_->m_code = kCode;
        model_->m_settings.strCode = kCode;
        model_->m_hrType = 3;
        model_->m_barFeed = true;
        ASSERT_GE(model_->CreateFormula(kCrossoverClass, 60), 1);
        {
            PmLockGuard lock(L"test");
            seriesKey_ = Pm_FindEntry(model_->Key(), 0)->bound[0]->text3;
        }
        for (int i = 0; i < 6; ++i)
            model_->UpdateData(MinuteBar(i));
    }
    void TearDown() override {
        model_.reset();
        models_live::TearDown();
    }
    // Minute bar i from 09:40 with the close 3500 + 10 i, and its three-bar average.
    static BarRecord MinuteBar(int i) { return Bar(kCode, 1712713200 + 60.0 * i, 3500 + 10.0 * i); }
    static double Fast(int i) { return 3500 + 10.0 * (i - 1); }
    // The strategy's record and the K-line entry's shown bars, with the strategy's "Fast" line.
    struct Seen {
        const std::vector<BarRecord>* strategy = nullptr;
        const std::vector<BarRecord>* shown = nullptr;
        std::size_t pseudoBars = 0;
        std::vector<PlotPoint> fast;
    };
    Seen Look() const {
        PmLockGuard lock(L"test");
        Seen seen;
        const PolicyInfo* strategy = Pm_FindEntry(model_->Key(), 0);
        const PolicyInfo* pseudo = Pm_FindEntry(model_->Key(), 1);
        seen.strategy = &strategy->bound[0]->bars;
        seen.shown = pseudo->info->outputs[0].kline;
        seen.pseudoBars = pseudo->bound[0]->bars.size();
        seen.fast = strategy->formula->time_Value_type_map.at("Fast");
        return seen;
    }
    // The K-line key of the model's binding.
    const std::string& SeriesKey() const { return seriesKey_; }
    std::size_t StoreBars() const {
        marketstore::KlineSeriesInfo series;
        EXPECT_TRUE(Kline_CopySeriesInfo(SeriesKey(), series));
        return series.liveBars.size();
    }
    std::unique_ptr<RunPolicyClass> model_;
    std::string seriesKey_;
};

TEST_F(models_in_place, BarsAppendedToTheStoreAreSeenInPlaceOnePassEach) {
    Seen seen = Look();
    EXPECT_EQ(Kline_LiveBarsBorrower(SeriesKey()), seen.strategy);
    EXPECT_EQ(seen.shown, seen.strategy);
    EXPECT_EQ(seen.pseudoBars, 0u);
    ASSERT_EQ(seen.strategy->size(), 6u);

    // Two finished bars reach the store before the next pass: each runs the strategy on the bars
    // up to it.
    const auto store = Pm_KlineStore();
    for (int i : {6, 7})
        ASSERT_TRUE(store->FeedSeries(SeriesKey(), MinuteBar(i), true));
    ASSERT_TRUE(Pm_UpdateModelFromStore(model_->Key(), MinuteBar(7)));
    seen = Look();
    ASSERT_EQ(seen.strategy->size(), 8u);
    ASSERT_EQ(seen.fast.size(), 8u);
    for (int i : {2, 6, 7}) {
        EXPECT_DOUBLE_EQ(seen.fast[static_cast<std::size_t>(i)].value, Fast(i)) << i;
        EXPECT_EQ(seen.fast[static_cast<std::size_t>(i)].time, +MinuteBar(i).time) << i;
    }
    EXPECT_EQ(StoreBars(), 8u);
}

TEST_F(models_in_place, ClearingOrReleasingTheStrategyGivesTheBarsBackToTheStore) {
    // New parameters clear the strategy: the bars go back to the series and the next bar runs it
    // over all of them again, reading them in place once more.
    ASSERT_EQ(model_->SetVar("3/6"), 1);
    Seen seen = Look();
    EXPECT_EQ(Kline_LiveBarsBorrower(SeriesKey()), nullptr);
    EXPECT_TRUE(seen.strategy->empty());
    EXPECT_NE(seen.shown, seen.strategy);
    EXPECT_EQ(StoreBars(), 6u);
    model_->UpdateData(MinuteBar(6));
    seen = Look();
    EXPECT_EQ(Kline_LiveBarsBorrower(SeriesKey()), seen.strategy);
    ASSERT_EQ(seen.fast.size(), 7u);
    EXPECT_DOUBLE_EQ(seen.fast[6].value, Fast(6));

    // Released, the strategy's record goes; the K-line entry shows its own record again, which
    // the next pass fills from the series.
    Pm_ReleasePolicy(model_->Key(), 0);
    EXPECT_EQ(Kline_LiveBarsBorrower(SeriesKey()), nullptr);
    EXPECT_EQ(StoreBars(), 7u);
    model_->UpdateData(MinuteBar(7));
    PmLockGuard lock(L"test");
    const PolicyInfo* pseudo = Pm_FindEntry(model_->Key(), 1);
    const std::vector<BarRecord>* shown = pseudo->info->outputs[0].kline;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->size(), 8u);
    EXPECT_EQ(+shown->back().time, +MinuteBar(7).time);
}

class imports_live : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        store_.emplace();
        namespace fs = std::filesystem;
        fs::copy_file(std::string(STRATEGY_TEST_PLUGINS) + "/ProbeImports.so",
                      ProgramTree().File("system/formula/standard/ProbeImports.so"),
                      fs::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(ListStrategy("ProbeImports", "ProbeImports"));
    }
    void TearDown() override {
        RunnerTest::TearDown();
        store_.reset();
        Kline_Release();
    }
    static double ImportClose(ViewKey key) {
        Pm_Lock(L"test");
        const double close = Pm_FindEntry(key, 0)->formula->m_keyedTable["importClose"];
        Pm_Unlock(L"test");
        return close;
    }
    std::optional<LiveStore> store_;
};

// The per-record update hands each quote to the imports' own series first: the import view's
// pass then has the new bar before the strategy reads it.
TEST_F(imports_live, ALiveQuoteReachesTheImportedBarsBeforeTheStrategyReadsThem) {
    auto model = std::make_unique<RunPolicyClass>();
    model->m_code = kCode;
    model->m_hrType = 3; // a series of its own, fed by the model only
    const std::int32_t id = model->CreateFormula("ProbeImports", 60);
    ASSERT_GE(id, 1);
    ASSERT_TRUE(model->HasImports());
    model->ChangeRunMode(1);
    EXPECT_TRUE(std::isnan(Pm_GetImportValue("k@Close", 0, id)));

    BarRecord quote{};
    Data_TickToKbar(QuoteAt("100005", 3500), quote);
    model->UpdateData(quote);
    EXPECT_EQ(Pm_GetImportValue("k@Close", 0, id), 3500);
    EXPECT_EQ(ImportClose(model->Key()), 3500);

    Data_TickToKbar(QuoteAt("100030", 3504), quote);
    model->UpdateData(quote);
    EXPECT_EQ(Pm_GetImportValue("k@Close", 0, id), 3504); // the open bar moves
    Data_TickToKbar(QuoteAt("100105", 3510), quote);
    model->UpdateData(quote);
    EXPECT_EQ(Pm_GetImportValue("k@Close", 0, id), 3510); // a new bar
    EXPECT_EQ(Pm_GetImportValue("k@Close", 1, id), 3504);
    EXPECT_EQ(ImportClose(model->Key()), 3510);

    // Once the formula is released its imports take no more quotes.
    model.reset();
    Pm_ImportOnTick(id, quote);
    EXPECT_TRUE(std::isnan(Pm_GetImportValue("k@Close", 0, id)));
}

} // namespace
} // namespace engine_test
