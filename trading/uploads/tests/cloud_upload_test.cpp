// The upload queues and the account summary against the stand-in business server.
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "foundation/text_helpers.h"
#include "trading/uploads/server_sync.h"
#include "trading/uploads/tests/cloud_fixture.h"

namespace {

using standin::Rule;
using testing::ElementsAre;
using testing::IsEmpty;

// Must equal the tag in cloud_upload.cpp: LogLines filters by it, and with another tag the checks
// for an empty log would pass without testing anything.
constexpr const char* kTag = "Trade_UpdateTradeDataToCloud";
const std::string kFillOk = "^^^^^^^^^^^^成交数据上传云成功^^^^^^^^^^^^^！";
const std::string kFillFailed = "********************成交数据上传云失败*********************！";

// The clock stands still unless a test moves it, so account records seen before that come from
// answered fills and not from the summary timer.
class CloudUpload : public CloudServerTest {
protected:
    // The first step only starts the summary timer, so the steps of a test send queued texts alone.
    void SetUp() override {
        CloudServerTest::SetUp();
        Trade_UploadAccountSummary();
    }

    // Takes one order through the books up to its fill, which leaves one text in the fill queue.
    // The order of calls matters: AddData comes first, and the two later calls find the order by
    // its orderRef. "T1" is the trade number by which a rebuild tells whether the server already
    // has the fill.
    void FillOneOrder() {
        TradeListManager& books = Trade_Core().books;
        TradeVar order;
        order.strCode = "rb2501";
        order.tradeDirection = DIR_OPEN_LONG;
        order.vol = 2;
        order.price = 3500;
        order.strMemo = "手动";
        ASSERT_EQ(books.AddData(ENV_REAL_SIM, order, 0, false), TRADE_OK);
        books.SetEntrustData(3500, order.orderRef, "E1", "2024-04-10 09:59:59", DIR_OPEN_LONG, 1);
        books.CreateTradeId(order.orderRef, 2, 0, "2024-04-10 10:00:00", "T1", 3500, 3500);
    }

    // Two rows go into the add queue so that a test can see their order kept. The texts carry no
    // user id; it is put in front when they are sent.
    static void QueueRows() {
        Trade_CloudAddQueue().Push("1|1|7|add-a");
        Trade_CloudAddQueue().Push("3|1|8|add-b");
        Trade_CloudDeleteQueue().Push("3|1|8|gone");
        Trade_CloudModifyQueue().Push("1|1|7|changed");
    }

    static std::vector<Rule> Answering(const std::string& fillReply) {
        std::vector<Rule> rules = EveryPath([](Rule& rule) { rule.Body("1"); });
        // Relies on EveryPath listing the fill path first. If that list were reordered,
        // `fillReply` would answer another kind of request.
        rules.front().Body(fillReply);
        return rules;
    }

    // One rule for each upload path, shaped by `shape`.
    template <typename Shape> static std::vector<Rule> EveryPath(Shape shape) {
        std::vector<Rule> rules;
        for (const char* path : {"/Trade/RecOrder.ashx", "/Settlement/userwin.ashx", "/trade/RecOrderMA.ashx",
                                 "/trade/UpdateOrderMA.ashx", "/trade/ModifyOrderMA.ashx"}) {
            rules.push_back(Rule::For(path));
            shape(rules.back());
        }
        return rules;
    }

