// The model runner (entries of its own view, parameters, run modes, the model thread fed from its
// queue and joined before the view is released) and the model table over the trading core.
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <thread>

#include "engine_fixture.h"
#include "foundation/event_records.h"
#include "foundation/formula_catalogue.h"
#include "foundation/text_helpers.h"
#include "marketstore/tick_store.h"
#include "strategy/model_positions.h"
#include "strategy/models.h"
#include "strategy/run_policy.h"
#include "trading/strategy_seam.h"
#include "trading/tests/fake_instruments.h"
#include "trading/trade_env.h"
#include "trading/trade_var.h"
#include "trading/trading_core.h"

namespace engine_test {
namespace {

constexpr char kAccount[] = "acct";
constexpr char kProbeName[] = "探针";
constexpr char kCode[] = "rb2405";

std::atomic<int> g_orders{0};
std::atomic<int> g_orderPolicyId{0};

int CountOrder(std::string, int, int, double, int policyId) {
    g_orderPolicyId = policyId;
    return ++g_orders;
}

TickRecord Tick(const char* code, double last) {
    TickRecord tick;
    std::memset(&tick, 0, sizeof tick);
    TickRecord_SetText(tick.code, code);
    tick.last = last;
    tick.bidPrice[0] = last - 1;
    tick.askPrice[0] = last + 1;
    tick.bidVolume[0] = tick.askVolume[0] = 10;
    tick.time = 1712714400;
    return tick;
}

// The catalogue knows the probe (from the account's list) and Avgline (from the library).
class RunnerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        namespace fs = std::filesystem;
        const auto& tree = ProgramTree();
        const std::string user = std::string("system/user/") + kAccount + "/";
        fs::create_directories(tree.File("system/formula/lib"));
        fs::create_directories(tree.File(user));
        const auto copy = fs::copy_options::overwrite_existing;
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/lib/formula.db",
                      tree.File("system/formula/lib/formula.db"), copy);
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/userformula.db",
                      tree.File(user + "userformula.db"), copy);
        // Listed as a standard indicator: the engine loads plug-ins only from the formula folder.
        fs::copy_file(std::string(STRATEGY_TEST_PLUGINS) + "/Probe.so",
                      tree.File("system/formula/standard/Probe.so"), copy);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(tree.File(user + "userformula.db").c_str(), &db), SQLITE_OK);
        const std::string sql = "insert into Function values('Probe', 3, 'Probe.zep', 1, '', '', 0, '" +
                                Fun_GbkToUtf8(kProbeName) + "', '', '', '', 3, 0, '')";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        File_ClearFormulaCatalogue();
        std::vector<FormulaCategory> categories;
        ASSERT_TRUE(File_LoadFormulaList(categories, kAccount));
        ASSERT_FALSE(File_GetFormulaDllPath(kProbeName).empty());
        g_orders = 0;
        Pm_SetTradeCallbacks(CountOrder, nullptr, nullptr);
    }
    void TearDown() override {
        Pm_SetTradeCallbacks(nullptr, nullptr, nullptr);
        File_ClearFormulaCatalogue();
        EngineTest::TearDown();
    }
    static std::unique_ptr<RunPolicyClass> Model(std::int32_t kind = kLiveModelKind) {
        auto model = std::make_unique<RunPolicyClass>();
        model->m_code = kCode;
        model->m_settings.strCode = kCode;
        model->m_hrType = kind;
        model->m_tradeMode = 1;
        return model;
    }
};

TEST_F(RunnerTest, CreatingFormulasFillsTheModelsOwnView) {
    RunPolicyClass empty;
    EXPECT_EQ(empty.CreateFormula(kProbeName, 60), -1); // no contract yet

    auto kline = Model();
    EXPECT_GE(kline->CreateFormula(kKlineEntry, 60), 0);
    EXPECT_EQ(Pm_LivePositions(kline->Key()).size(), 1u);
    EXPECT_EQ(kline->GetModelInfo().policyInfo, kline->GetModelInfo().klineInfo);

    auto model = Model();
    EXPECT_EQ(model->CreateFormula("没有的策略", 60), -1);
    const std::int32_t id = model->CreateFormula(kProbeName, 60);
    ASSERT_GE(id, 1);
    EXPECT_EQ(model->GetPolicyId(), id);
    EXPECT_EQ(Pm_LivePositions(model->Key()), (std::vector<int>{0, 1}));
    const ModelFormulaInfo info = model->GetModelInfo();
    EXPECT_NE(info.policyInfo, info.klineInfo);
    EXPECT_EQ(info.code, kCode);
    EXPECT_EQ(info.period, 60);
    EXPECT_EQ(info.policyInfo->numShowRect, 1); // a sub-chart strategy
    EXPECT_GE(model->CreateFormula(kProbeName, 60), 1);
    EXPECT_EQ(model->CreateFormula(kProbeName, 60), -1);
    EXPECT_NE(kline->Key(), model->Key()); // made in the same millisecond, still two views
}

