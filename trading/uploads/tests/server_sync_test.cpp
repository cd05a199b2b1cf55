// The simulation books rebuilt from the business server's fills, and its latest fills stored in
// the trade tables, against the stand-in business server.
#include <map>

#include "foundation/text_helpers.h"

#include "marketstore/tick_store.h"
#include "trading/uploads/cloud_upload.h"
#include "trading/uploads/server_sync.h"
#include "trading/uploads/tests/cloud_fixture.h"

namespace {

using standin::Rule;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

std::map<std::string, int>& AdapterSubscriptions() {
    static std::map<std::string, int> codes;
    return codes;
}

bool CountSubscription(const char* code) {
    ++AdapterSubscriptions()[code];
    return true;
}

class ServerSync : public CloudServerTest {
protected:
    void SetUp() override {
        CloudServerTest::SetUp();
        g_bSaveTradeRecords = 0; // as the caller of the rebuild sets it
        g_tradeQuoteOwner = 0;
        AdapterSubscriptions().clear();
        Tv_TickStore().BindAdapter(&CountSubscription, nullptr);
    }
    void TearDown() override {
        Tv_TickStore().BindAdapter(nullptr, nullptr);
        g_tradeQuoteOwner = 0;
        CloudServerTest::TearDown();
    }

    // The rebuild's copy and the latest fills of both environments as the fixtures hold them.
    static std::vector<Rule> ServerRules(const std::string& rebuildFile) {
        return {Rule::For("/trade/getorder.ashx").Query("appKey=M1001|1|0").File(rebuildFile),
                Rule::For("/trade/getorder.ashx").Query("appKey=M1001|1|50").Body(R"({"data":[]})"),
                Rule::For("/trade/getorder.ashx").Query("appKey=M1001|2|50").Body(R"({"data":[]})"),
                Rule::For("/Settlement/UserAmount.ashx").File("cloud/account.json")};
    }

    static std::vector<std::string> FillNumbers() {
        std::vector<TradeListClass> fills;
        Trade_Core().books.ReadFillData(ENV_REAL_SIM, fills);
        std::vector<std::string> numbers;
        for (const TradeListClass& fill : fills)
            numbers.push_back(fill.strTradeNo);
        return numbers;
    }

    // Volume of the simulation position of `code` on the side of `direction` (3 long, 1 short).
    static int PositionVolume(const std::string& code, int direction) {
        std::vector<PositionClass> sides;
        Trade_Core().books.ReadCodePositionData(ENV_REAL_SIM, code, sides);
        for (const PositionClass& side : sides)
            if (side.direction == direction) return side.vol;
        return 0;
    }