    // The texts each path received, decoded, without the user id the row kinds lead with.
    std::vector<std::vector<std::string>> Received() const {
        // Fills, added, deleted and changed rows, in the order in which an upload step drains
        // them. Account records are left out because their number depends on the summary timer as
        // well.
        return {DecodedQueries("/Trade/RecOrder.ashx"), DecodedQueries("/trade/RecOrderMA.ashx"),
                DecodedQueries("/trade/UpdateOrderMA.ashx"), DecodedQueries("/trade/ModifyOrderMA.ashx")};
    }
};

TEST_F(CloudUpload, AStoredFillAnsweredOneLogsSuccessAndSendsTheAccountRecord) {
    FillOneOrder();
    // Copied before the step, which takes the text out of the queue.
    const std::vector<std::string> queued = Peek(Trade_CloudTradeQueue());
    ASSERT_EQ(queued.size(), 1u);
    server_.Script(Answering("1"));

    Trade_UpdateTradeDataToCloud();

    // The server receives UTF-8, so the queued text is converted before it is compared.
    EXPECT_THAT(DecodedQueries("/Trade/RecOrder.ashx"), ElementsAre("data=" + Fun_GbkToUtf8(queued[0])));
    // User, trade id and contract lead the fill text.
    EXPECT_EQ(queued[0].rfind("M1001|" + std::to_string(Trade_Core().db.CurTradeId()) + "|rb2501|3|", 0), 0u);
    const auto requests = server_.Requests();
    // Exactly the fill and then the record it triggers; the summary timer has not run out.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/Settlement/userwin.ashx");
    std::string record;
    // Formatting the record again gives the same text, as nothing has changed the books since it
    // was sent.
    EXPECT_EQ(PercentDecoded(requests[1].query), "appKey=M1001|" + Trade_FormatAccountRecord(record));
    EXPECT_THAT(LogLines(kTag), ElementsAre(kFillOk));
    EXPECT_EQ(Trade_CloudTradeQueue().Size(), 0u);
}

// A reply of 0 is still an answer, so the fill counts as delivered and is not put back. An account
// record follows only a nonzero reply.
TEST_F(CloudUpload, AFillAnsweredZeroLogsTheFailureAndSendsNoAccountRecord) {
    Trade_CloudTradeQueue().Push("M1001|5|rb2501|3");
    server_.Script(Answering("0"));

    Trade_UpdateTradeDataToCloud();
    Trade_UpdateTradeDataToCloud();

    EXPECT_EQ(server_.RequestsTo("/Trade/RecOrder.ashx").size(), 1u); // refused by the server: dropped
    EXPECT_THAT(server_.RequestsTo("/Settlement/userwin.ashx"), IsEmpty());
    EXPECT_THAT(LogLines(kTag), ElementsAre(kFillFailed));
}

TEST_F(CloudUpload, AFillTextWithALongMemoIsSentWhole) {
    const std::string text = "M1001|5|rb2501|3|3500|1|2024-04-10 10:00:00|E1|3|T1|1712678400|" +
                             std::string(2000, 'm') + "|2024-04-10 10:00:00|2024-04-10 10:00:00|rb|2.00";
    Trade_CloudTradeQueue().Push(text);
    server_.Script(Answering("1"));
    Trade_UpdateTradeDataToCloud();
    // The text is plain ASCII, so no conversion is needed for the comparison.
    EXPECT_THAT(DecodedQueries("/Trade/RecOrder.ashx"), ElementsAre("data=" + text));
}

TEST_F(CloudUpload, RowQueuesGoOutWithTheirKindsAndOnlyAnAnswerOfOneIsLogged) {
    QueueRows();
    auto rules = Answering("1");
    // Placed before the general rule for the same path and good for one request: add-a gets "2",
    // then add-b falls through to the "1" behind it.
    rules.insert(rules.begin(), Rule::For("/trade/RecOrderMA.ashx").Times(1).Body("2"));
    server_.Script(rules);

    Trade_UpdateTradeDataToCloud();

    // Row texts arrive with "M1001|" in front of them, and both added rows keep their order.
    EXPECT_THAT(Received(),
                ElementsAre(IsEmpty(), ElementsAre("data=M1001|1|1|7|add-a", "data=M1001|3|1|8|add-b"),
                            ElementsAre("data=M1001|3|1|8|gone"), ElementsAre("data=M1001|1|1|7|changed")));
    // add-a was answered 2: refused, dropped without a line.
    EXPECT_THAT(LogLines(kTag), ElementsAre("~~~~~~3|1|8|add-b 数据上传云成功~~~~~~~！",
                                            "~~~~~~3|1|8|gone 数据上传云成功~~~~~~~！",
                                            "~~~~~~1|1|7|changed 修改数据上传云成功~~~~~~~！"));
    // The refused row is gone too: any answer at all takes a row off its queue.
    EXPECT_EQ(
        Trade_CloudAddQueue().Size() + Trade_CloudDeleteQueue().Size() + Trade_CloudModifyQueue().Size(), 0u);
}

// An unreachable server: every try fails, or the answer is empty, or nobody listens.
enum class Outage { ErrorStatus, EmptyReply, NoServer };

// Serves as the name generator of the suite and as the text for PrintTo. The results become part
// of test names, so they must be unique and free of spaces and punctuation.
std::string OutageName(const testing::TestParamInfo<Outage>& info) {
    switch (info.param) {
    case Outage::ErrorStatus:
        return "ErrorStatus";
    case Outage::EmptyReply:
        return "EmptyReply";
    case Outage::NoServer:
        break;
    }
    return "NoServer";
}

// GoogleTest finds this through the namespace of Outage and prints the name in failure messages
// instead of a raw value. The index 0 is a filler that OutageName does not read.
void PrintTo(Outage outage, std::ostream* out) {
    *out << OutageName(testing::TestParamInfo<Outage>(outage, 0));
}

// CloudUpload already brings the test base class, so the parameter comes from WithParamInterface;
// TestWithParam would add a second one.
class CloudOutage : public CloudUpload, public testing::WithParamInterface<Outage> {};

// Timeline from the failed step at 0 s: at 1 s the queues still rest, since 1000 ms is below the
// 5000 ms wait, and at 6 s they are tried again. Each queue stops at its first failed text, so the
// texts behind it are not tried and cannot overtake it.
TEST_P(CloudOutage, KeepsEveryTextAndSendsEachOnceInOrderWhenTheServerIsBack) {
    Trade_CloudTradeQueue().Push("fill-1");
    Trade_CloudTradeQueue().Push("fill-2");
    QueueRows();
    switch (GetParam()) {
    case Outage::ErrorStatus:
        server_.Script(EveryPath([](Rule& rule) { rule.Status(503).Body("busy"); }));
        break;
    case Outage::EmptyReply:
        server_.Script(EveryPath([](Rule& rule) { rule.Body(""); }));
        break;
    case Outage::NoServer:
        UseBusinessServer(standin::DeadPort());
        break;
    }

    Trade_UpdateTradeDataToCloud();
    // Counted rather than written as a number, because it differs by outage: with a dead port
    // nothing reaches this server and it is 0.
    const std::size_t tried = server_.Requests().size();
    clock_.Advance(std::chrono::seconds(1));
    Trade_UpdateTradeDataToCloud(); // resting: the dead server is not asked again at once

    EXPECT_EQ(server_.Requests().size(), tried);
    EXPECT_THAT(Peek(Trade_CloudTradeQueue()), ElementsAre("fill-1", "fill-2"));
    EXPECT_THAT(Peek(Trade_CloudAddQueue()), ElementsAre("1|1|7|add-a", "3|1|8|add-b"));
    EXPECT_THAT(Peek(Trade_CloudDeleteQueue()), ElementsAre("3|1|8|gone"));
    EXPECT_THAT(Peek(Trade_CloudModifyQueue()), ElementsAre("1|1|7|changed"));
    EXPECT_THAT(LogLines(kTag), IsEmpty()); // no success claimed

    Trade_CloudAddQueue().Push("3|1|9|later"); // queued during the outage, sent after the backlog
    UseBusinessServer(server_.Port());
    // Drops the outage rules and the requests recorded so far, so the checks below see the
    // recovery alone.
    server_.Reset();
    server_.Script(Answering("1"));
    clock_.Advance(std::chrono::seconds(5));
    Trade_UpdateTradeDataToCloud();
    // Finds the queues empty; a text sent twice would show up in the lists below.
    Trade_UpdateTradeDataToCloud();

    EXPECT_THAT(
        Received(),
        ElementsAre(ElementsAre("data=fill-1", "data=fill-2"),
                    ElementsAre("data=M1001|1|1|7|add-a", "data=M1001|3|1|8|add-b", "data=M1001|3|1|9|later"),
                    ElementsAre("data=M1001|3|1|8|gone"), ElementsAre("data=M1001|1|1|7|changed")));
    // One record per uploaded fill, and the summary that fell due meanwhile.
    EXPECT_EQ(server_.RequestsTo("/Settlement/userwin.ashx").size(), 3u);
    EXPECT_EQ(Trade_CloudTradeQueue().Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Outages, CloudOutage,
                         testing::Values(Outage::ErrorStatus, Outage::EmptyReply, Outage::NoServer),
                         OutageName);

// A fill the server could not take survives a restart: the file keeps its text, the next start
// queues it again and the rebuilt simulation books hold it, and once sent the file forgets it.
TEST_F(CloudUpload, AFillWaitingOutAnOutageSurvivesARestart) {
    UseBusinessServer(standin::DeadPort());
    FillOneOrder();
    const std::vector<std::string> queued = Peek(Trade_CloudTradeQueue());
    ASSERT_EQ(queued.size(), 1u);
    // No reply comes, so FillUploadSent is not called and the file keeps the text, while the queue
    // gets it back at its head.
    Trade_UpdateTradeDataToCloud();
    ASSERT_EQ(Trade_CloudTradeQueue().Size(), 1u);

    // The program ends: what was in memory is gone. The next start opens the same file.
    EmptyQueues();
    Trade_Core().books.ClearEnvData(ENV_REAL_SIM);
    {
        // Opening the file queues its unsent fills again. The queue is global, so the text remains
        // after this object is gone; the steps below go on with the core's own database object.
        TradeDbClass restarted(instruments);
        restarted.DbInit();
    }
    EXPECT_THAT(Peek(Trade_CloudTradeQueue()), ElementsAre(queued[0]));
    // The server's list is empty, so "T1" is not among its trade numbers and the pending text from
    // the file is added and booked. The 77 is just an owner for the quote subscriptions.
    Trade_SynOrderFromServer(77); // the server is still away: the books come from the file alone
    std::vector<PositionClass> sides;
    Trade_Core().books.ReadCodePositionData(ENV_REAL_SIM, "rb2501", sides);
    // Checked with ASSERT because the next line indexes the list; the first entry holds the 2 lots
    // bought.
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides[0].vol, 2);

    UseBusinessServer(server_.Port());
    server_.Script(Answering("1"));
    // The retry wait of the failed step is still running, as the pretended restart does not reset
    // the upload state. Six seconds take it past the 5000 ms.
    clock_.Advance(std::chrono::seconds(6));
    Trade_UpdateTradeDataToCloud();
    EXPECT_THAT(DecodedQueries("/Trade/RecOrder.ashx"), ElementsAre("data=" + Fun_GbkToUtf8(queued[0])));
    EXPECT_THAT(Trade_Core().db.PendingFillUploads(-1), IsEmpty());
}

TEST_F(CloudUpload, AQueueWhoseServerFailsDoesNotHoldBackTheOthers) {
    Trade_CloudTradeQueue().Push("fill-1");
    QueueRows();
    auto rules = Answering("1");
    // Put in front so that it wins over the general rule for fills. It has no Times limit, so
    // repeated tries fail as well.
    rules.insert(rules.begin(), Rule::For("/Trade/RecOrder.ashx").Status(500));
    server_.Script(rules);

    // Every queue has a wait of its own: the fill queue gives up at its first text, and the step
    // goes on to the other three.
    Trade_UpdateTradeDataToCloud();

    EXPECT_THAT(Peek(Trade_CloudTradeQueue()), ElementsAre("fill-1"));
    EXPECT_EQ(
        Trade_CloudAddQueue().Size() + Trade_CloudDeleteQueue().Size() + Trade_CloudModifyQueue().Size(), 0u);
}

TEST_F(CloudUpload, HistoryPlaybackTouchesNoQueueAndSendsNoSummary) {
    g_tradeEnv = ENV_HIS_SIM;
    Trade_CloudTradeQueue().Push("fill-1");
    QueueRows();
    server_.Script(Answering("1"));
    for (int i = 0; i < 3; ++i) {
        // Four seconds exceed the 3000 ms interval, so in a live environment every round would owe
        // a summary.
        clock_.Advance(std::chrono::seconds(4));
        Trade_UpdateTradeDataToCloud();
    }
    EXPECT_THAT(server_.Requests(), IsEmpty());
    EXPECT_EQ(Trade_CloudTradeQueue().Size(), 1u);
    EXPECT_EQ(Trade_CloudAddQueue().Size(), 2u);
}

TEST_F(CloudUpload, TheSummaryGoesOutEveryThreeSecondsInSimulationOrALoggedInRealAccount) {
    server_.Script(Answering("1"));
    const auto summaries = [&] { return server_.RequestsTo("/Settlement/userwin.ashx").size(); };

    clock_.Advance(std::chrono::milliseconds(3000));
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(summaries(), 0u); // not more than 3000 ms yet
    // The interval must be exceeded: 3000 ms is not yet due, 3001 ms is. The second of the two
    // steps below finds the timer just restarted and sends nothing.
    clock_.Advance(std::chrono::milliseconds(1));
    Trade_UpdateTradeDataToCloud();
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(summaries(), 1u);

    g_tradeEnv = ENV_REAL;
    clock_.Advance(std::chrono::milliseconds(3001));
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(summaries(), 1u); // the broker is not logged in
    Trade_SetRealAccountLoggedIn(true);
    // The timer restarts before the login is checked, so the fruitless step above used up its
    // interval and a new one must pass.
    clock_.Advance(std::chrono::milliseconds(3001));
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(summaries(), 2u);

    g_tradeEnv = ENV_REAL_SIM;
    // Two hours on, the timer has long run out, so the session check alone holds the record back.
    SetNow("20240410120000"); // the domestic edition sends only inside the trading sessions
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(summaries(), 2u);
}

TEST_F(CloudUpload, TheSettlementWindowTakesTheSimulationMoneyOnce) {
    const auto reads = [&] { return server_.RequestsTo("/Settlement/UserAmount.ashx").size(); };
    server_.Script({Rule::For("/Settlement/UserAmount.ashx").Status(503)});
    // The bounds are compared as text and are exclusive: "155000" is not greater than "155000", so
    // this moment is still outside the window, and the session check then stops the record too.
    SetNow("20240410155000"); // the window opens after 15:50:00, the sessions closed at 15:16
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(reads(), 0u);

    SetNow("20240410155156");
    Trade_UpdateTradeDataToCloud();
    // Not an exact count, since one failed read may take more than one request.
    EXPECT_GT(reads(), 0u); // the read failed: the flag stays clear and it is tried again
    EXPECT_EQ(g_bSimAccountSynced.load(), 0);

    server_.Reset();
    server_.Script({Rule::For("/Settlement/UserAmount.ashx").File("cloud/account.json")});
    // Four seconds after the failed read, enough for the summary timer to be due again.
    SetNow("20240410155200");
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(reads(), 1u);
    EXPECT_EQ(g_bSimAccountSynced.load(), 1);
    // Start and total money agree because both come from the platform account's cash balance.
    // Profit and commission are taken over as they are, with no open-position profit added.
    const TradeListManager::MoneyFigures money = Trade_Core().books.GetMoney(ENV_REAL_SIM);
    EXPECT_DOUBLE_EQ(money.startMoney, 520000.5);
    EXPECT_DOUBLE_EQ(money.totalMoney, 520000.5);
    EXPECT_DOUBLE_EQ(money.totalProfitLoss, 1200.25);
    EXPECT_DOUBLE_EQ(money.totalCommision, 35.5);

    // The timer is due again after 3500 ms, so it is the flag that prevents a second read.
    clock_.Advance(std::chrono::milliseconds(3500)); // 15:52:03.5
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(reads(), 1u);
    EXPECT_THAT(server_.RequestsTo("/Settlement/userwin.ashx"), IsEmpty()); // no record inside the window

    g_tradeEnv = ENV_REAL;
    // Cleared by hand so that the environment check alone can stop the read.
    g_bSimAccountSynced = 0;
    clock_.Advance(std::chrono::milliseconds(3500));
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(reads(), 1u); // the real account takes nothing in the window
}

TEST_F(CloudUpload, TheNextRecordAfterTheWindowClearsTheSyncedFlag) {
    server_.Script(Answering("1"));
    g_bSimAccountSynced = 1;
    // The next morning, inside a trading session and outside the window, so the step sends a
    // record. Clearing the flag then lets the next settlement window read the money again.
    SetNow("20240411090500");
    Trade_UpdateTradeDataToCloud();
    EXPECT_EQ(server_.RequestsTo("/Settlement/userwin.ashx").size(), 1u);
    EXPECT_EQ(g_bSimAccountSynced.load(), 0);
}

// `brokerKind` 1 selects the Trade_SpAccountView figures, any other value those of
// Trade_CtpAccountView. `name` becomes part of the test name, so it takes letters and digits only.
struct RecordCase {
    const char* name;
    int brokerKind;
    double startMoney;
    const char* record;
};

void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.name;
}