TEST_F(RunnerTest, ParameterTextsSetTheStrategysParameters) {
    auto model = Model();
    ASSERT_GE(model->CreateFormula("Avgline", 60), 1);
    IndicatorInfo* info = model->GetModelInfo().policyInfo;
    ASSERT_EQ(info->parameterCount, 1);
    const double initial = info->parameters[0].value;
    EXPECT_EQ(model->SetVar(""), 0);
    EXPECT_EQ(model->SetVar("5/6"), 0); // count mismatch changes nothing
    EXPECT_EQ(info->parameters[0].value, initial);
    EXPECT_EQ(model->SetVar("7.5"), 1);
    EXPECT_DOUBLE_EQ(info->parameters[0].value, 7.5);
}

TEST_F(RunnerTest, RunModes) {
    auto model = Model();
    ASSERT_GE(model->CreateFormula(kProbeName, 60), 1);
    model->ChangeRunMode(7);
    EXPECT_EQ(Pm_GetPolicyRunMode(model->Key()), kHisData);
    model->ChangeRunMode(2);
    EXPECT_EQ(Pm_GetPolicyRunMode(model->Key()), kRealData);
    model->ChangeRunMode(3);
    EXPECT_EQ(Pm_GetPolicyRunMode(model->Key()), kRealData);
    EXPECT_EQ(model->m_settings.emTradeMode, 3);
}

TEST_F(RunnerTest, TheModelThreadRunsQueuedBarsAndIsJoinedBeforeTheViewGoes) {
    auto model = Model();
    const std::int32_t id = model->CreateFormula(kProbeName, 60);
    ASSERT_GE(id, 1);
    ASSERT_TRUE(model->StartPolicy("20240410", "20240410"));
    const ViewKey key = model->Key();
    const std::string series = std::string(kCode) + "_60_" + std::to_string(key);
    const double before = Executions(key, 0);

    // Ticks of other contracts, even one whose code begins with the model's, are not queued.
    for (const char* code : {"rb2405x", "rb240", "cu2405"})
        EXPECT_TRUE(model->PushData(Tick(code, 3500)));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Executions(key, 0), before);

    for (int i = 0; i < 3; ++i) {
        // The strategy and the pseudo entry both read the series (the fake store hands each pass once).
        for (int entry = 0; entry < 2; ++entry)
            store_->Queue(series, {Bar(kCode, 1712714400 + 60 * i, 3500 + i)}, true);
        EXPECT_TRUE(model->PushData(Tick(kCode, 3500 + i)));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Executions(key, 0) < before + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Executions(key, 0), before + 3);
    EXPECT_GE(g_orders.load(), 3);
    EXPECT_EQ(g_orderPolicyId.load(), id); // the running entry's id, not the one the formula names

    model.reset();
    EXPECT_FALSE(Pm_HasView(key) && !Pm_LivePositions(key).empty());
}

TEST_F(RunnerTest, AModelOfAnotherKindComputesHistoryWithoutAThread) {
    auto model = Model(1);
    ASSERT_GE(model->CreateFormula(kProbeName, 60), 1);
    EXPECT_FALSE(model->StartPolicy("20240410", "20240410"));
}

} // namespace
} // namespace engine_test

namespace engine_test {
namespace {

constexpr std::uintptr_t kQuoteOwner = 0x5151;

// The model table over the real trading core in the simulation environment.
class ModelsTest : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        namespace fs = std::filesystem;
        const auto& tree = ProgramTree();
        fs::create_directories(tree.File("resource/Template"));
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/tradeData.db",
                      tree.File("resource/Template/tradeData.db"), fs::copy_options::overwrite_existing);
        ASSERT_EQ(Event_InitMessageDb("M1001"), 1);
        auto instruments = std::make_shared<FakeInstruments>();
        InstrumentRecord& r = instruments->records[kCode];
        r.code = kCode;
        r.tickValue = 10;
        r.marginRatio = 0.1;
        r.minChange = 1;
        Trade_InstallCore(instruments);
        Trade_Init();
        ASSERT_TRUE(Trade_Core().db.IsOpen());
        TradeSetEnv(ENV_REAL_SIM);
        g_bTradeNotify = 0;
        Trade_Core().books.SetStartMoney(1000000);
        quoteKey_ = Tv_SubHqListData(kCode, kQuoteOwner);
        Tv_TickStore().OnDataDepth(Tick(kCode, 3500));
        Modal_InstallHooks();
    }
    void TearDown() override {
        Modal_Release();
        Modal_ClearPositionRecords();
        Trade_SetStrategyHooks({});
        Tv_UnSubHqListData(kQuoteOwner, quoteKey_);
        g_tradeEnv = ENV_NONE;
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        Event_CloseMessageDb();
        RunnerTest::TearDown();
    }
    static AutoTradeModel Settings(const std::string& strategy, std::int64_t start) {
        AutoTradeModel s;
        s.strCode = kCode;
        s.strPolicyModel = strategy;
        s.nCycle = 1;
        s.emCycleType = 60;
        s.hrType = kLiveModelKind;
        s.startTime = start;
        s.nBuyNum = 1;
        s.addJump = 2;
        return s;
    }
    std::string quoteKey_;
};