    std::vector<std::string> AskedQueries() const {
        std::vector<std::string> queries;
        for (const auto& request : server_.RequestsTo("/trade/getorder.ashx"))
            queries.push_back(request.query);
        return queries;
    }
};

TEST_F(ServerSync, RebuildsTheSimulationBooksFromTheServerFills) {
    server_.Script(ServerRules("cloud/getorder_rebuild.json"));
    CFuturesInstrumentInfo::ReadAccuntInfoInit();

    Trade_SynOrderFromServer(77);

    EXPECT_EQ(g_tradeQuoteOwner.load(), 77);
    EXPECT_THAT(FillNumbers(), ElementsAre("T1", "T2", "T3", "T9"));
    EXPECT_EQ(PositionVolume("rb2501", DIR_OPEN_LONG), 1); // 2 opened, 1 closed
    EXPECT_EQ(PositionVolume("rb2501", DIR_OPEN_SHORT), 1);
    EXPECT_EQ(PositionVolume("cu2501", DIR_OPEN_LONG), 1);
    // Today's counts take today's opens only; the short of the 9th is another day's.
    const CodePositionInfo rb = Trade_GetCodePositionInfo("rb2501");
    EXPECT_EQ(rb.todayLongPosition, 2);
    EXPECT_EQ(rb.todayShortPosition, 0);
    EXPECT_EQ(Trade_GetCodePositionInfo("cu2501").todayLongPosition, 1);
    // Each contract once, none of the refused texts.
    EXPECT_THAT(AdapterSubscriptions(), ElementsAre(Pair("cu2501", 1), Pair("rb2501", 1)));
    TradeVar command;
    ASSERT_TRUE(Trade_DrawLineQueue().TryPop(command));
    EXPECT_EQ(command.tradeListType, DRAW_POSITION_LINES);
    EXPECT_TRUE(command.strCode.empty());
    EXPECT_FALSE(Trade_DrawLineQueue().TryPop(command));
    // Unknown contract, direction 7, no volume, no price; the short text is skipped quietly.
    const auto refused = LogLines("Trade_SynOrderFromServer");
    ASSERT_EQ(refused.size(), 4u);
    EXPECT_THAT(refused[0], HasSubstr("|zz9999|"));
    EXPECT_THAT(refused[1], HasSubstr("|T5|"));
    EXPECT_THAT(refused[2], HasSubstr("|T6|"));
    EXPECT_THAT(refused[3], HasSubstr("|T7|"));
    // Then the latest fills of both environments and the platform account's money.
    EXPECT_THAT(AskedQueries(), ElementsAre("appKey=M1001|1|0", "appKey=M1001|1|50"));
    EXPECT_DOUBLE_EQ(Trade_Core().books.GetMoney(ENV_REAL_SIM).startMoney, 520000.5);
}

TEST_F(ServerSync, AReplyWithoutTextsQueuesNoDrawLineCommand) {
    server_.Script({Rule::For("/trade/getorder.ashx").Body(R"({"data":[]})")});
    Trade_SynOrderFromServer(77);
    TradeVar command;
    EXPECT_FALSE(Trade_DrawLineQueue().TryPop(command));
    EXPECT_THAT(FillNumbers(), IsEmpty());
    EXPECT_THAT(AdapterSubscriptions(), IsEmpty());
}

TEST_F(ServerSync, AnEnvironmentTheUserDoesNotRecordGetsNoRebuildButTheOthersDownload) {
    g_tradeQuoteOwner = 5;
    g_tradeEnv = ENV_REAL; // M1001 records history playback and simulation, not the real account
    server_.Script(ServerRules("cloud/getorder_rebuild.json"));
    Trade_SynOrderFromServer(77);
    EXPECT_EQ(g_tradeQuoteOwner.load(), 5);
    EXPECT_THAT(AskedQueries(), ElementsAre("appKey=M1001|1|50"));
    EXPECT_THAT(FillNumbers(), IsEmpty());
}

TEST_F(ServerSync, DownloadedFillsAreStoredOnceOldestFirst) {
    server_.Script({Rule::For("/trade/getorder.ashx").File("cloud/getorder_latest.json")});
    const std::string query =
        "select strTradeNo, strCode, tradeDirection, price, vol, strTradeTime, strReportNo, tradeStatus, "
        "strOption, strModalName, strOrderTime, strCommision, zepCommision from SimTradeList order by Id";

    Trade_DownloadServerFills(ENV_REAL_SIM, "");

    // The table keeps texts as UTF-8.
    const std::string manual = Fun_GbkToUtf8("手动"), model = Fun_GbkToUtf8("策略一");
    const std::vector<std::string> rows = QueryRows(kDbFile, query);
    EXPECT_EQ(rows, (std::vector<std::string>{"T19|cu2501|1|70100.0|2|2024-04-10 09:20:00|E19|3|" + manual +
                                                  "|" + manual + "|2024-04-10 09:20:00|4.0|0.0",
                                              "T21|rb2505|3|3600.0|3|2024-04-10 09:40:00|E21|3|" + model +
                                                  "|" + model + "|2024-04-10 09:40:00|6.0|0.0"}));
    EXPECT_THAT(LogLines("Trade_DownloadServerFills"), ElementsAre(HasSubstr("|T22|")));

    Trade_DownloadServerFills(ENV_REAL_SIM, "");
    EXPECT_EQ(QueryRows(kDbFile, query), rows);
    EXPECT_EQ(Trade_CloudTradeQueue().Size(), 0u); // taken from the server, not sent back
    EXPECT_THAT(AskedQueries(), ElementsAre("appKey=M1001|1|50", "appKey=M1001|1|50"));

    Trade_DownloadServerFills(ENV_REAL, "");
    EXPECT_EQ(AskedQueries().size(), 2u); // not recorded for this user: not asked
}

TEST_F(ServerSync, ABrokenOrMissingReplyAddsNothing) {
    for (const Rule& rule :
         {Rule::For("/trade/getorder.ashx").Body("<html>"), Rule::For("/trade/getorder.ashx").Status(503)}) {
        server_.Script({rule});
        Trade_DownloadServerFills(ENV_REAL_SIM, "");
        EXPECT_THAT(QueryRows(kDbFile, "select strTradeNo from SimTradeList"), IsEmpty());
    }
}

// Killed with a position, the take-profit and stop-loss its opening brought along and a
// conditional order, the terminal's next start finds all three again, none twice: whether the
// server took the fills (the position comes back from its order reply, which the sample market
// answers from what it was sent) or not (from the fills kept for it).
class KilledTerminal : public ServerSync, public testing::WithParamInterface<bool> {};

TEST_P(KilledTerminal, FindsItsPositionItsStopsAndItsConditionalOrderAgain) {
    const bool serverTookTheFills = GetParam();
    if (serverTookTheFills)
        server_.Script({Rule::For("/Trade/RecOrder.ashx").Body("1"),
                        Rule::For("/trade/getorder.ashx").OrdersFrom("/Trade/RecOrder.ashx")});
    else
        server_.Script({Rule::For("/trade/getorder.ashx").Body(R"({"data":[]})")});
    const auto tick = [](double last) {
        TickRecord t{};
        TickRecord_SetText(t.code, "rb2505");
        t.time = static_cast<double>(platform::NowSeconds());
        t.last = last;
        t.bidPrice[0] = last - 1;
        t.askPrice[0] = last + 1;
        t.bidVolume[0] = t.askVolume[0] = 10;
        Trade_OnTick(t);
    };
    const auto conditional = [](std::int32_t kind, std::int32_t direction, double price, const char* memo) {
        TradeVar o;
        o.strCode = "rb2505";
        o.tradeDirection = direction;
        o.vol = 2;
        o.price = price;
        o.conditionType = kind;
        o.strMemo = memo;
        return o;
    };
    TradeVar open = conditional(5, DIR_OPEN_LONG, 100, "开仓自带盈损 止盈=20 止损=10 限价=99");
    open.dVar1 = 20;
    open.dVar2 = 10;
    open.dVar3 = 99;
    g_bSaveTradeRecords = 1; // while trading
    ASSERT_EQ(TradeOrder(open), TRADE_OK);
    TradeVar below = conditional(0, DIR_OPEN_LONG, 80, "单向限价 80");
    below.dVar1 = 80;
    ASSERT_EQ(TradeOrder(below), TRADE_OK);
    tick(98.9); // the limit is reached: the opening goes out at 99
    tick(97.5); // and fills at the ask, 98.5
    ASSERT_EQ(PositionVolume("rb2505", DIR_OPEN_LONG), 2);
    if (serverTookTheFills) {
        Trade_UploadAccountSummary();
        Trade_UpdateTradeDataToCloud();
        ASSERT_TRUE(Trade_Core().db.PendingFillUploads(ENV_REAL_SIM).empty()) << "the server took the fill";
    }

    // kill -9: nothing is released; a new process starts the core over on the same folder.
    Trade_InstallCore(instruments);
    ASSERT_TRUE(Trade_Core().db.DbInit());
    g_bSaveTradeRecords = 0;
    g_tradeEnv = ENV_REAL_SIM;
    Trade_Core().db.SetCurrentEnv(ENV_REAL_SIM);
    Trade_Core().books.SetStartMoney(1000000);
    Trade_ClearCodePositionInfo();
    Trade_SynOrderFromServer(77);
    Trade_ReadDbOptionList(ENV_REAL_SIM);

    EXPECT_EQ(PositionVolume("rb2505", DIR_OPEN_LONG), 2);
    std::map<std::string, TradeVar> armed;
    for (const TradeVar& o : Trade_Core().managers[ENV_REAL_SIM]->OptionOrders("rb2505"))
        armed[o.strMemo] = o;
    ASSERT_EQ(armed.size(), 2u) << "the opening itself must not come back";
    ASSERT_EQ(armed.count("单向限价 80"), 1u);
    const TradeVar& stops =
        armed.begin()->first == "单向限价 80" ? armed.rbegin()->second : armed.begin()->second;
    EXPECT_EQ(stops.tradeDirection, DIR_CLOSE_LONG);
    EXPECT_EQ(stops.vol, 2);
    EXPECT_DOUBLE_EQ(stops.dVar1, 98.5 + 20);
    EXPECT_DOUBLE_EQ(stops.dVar2, 98.5 - 10);
    std::vector<TradeListClass> listed;
    Trade_Core().books.ReadLimitOrderData(listed);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(Trade_Core().db.ReadOptionListNum(), 2);

    // The take-profit closes the position once.
    g_bSaveTradeRecords = 1;
    tick(119);
    tick(121);
    tick(121);
    EXPECT_EQ(PositionVolume("rb2505", DIR_OPEN_LONG), 0);
    EXPECT_EQ(Trade_Core().managers[ENV_REAL_SIM]->OptionOrders("rb2505").size(), 1u);
    EXPECT_EQ(Trade_Core().db.ReadOptionListNum(), 1);
}

INSTANTIATE_TEST_SUITE_P(ServerTookTheFills, KilledTerminal, testing::Bool());

} // namespace
