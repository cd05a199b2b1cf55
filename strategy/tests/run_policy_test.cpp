// The model runner (entries of its own view, parameters, run modes, the model thread fed from its
// queue and joined before the view is released) and the model table over the trading core.
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "model_fixture.h"
#include "tools/testing/test_deadline.h"

namespace engine_test {
namespace {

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
    suite_testing::WaitUntil([&] { return Executions(key, 0) >= before + 3; }, std::chrono::seconds(10));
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

TEST_F(ModelsTest, AModelWithoutPluginIsRefusedWithItsEvent) {
    EXPECT_EQ(Modal_CreatModal(Settings("没有的策略", 1)), -1);
    EXPECT_EQ(Modal_GetModalCount(), 0u);
    EXPECT_EQ(Modal_GetModalPolicyId(0), -1);
    Event_FlushMessages();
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
    strategy::ModelPositionRecord r = Modal_GetModalPosition(id);
    EXPECT_EQ(r.ModalTotalPosition, 3);
    EXPECT_DOUBLE_EQ(r.ModalShortPositionAvgPrice, 3600);
    Modal_ModifyModalVar(0, 2, 1, -1, 0, 3500, 3600, 0, 0);
    Pm_ReadPolicyLogicPosition(view, 0, logicLong, longPrice, logicShort, shortPrice);
    EXPECT_EQ(logicLong, -1);
    EXPECT_EQ(logicShort, 0);

    Modal_ChangeModal(0, 1);
    std::vector<trading::AutoTradeModel> all;
    Modal_GetAllData(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].emTradeMode, 1);
    trading::AutoTradeModel playback = Settings(kProbeName, 0);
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
    suite_testing::WaitUntil(
        [&] { return Trade_Core().books.QueryCodePositionData(g_tradeEnv, kCode, DIR_CLOSE_LONG) != 0; },
        std::chrono::seconds(10),
        [&] { Trade_OnTick(Tick(kCode, 3499)); }); // the ask reaches the strategy's price
    EXPECT_GE(Trade_Core().books.QueryCodePositionData(g_tradeEnv, kCode, DIR_CLOSE_LONG), 1);
    EXPECT_GE(Modal_GetModalPosition(id).nModalLongPosition, 1);
    EXPECT_DOUBLE_EQ(Modal_GetModalPosition(id).ModalLongPositionAvgPrice, 3500);
}

} // namespace
} // namespace engine_test