// Builds on CloudServerTest directly: the formatter is called without an upload step, so the
// summary timer plays no part.
class CloudAccountRecord : public CloudServerTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(CloudAccountRecord, IsEightTwoDecimalFieldsWithoutTheCurrency) {
    // The installed core shares this object, so the new kind takes effect at the next BrokerKind()
    // call.
    instruments->brokerKind = GetParam().brokerKind;
    Trade_Core().books.SetStartMoney(GetParam().startMoney);
    // The old content must vanish: the record replaces the string and is not appended to it.
    std::string record = "old";
    EXPECT_EQ(Trade_FormatAccountRecord(record), GetParam().record);
    EXPECT_EQ(record, GetParam().record);
    std::vector<std::string> fields;
    Fun_SplitString(record, "|", fields);
    ASSERT_EQ(fields.size(), 8u);
    for (const std::string& field : fields) {
        // An amount beyond 1e9 leaves its field empty while the separators stay, so the count is
        // still eight.
        if (field.empty()) continue;
        char twoDecimals[64];
        // Reads the number and prints it again: "250000.50" gives 250000.5 and then "250000.50". A
        // leftover currency text or a different number of decimals would not survive the round
        // trip unchanged.
        std::snprintf(twoDecimals, sizeof twoDecimals, "%.2f", std::strtod(field.c_str(), nullptr));
        EXPECT_EQ(field, twoDecimals);
    }
}

// Buy power, net asset, closed, base margin, keep margin, cash, commission, floating; beyond 1e9 empty.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CloudAccountRecord,
    testing::Values(
        RecordCase{"Ctp", 0, 1000000, "1000000.00|1000000.00|0.00|0.00|0.00|1000000.00|0.00|0.00"},
        RecordCase{"DevirIzedo", 1, 250000.5, "250000.50|250000.50|0.00|0.00|0.00|250000.50|0.00|0.00"},
        RecordCase{"BeyondOneBillion", 0, 2e9, "||0.00|0.00|0.00||0.00|0.00"}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

} // namespace
