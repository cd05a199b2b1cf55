#pragma once

// The list panel on the real trading core (simulation environment, fixed contracts) and the real
// strategy engine with the probe strategy listed, inside a host window offscreen; every message
// box and modal run goes through a recording seam.

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "foundation/event_records.h"
#include "marketstore/tick_store.h"
#include "strategy/models.h"
#include "strategy/tests/model_fixture.h"
#include "terminal/lists/note_list.h"
#include "trading/books/account_view.h"
#include "trading/books/last_quote.h"
#include "trading/books/trading_core.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/orders/trade_env.h"
#include "ui/dialog.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"
#include "ui/text.h"

namespace lists_test {

using namespace Qt::StringLiterals;

using engine_test::kProbeName;

inline QString U(const std::string& gbk) {
    return ui::Text_FromGbk(gbk);
}
inline std::string G(const QString& text) {
    return ui::Text_ToGbk(text);
}

// The fixed contracts, with sessions closed per contract.
class SessionInstruments : public FakeInstruments {
public:
    bool IsInTradeTime(const std::string& code, std::int64_t time) const override {
        return closedCodes.count(code) == 0 && FakeInstruments::IsInTradeTime(code, time);
    }
    std::int32_t DaysToLastDate(const std::string& code) const override {
        return expiredCodes.count(code) != 0 ? -1 : FakeInstruments::DaysToLastDate(code);
    }
    std::set<std::string> closedCodes;
    std::set<std::string> expiredCodes;
};

class PanelTest : public engine_test::RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        ui::test::EnsureApplication();
        namespace fs = std::filesystem;
        const auto& tree = engine_test::ProgramTree();
        fs::create_directories(tree.File("resource/Template"));
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/tradeData.db",
                      tree.File("resource/Template/tradeData.db"), fs::copy_options::overwrite_existing);
        fs::remove_all(tree.File("system/user/M1001"));
        ASSERT_EQ(Event_InitMessageDb("M1001"), 1);
        for (const char* code : {"rb2405", "cu2405", "ag2406", "ni2405"}) {
            InstrumentRecord& r = instruments->records[code];
            r.code = code;
            r.displayName = std::string("name_") + code;
            r.tickValue = 10;
            r.marginRatio = 0.1;
            r.minChange = 1;
        }
        Trade_InstallCore(instruments);
        Trade_Init();
        ASSERT_TRUE(Trade_Core().db.IsOpen());
        TradeSetEnv(ENV_REAL_SIM);
        g_bTradeNotify = 0;
        Trade_Core().books.SetStartMoney(1000000);
        Trade_ClearLastQuoteCache();
        for (const char* code : {"rb2405", "cu2405", "ag2406"}) {
            keys.push_back(Tv_SubHqListData(code, kOwner));
            Quote(code, 3500);
        }
        Modal_InstallHooks();
        host.Create({}, ui::WS_VISIBLE, QRect(0, 0, 1500, 300), nullptr);
        panelWindow = std::make_unique<CWndNoteList>();
        ASSERT_TRUE(panel().CreatePanel(&host, QRect(0, 0, 1500, 300)));
    }
    void TearDown() override {
        panelWindow.reset();
        Modal_Release();
        Modal_ClearPositionRecords();
        Trade_SetStrategyHooks({});
        for (const std::string& key : keys)
            Tv_UnSubHqListData(kOwner, key);
        g_tradeEnv = ENV_NONE;
        Trade_InstallCore(std::make_shared<FakeInstruments>());
        Event_CloseMessageDb();
        RunnerTest::TearDown();
    }

    // A tick of the contract: bid last - 1, ask last + 1.
    static void Quote(const char* code, double last) {
        TickRecord tick = engine_test::Tick(code, last);
        tick.time = static_cast<double>(Fun_GetCurTime() - 60);
        Tv_TickStore().OnDataDepth(tick);
    }
    // An order matched against the next tick of its contract.
    static void Fill(const char* code, int direction, int vol, double last = 3500) {
        TradeVar order;
        order.strCode = code;
        order.tradeDirection = direction;
        order.vol = vol;
        order.price = direction == DIR_OPEN_LONG || direction == DIR_CLOSE_SHORT ? last + 100 : last - 100;
        order.tradeListType = 2;
        order.createTime = static_cast<double>(Fun_GetCurTime());
        ASSERT_EQ(TradeOrder(order), TRADE_OK);
        MatchTick(code, last);
    }
    // Ticks of the contract until no order waits to be accepted (one is taken per tick).
    static void MatchTick(const char* code, double last) {
        TickRecord tick = engine_test::Tick(code, last);
        tick.time = static_cast<double>(Fun_GetCurTime());
        for (int i = 0; i < 4; ++i)
            Trade_OnTick(tick);
    }
    // A buy far below the market: it stays working.
    static void Working(const char* code, int vol, double price) {
        TradeVar order;
        order.strCode = code;
        order.tradeDirection = DIR_OPEN_LONG;
        order.vol = vol;
        order.price = price;
        order.tradeListType = 2;
        order.createTime = static_cast<double>(Fun_GetCurTime());
        ASSERT_EQ(TradeOrder(order), TRADE_OK);
        MatchTick(code, 3500);
    }
    // A timed conditional order an hour ahead.
    static void Timed(const char* code, int vol) {
        TradeVar order;
        order.strCode = code;
        order.tradeDirection = DIR_OPEN_SHORT;
        order.vol = vol;
        order.price = 3600;
        order.conditionType = kConditionTimed;
        order.dVar1 = static_cast<double>(Fun_GetCurTime() + 3600);
        order.tradeListType = 2;
        order.createTime = static_cast<double>(Fun_GetCurTime());
        ASSERT_EQ(TradeOrder(order), TRADE_OK);
    }
    static trading::AutoTradeModel Settings(const char* code = "rb2405") {
        trading::AutoTradeModel s;
        s.strCode = code;
        s.strCodeName = std::string("name_") + code;
        s.strPolicyModel = kProbeName;
        s.hrType = 2;
        s.startTime = 1712714400;
        s.nBuyNum = 1;
        return s;
    }
    // A model made and started as the panel's 智能加载 does.
    void LoadModel(const char* code = "rb2405") {
        const trading::AutoTradeModel s = Settings(code);
        const std::int32_t index = Modal_CreatModal(s);
        ASSERT_GE(index, 0);
        Modal_StartModal(static_cast<std::size_t>(index));
        panel().AppendLoadedStrategy(s);
    }
    // The newest entry of the books: the order the last action sent.
    static TradeListClass LastEntry() {
        TradeListClass entry;
        Trade_Core().books.GetTradeListObj(g_tradeEnv, Trade_Core().books.GetOrderRef(g_tradeEnv) - 1, "",
                                           entry);
        return entry;
    }
    // Selects whole grid rows (their cells right of the row headings), as a click and a
    // shift-click do.
    static void SelectRows(ui::GridCtrl& grid, int first, int last) {
        grid.SetSelectedRange(first, 1, last, grid.GetColumnCount() - 1);
    }
    // A second of the panel's timers.
    void Timers() {
        panel().OnTimer(CWndNoteList::kOrderTimer);
        panel().OnTimer(CWndNoteList::kPositionTimer);
    }
    void ShowTab(bool orderSide, int tab) {
        (orderSide ? panel().OrderTabs() : panel().PositionTabs()).SetActiveTab(tab);
        ui::test::ProcessEvents();
    }
    // Texts of a grid row.
    static std::vector<QString> RowTexts(ui::GridCtrl& grid, int row) {
        std::vector<QString> texts;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            texts.push_back(grid.GetItemText(row, c));
        return texts;
    }
    void Press(int buttonId) {
        ui::Button* button = panel().ActionButton(buttonId);
        ASSERT_NE(button, nullptr);
        button->Click();
        ui::test::ProcessEvents();
    }
    QStringList TakeMessages() {
        QStringList texts = seam.MessageTexts();
        seam.Clear();
        return texts;
    }
    void SavePng(const QString& name) {
        const QString dir = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots/lists"_s;
        QDir().mkpath(dir);
        ui::test::ProcessEvents(50);
        ASSERT_TRUE(ui::Window_SavePng(host, dir + u"/"_s + name + u".png"_s));
    }

    static constexpr std::uintptr_t kOwner = 0x715;
    std::shared_ptr<SessionInstruments> instruments = std::make_shared<SessionInstruments>();
    std::vector<std::string> keys;
    ui::RecordingSeam seam;
    ui::Wnd host;
    std::unique_ptr<CWndNoteList> panelWindow; // made once the application object exists
    CWndNoteList& panel() { return *panelWindow; }
};

} // namespace lists_test
