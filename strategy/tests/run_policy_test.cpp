// The model runner: entries of its own view, parameters, run modes, and the model thread fed
// from its queue, joined before the view is released.
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <thread>

#include "engine_fixture.h"
#include "foundation/formula_catalogue.h"
#include "foundation/text_helpers.h"
#include "strategy/run_policy.h"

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
