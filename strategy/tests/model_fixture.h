/*
 * Builds the disk and process state that strategy tests need, in two layers. RunnerTest fills the
 * program tree with the formula databases and the probe plug-in, lists the probe for the account
 * and points the order callback at a counter, so a strategy can run without a trading core.
 * ModelsTest adds a trading core with one contract, the simulation environment, a tick
 * subscription and the model table's hooks. Much of this state is global, so each TearDown undoes
 * its own layer before it calls the one below, and a derived fixture has to call the base SetUp
 * first.
 */
#pragma once

// The model runner's fixtures: the probe strategy listed in an account's formulas (RunnerTest),
// and the model table over the real trading core in the simulation environment (ModelsTest).

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine_fixture.h"
#include "foundation/event_records.h"
#include "foundation/formula_catalogue.h"
#include "foundation/text_helpers.h"
#include "marketstore/tick_store.h"
#include "strategy/model_positions.h"
#include "strategy/models.h"
#include "strategy/run_policy.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/orders/trade_env.h"
#include "trading/orders/trade_var.h"

namespace engine_test {

inline constexpr char kAccount[] = "acct";
// ListStrategy takes this name in GBK, stores it as UTF-8 and then looks the plug-in up by the
// unconverted name.
inline constexpr char kProbeName[] = "探针";
inline constexpr char kCode[] = "rb2405";

// SetUp zeroes the count only; the policy id keeps its last value until the next order arrives.
inline std::atomic<int> g_orders{0};
inline std::atomic<int> g_orderPolicyId{0};

// Answers with the running count, so the first order gets 1 and the second 2. The id is stored
// before the count rises, so a test that waits on the count then reads the id of an order already
// counted.
inline int CountOrder(std::string, int, int, double, int policyId) {
    g_orderPolicyId = policyId;
    return ++g_orders;
}

// Quotes one point either side of the last price: 3500 gives bid 3499 and ask 3501, ten lots each.
// Fields not set here are zero. The time is the same in every tick (10:00 on 2024-04-10, China
// time), so a test that needs a new bar must set its own.
inline TickRecord Tick(const char* code, double last) {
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
        // copy_file throws when the target exists unless told to overwrite. Overwriting the
        // account's database also drops rows that an earlier listing added.
        const auto copy = fs::copy_options::overwrite_existing;
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/system/formula/lib/formula.db",
                      tree.File("system/formula/lib/formula.db"), copy);
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/userformula.db",
                      tree.File(user + "userformula.db"), copy);
        // Listed as a standard indicator: the engine loads plug-ins only from the formula folder.
        fs::copy_file(std::string(STRATEGY_TEST_PLUGINS) + "/Probe.so",
                      tree.File("system/formula/standard/Probe.so"), copy);
        // A failed ASSERT inside ListStrategy leaves only that function; the wrapper stops SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(ListStrategy("Probe", kProbeName));
        g_orders = 0;
        Pm_SetTradeCallbacks(CountOrder, nullptr, nullptr);
    }
    // Lists the plug-in system/formula/standard/<funcname>.so in the account's formulas under
    // the (GBK) display name, and reloads the catalogue.
    static void ListStrategy(const std::string& funcname, const std::string& displayName) {
        const std::string user = ProgramTree().File(std::string("system/user/") + kAccount + "/userformula.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(user.c_str(), &db), SQLITE_OK);
        const std::string sql = "insert into Function values('" + funcname + "', 3, '" + funcname +
                                ".zep', 1, '', '', 0, '" + Fun_GbkToUtf8(displayName) + "', '', '', '', 3, 0, '')";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        File_ClearFormulaCatalogue();
        std::vector<FormulaCategory> categories;
        ASSERT_TRUE(File_LoadFormulaList(categories, kAccount));
        // An empty path would mean that the new row or its name did not survive the conversion and
        // the reload.
        ASSERT_FALSE(File_GetFormulaDllPath(displayName).empty());
    }
    void TearDown() override {
        Pm_SetTradeCallbacks(nullptr, nullptr, nullptr);
        File_ClearFormulaCatalogue();
        EngineTest::TearDown();
    }
    // Returns a runner without a formula; the caller still has to create one. The contract is set
    // twice because new parameters bind the strategy again from the settings, not from m_code.
    static std::unique_ptr<RunPolicyClass> Model(std::int32_t kind = kLiveModelKind) {
        auto model = std::make_unique<RunPolicyClass>();
        model->m_code = kCode;
        model->m_settings.strCode = kCode;
        model->m_hrType = kind;
        model->m_tradeMode = 1;
        return model;
    }
};

// Subscribing and unsubscribing must pass the same owner, together with the key kept in quoteKey_.
inline constexpr std::uintptr_t kQuoteOwner = 0x5151;

// The model table over the real trading core in the simulation environment.
class ModelsTest : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        namespace fs = std::filesystem;
        const auto& tree = ProgramTree();
        fs::create_directories(tree.File("resource/Template"));
        // The template has to be in place before Trade_Init, after which the trade database must
        // be open.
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
        // Gives the contract a last price of 3500 before a model is created.
        Tv_TickStore().OnDataDepth(Tick(kCode, 3500));
        Modal_InstallHooks();
    }
    void TearDown() override {
        // The models go first, while the hooks, the tick subscription and the trading core they
        // work with still exist. The new core installed further down replaces the one that holds
        // this test's books.
        Modal_Release();
        Modal_ClearPositionRecords();
        Trade_SetStrategyHooks({});
        Tv_UnSubHqListData(kQuoteOwner, quoteKey_);
        g_tradeEnv = ENV_NONE;
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        Event_CloseMessageDb();
        RunnerTest::TearDown();
    }
    // One times 60 seconds makes one-minute bars, and each order is for one lot. The limits keep
    // their defaults; a test changes the returned copy, for example addJump to 0 when orders must
    // carry the bar's close unchanged.
    static trading::AutoTradeModel Settings(const std::string& strategy, std::int64_t start) {
        trading::AutoTradeModel s;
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

} // namespace engine_test
