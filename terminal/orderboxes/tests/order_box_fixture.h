#pragma once

// Order boxes against the real trading core in the simulation environment: the reference data of
// the quotes tests (user "u1", the clock at Wednesday 2024-04-10 10:00, inside the day session),
// the installed resource folder (the boxes' pictures, the trade database template), one million
// of starting money and live ticks through the tick store.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text_helpers.h"
#include "marketstore/tick_store.h"
#include "terminal/app/login_report.h"
#include "terminal/orderboxes/order_box_messages.h"
#include "terminal/orderboxes/order_dialog_base.h"
#include "terminal/quotes/tests/ui_fixture.h"
#include "trading/books/last_quote.h"
#include "trading/books/trading_core.h"
#include "trading/orders/instrument_source.h"
#include "trading/orders/trade_env.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

namespace orderbox_test {

// The main window as a box sees it: every request, subscription change and acceptance report.
class RecordingMainWindow : public ui::Wnd {
public:
    RecordingMainWindow() {
        Create({}, 0, QRect(0, 0, 10, 10), nullptr);
        MapMessage(kMsgOrderBox, [this](std::intptr_t, const OrderBoxMessage& m) { requests.push_back(m); });
        MapMessage(kMsgPaoMarketData, [this](std::intptr_t, const PaoMarketSub& s) { subs.push_back(s); });
        MapMessage(kMsgConditionOrderAccepted, [this] { ++accepted; });
    }
    std::vector<OrderBoxMessage> requests;
    std::vector<PaoMarketSub> subs;
    int accepted = 0;
};

class OrderBoxTest : public quotes_test::QuotesUiTest {
protected:
    static constexpr std::uintptr_t kLiveOwner = 0x0b0c;

    void SetUp() override {
        QuotesUiTest::SetUp();
        Script({});
        namespace fs = std::filesystem;
        fs::copy(fs::path(SUITE_OUT_DIR) / "resource", File("resource"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Trade_InstallCore(std::make_shared<trading::CatalogueInstrumentSource>());
        Trade_Init();
        g_tradeEnv = ENV_REAL_SIM;
        g_bTradeNotify = 0;
        g_accountRunStatus = 0;
        Trade_Core().books.SetStartMoney(1000000);
        Trade_ClearLastQuoteCache();
    }
    void TearDown() override {
        for (const std::string& key : liveKeys_)
            Tv_UnSubHqListData(kLiveOwner, key);
        g_tradeEnv = ENV_NONE;
        g_accountRunStatus = 0;
        Trade_ClearLastQuoteCache();
        QuotesUiTest::TearDown();
    }

    // The reference rules with the trading days of the IF contracts, and `extra`.
    void Script(std::vector<standin::Rule> extra) {
        std::vector<standin::Rule> rules = ReferenceRules();
        rules.front() = standin::Rule::For("/hy/RecGoods.ashx").Body(quotes_test::MarketsGoods());
        const std::string spans = refdata_test::Fixture("rb2405.json");
        for (const char* code : {"IF2405", "IF2406"})
            rules.push_back(standin::Rule::For("/hy/RecContractDay.ashx")
                                .Query(std::string("AppKey=") + code + "|0")
                                .Body(Fun_ReplaceAllCopy(spans, "rb2405", code)));
        rules.insert(rules.end(), extra.begin(), extra.end());
        server_.Script(rules);
    }

    // A live tick of the code with its best prices, through the tick store as the road hands it.
    void Live(const char* code, double last, double bid, double ask) {
        if (std::find(liveCodes_.begin(), liveCodes_.end(), code) == liveCodes_.end()) {
            liveKeys_.push_back(Tv_SubHqListData(code, kLiveOwner));
            liveCodes_.push_back(code);
        }
        TickRecord tick = quotes_test::WholeTick(code, last, last);
        tick.bidPrice[0] = bid;
        tick.askPrice[0] = ask;
        tick.time = static_cast<double>(platform::NowSeconds());
        Tv_TickStore().OnDataDepth(tick);
    }

    // A request of the main window for a box of that kind.
    static OrderBoxRequest Request(BoxKind kind, std::int32_t key, const std::string& code = {}) {
        OrderBoxRequest request;
        request.kind = kind;
        request.boxKey = key;
        request.code = code;
        return request;
    }

    // The conditional orders of the simulation environment for the code.
    static std::vector<TradeVar> OptionOrders(const std::string& code) {
        return Trade_GetTradeVarManager()->OptionOrders(code);
    }
    // The reference the simulation environment gives its next order entry.
    static std::int32_t NextRef() { return Trade_Core().books.GetOrderRef(ENV_REAL_SIM); }
    // The order as the core entered it under the reference; none when nothing was entered.
    static std::optional<TradeVar> Entered(std::int32_t ref) {
        TradeListClass entry;
        if (!Trade_Core().books.GetTradeListObj(ENV_REAL_SIM, ref, {}, entry)) return std::nullopt;
        return entry.m_tradeVar;
    }

    QStringList Messages() const { return seam_.MessageTexts(); }

    ui::RecordingSeam seam_;
    RecordingMainWindow main_;

private:
    std::vector<std::string> liveKeys_;
    std::vector<std::string> liveCodes_;
};

} // namespace orderbox_test