TEST_F(ModelsTest, AModelWithoutPluginIsRefusedWithItsEvent) {
    EXPECT_EQ(Modal_CreatModal(Settings("没有的策略", 1)), -1);
    EXPECT_EQ(Modal_GetModalCount(), 0u);
    EXPECT_EQ(Modal_GetModalPolicyId(0), -1);
    const std::string store = ProgramTree().File("system/error/notehub.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select description from message", -1, &stmt, nullptr), SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back(Fun_Utf8ToGbk(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(rows, std::vector<std::string>{"策略没有的策略导入失败"});
}

TEST_F(ModelsTest, DeletingAModelShiftsTheOnesBehindIt) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Modal_CreatModal(Settings(kProbeName, 100 + i)), i);
        ids.push_back(Modal_GetModalPolicyId(i));
    }
    EXPECT_DOUBLE_EQ(Modal_GetModalPosition(ids[0]).dAddPrice, 2.0); // two ticks of 1
    Modal_DelModal(0);
    ASSERT_EQ(Modal_GetModalCount(), 2u);
    EXPECT_EQ(Modal_GetModalPolicyId(0), ids[1]);
    EXPECT_EQ(Modal_GetModalPolicyId(1), ids[2]);
    Modal_DelModal(5); // out of range
    EXPECT_EQ(Modal_GetModalCount(), 2u);
    // A fill still on its way for the deleted model finds its record.
    Modal_SetModalPosition(ids[0], DIR_OPEN_LONG, 3500, 1, "2024-04-10 10:00:00");
    EXPECT_EQ(Modal_GetModalPosition(ids[0]).nModalLongPosition, 1);
}

TEST_F(ModelsTest, PositionsByHandAndTheListings) {
    ASSERT_EQ(Modal_CreatModal(Settings(kProbeName, 100)), 0);
    const std::int32_t id = Modal_GetModalPolicyId(0);
    const ViewKey view = Modal_GetModalView(0);
    Pm_SynPolicyLogicPosition(view, 0, 4, 3400, 0, 0);
    Modal_ModifyModalVar(0, 2, 1, -1, -1, 3500, 3600, 0, 0);
    std::int32_t logicLong = 0, logicShort = 0;
    double longPrice = 0, shortPrice = 0;
    Pm_ReadPolicyLogicPosition(view, 0, logicLong, longPrice, logicShort, shortPrice);
    EXPECT_EQ(logicLong, 4) << "-1, -1 leaves the strategy alone";
    ModelPositionRecord r = Modal_GetModalPosition(id);
    EXPECT_EQ(r.ModalTotalPosition, 3);
    EXPECT_DOUBLE_EQ(r.ModalShortPositionAvgPrice, 3600);
    Modal_ModifyModalVar(0, 2, 1, -1, 0, 3500, 3600, 0, 0);
    Pm_ReadPolicyLogicPosition(view, 0, logicLong, longPrice, logicShort, shortPrice);
    EXPECT_EQ(logicLong, -1);
    EXPECT_EQ(logicShort, 0);

    Modal_ChangeModal(0, 1);
    std::vector<AutoTradeModel> all;
    Modal_GetAllData(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].emTradeMode, 1);
    AutoTradeModel playback = Settings(kProbeName, 0);
    Modal_SetPlaybackModal(playback, kCode, 300);
    g_tradeEnv = ENV_HIS_SIM;
    all.clear();
    Modal_GetAllData(all);
    g_tradeEnv = ENV_REAL_SIM;
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].nCycle, 5);
    EXPECT_EQ(all[0].emCycleType, 60);

    EXPECT_EQ(UI_GetPolicyName(kPlaybackModelId), "策略自动开仓");
    EXPECT_EQ(UI_GetPolicyName(987654), "");
}

// A started model's strategy orders on each bar through the trading core, the simulated books
// fill the order on the next tick and the fill is booked to the model.
TEST_F(ModelsTest, AStrategysOrderIsFilledByTheSimulatedBooksAndBookedToTheModel) {
    ASSERT_EQ(Modal_CreatModal(Settings(kProbeName, 100)), 0);
    const std::int32_t id = Modal_GetModalPolicyId(0);
    Modal_StartModal(0);
    Modal_ChangeModal(0, 1);
    const std::string series = std::string(kCode) + "_60_" + std::to_string(Modal_GetModalView(0));
    for (int entry = 0; entry < 2; ++entry)
        store_->Queue(series, {Bar(kCode, 1712714400, 3500)}, true);
    Modal_PushData(Tick(kCode, 3500));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Trade_Core().books.QueryCodePositionData(g_tradeEnv, kCode, DIR_CLOSE_LONG) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        Trade_OnTick(Tick(kCode, 3499)); // the ask reaches the strategy's price
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(Trade_Core().books.QueryCodePositionData(g_tradeEnv, kCode, DIR_CLOSE_LONG), 1);
    EXPECT_GE(Modal_GetModalPosition(id).nModalLongPosition, 1);
    EXPECT_DOUBLE_EQ(Modal_GetModalPosition(id).ModalLongPositionAvgPrice, 3500);
}

} // namespace
} // namespace engine_test
