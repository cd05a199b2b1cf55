/*
 * Checks commissions, margin, the account summary, the server list and the quote server login of
 * CFuturesInstrumentInfo against scripted replies. The fee tests load the goods tables first and
 * then script the fee service. The login tests read the server list, choose a front by its index
 * and then log in, after which the stored server settings are compared. Failed replies matter as
 * much as good ones: they must leave the earlier record or setting as it was.
 */
#include <chrono>

#include "foundation/default_settings.h"
#include "foundation/server_table.h"
#include "refdata_fixture.h"

namespace refdata_test {
namespace {

using standin::Rule;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The base set-up runs first. The user name set here turns up in the queries, as appKey for fees
// and the account and as userid for the quote login.
class AccountTest : public RefdataTest {
protected:
    void SetUp() override {
        RefdataTest::SetUp();
        CFuturesInstrumentInfo::SetUserId("tester", "123456", "1.0.0", 0, "");
    }
};

TEST_F(AccountTest, CommissionsAndMargin) {
    server_.Script(ReferenceRules());
    CFuturesInstrumentInfo::Goods_Data_Init();
    // The rule without a query stands last and catches the products other than rb and m with an
    // empty fee list.
    server_.Script({Rule::For("/hy/recfee.ashx").Query("appKey=tester|rb").Body(Fixture("fee_rb.json")),
                    Rule::For("/hy/recfee.ashx").Query("appKey=tester|m").Body(Fixture("fee_m.json")),
                    Rule::For("/hy/recfee.ashx").Body("{\"ALLData\":{}}")});
    // Per lot: 5 a lot, whatever the price.
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalOpenFee("rb2405", 2, 4000), 10);
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalCloseFee("rb2405", 2, 9999), 10);
    // On turnover: 10 x 4000 x 1 = 40000; 0.8 tax and 4 opening, 4 closing.
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalOpenFee("m2405", 1, 4000), 4.8);
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalCloseFee("m2405", 1, 4000), 4);
    // No fee record: nothing charged, and said so.
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalOpenFee("cu2405", 1, 70000), 0);
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalCloseFee("cu2405", 1, 70000), 0);
    EXPECT_THAT(LogLines("CFuturesInstrumentInfo::GetFeeRecord"), testing::Contains(HasSubstr("cu ")));
    // The turnover is 3 x 10 x 4000 = 120000, and a margin ratio of 0.1 makes 12000 of it.
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalMargin("rb2405", 3, 4000), 12000);

    // Each product is fetched once, also when the server spells its prefix otherwise ("M").
    FeeRecord fee;
    // m2409 uses the record fetched for m2405, since fees are kept by product and not by contract;
    // the count below would otherwise be four.
    EXPECT_TRUE(CFuturesInstrumentInfo::GetFeeRecord("m2409", fee));
    EXPECT_EQ(fee.prefix, "M");
    EXPECT_DOUBLE_EQ(fee.tax, 0.00002);
    EXPECT_EQ(server_.RequestsTo("/hy/recfee.ashx").size(), 3u); // rb, m, cu
}

TEST_F(AccountTest, AStalledFeeRequestHoldsACommissionOneTryLong) {
    server_.Script(ReferenceRules());
    CFuturesInstrumentInfo::Goods_Data_Init();
    server_.Script({Rule::For("/hy/recfee.ashx").StallMs(60000).Body(Fixture("fee_rb.json"))});
    // Measured on the steady clock, because the server's stall passes in real time and not on the
    // test's clock_.
    const auto start = std::chrono::steady_clock::now();
    // A fee that does not arrive in time is charged as 0, like a missing one; the caller sees no
    // error.
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalOpenFee("rb2405", 1, 4000), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // A download's rounds would take 20 s and more; one try ends well short of that on a slow tree too.
    EXPECT_LT(took, std::chrono::milliseconds(15000));
    EXPECT_EQ(server_.RequestsTo("/hy/recfee.ashx").size(), 1u);
    server_.Reset();
}

TEST_F(AccountTest, AMissingFeeRecordIsAskedForAgainOnlyAfterFiveMinutes) {
    server_.Script(ReferenceRules());
    CFuturesInstrumentInfo::Goods_Data_Init();
    server_.Script({Rule::For("/hy/recfee.ashx").Body("{\"ALLData\":{}}")});
    // Five calls share one request and one log line, so a failed lookup has to be remembered just
    // as a successful one is.
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalOpenFee("cu2405", 1, 70000), 0);
    EXPECT_EQ(server_.RequestsTo("/hy/recfee.ashx").size(), 1u);
    EXPECT_EQ(LogLines("CFuturesInstrumentInfo::GetFeeRecord").size(), 1u);
    // 299 s is one second short of the five minutes; the 2 s further down bring the total to 301.
    clock_.Advance(std::chrono::seconds(299));
    CFuturesInstrumentInfo::CalCloseFee("cu2405", 1, 70000);
    EXPECT_EQ(server_.RequestsTo("/hy/recfee.ashx").size(), 1u);
    // The server has it now.
    clock_.Advance(std::chrono::seconds(2));
    // The record served for cu charges 5 a lot, so 2 lots cost 10 as soon as it is fetched.
    server_.Script({Rule::For("/hy/recfee.ashx").Body(Fixture("fee_rb.json"))});
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalCloseFee("cu2405", 2, 70000), 10);
    EXPECT_EQ(server_.RequestsTo("/hy/recfee.ashx").size(), 2u);
}

TEST_F(AccountTest, AccountSummary) {
    // The rules are used up one call at a time in this order: a whole summary, an empty one and a
    // cut one.
    server_.Script({Rule::For("/Settlement/UserAmount.ashx").Times(1).Body(Fixture("account.json")),
                    Rule::For("/Settlement/UserAmount.ashx").Times(1).Body("{\"ALLData\":{}}"),
                    Rule::For("/Settlement/UserAmount.ashx").Times(1).Body("{\"ALLData\":{\"购买力\":")});
    EXPECT_TRUE(CFuturesInstrumentInfo::ReadAccuntInfoInit());
    const UserAccountInfo first = CFuturesInstrumentInfo::GetAccountInfo();
    EXPECT_DOUBLE_EQ(first.buyingPower, 250000.5);
    EXPECT_DOUBLE_EQ(first.commission, 125.5);
    EXPECT_EQ(first.controlLevel, 2);
    EXPECT_EQ(first.broker, "宏源期货");
    EXPECT_EQ(first.highestMargin, "50000");
    EXPECT_TRUE(first.subAccount);
    EXPECT_DOUBLE_EQ(first.creditLimit, 0); // missing
    EXPECT_EQ(server_.Requests().front().query, "appKey=tester");

    // An empty, a cut and a refused reply each answer false and keep the record.
    EXPECT_FALSE(CFuturesInstrumentInfo::ReadAccuntInfoInit());
    EXPECT_FALSE(CFuturesInstrumentInfo::ReadAccuntInfoInit());
    server_.Script({Rule::For("/Settlement/UserAmount.ashx").Status(503)});
    EXPECT_FALSE(CFuturesInstrumentInfo::ReadAccuntInfoInit());
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::GetAccountInfo().buyingPower, 250000.5);
    EXPECT_THAT(LogLines("CFuturesInstrumentInfo::ReadAccuntInfoInit"),
                testing::Contains(HasSubstr("无法获取服务器的用户数据信息")));
}

// The text with every character beyond ASCII written as a \u escape (a pair for one beyond U+FFFF).
std::string Escaped(const std::wstring& text) {
    std::string out;
    char escape[16]; // room for any unsigned value in hex
    for (const wchar_t c : text) {
        // ASCII stays as it is, so that the quotes, braces and numbers of the JSON keep their
        // meaning.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c > 0xFFFF) {
            // U+1F600 gives v = 0xF600, so the halves are 0xD800 + 0x3D = 0xD83D and 0xDC00 +
            // 0x200 = 0xDE00. Where wchar_t has 16 bits this branch is not reached: the halves are
            // already separate in the string and go through the branch below with the same result.
            const unsigned v = static_cast<unsigned>(c) - 0x10000;
            std::snprintf(escape, sizeof escape, "\\u%04x", 0xD800 + (v >> 10));
            out += escape;
            std::snprintf(escape, sizeof escape, "\\u%04x", 0xDC00 + (v & 0x3FF));
            out += escape;
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out;
}

TEST_F(AccountTest, ASummaryInUtf8OrEscapedReadsAsTheGbkOne) {
    const std::string gbk = Fixture("account.json");
    struct Case {
        const char* name;
        std::string reply;
    };
    // The third reply is escaped up to 经纪 and raw GBK from there on. The search needs the literal
    // in GBK bytes too: were it not found, substr would start past the end and throw.
    for (const Case& c :
         {Case{"UTF-8", Fun_GbkToUtf8(gbk)}, Case{"escaped", Escaped(Fun_GbkToUnicode(gbk))},
          Case{"GBK with escapes",
               Escaped(Fun_GbkToUnicode(gbk.substr(0, gbk.find("经纪")))) + gbk.substr(gbk.find("经纪"))}}) {
        // Without the reset, values read in the round before could pass the checks of this one.
        CFuturesInstrumentInfo::ResetForTesting();
        server_.Script({Rule::For("/Settlement/UserAmount.ashx").Body(c.reply)});
        ASSERT_TRUE(CFuturesInstrumentInfo::ReadAccuntInfoInit()) << c.name;
        const UserAccountInfo a = CFuturesInstrumentInfo::GetAccountInfo();
        EXPECT_DOUBLE_EQ(a.buyingPower, 250000.5) << c.name;
        EXPECT_DOUBLE_EQ(a.commission, 125.5) << c.name;
        EXPECT_EQ(a.broker, "宏源期货") << c.name;
        EXPECT_EQ(a.marketType, "期货") << c.name;
        EXPECT_TRUE(a.subAccount) << c.name;
    }
    // A summary without one member of the account's, and a character GBK lacks.
    server_.Script({Rule::For("/Settlement/UserAmount.ashx")
                        .Body("{\"ALLData\":{\"资金\":1,\"x\":\"\\ud83d\\ude00\"}}")});
    // Valid JSON without a known member counts as a failure, not as an account full of zeros.
    EXPECT_FALSE(CFuturesInstrumentInfo::ReadAccuntInfoInit());
    EXPECT_THAT(LogLines("CFuturesInstrumentInfo::ReadAccuntInfoInit"),
                testing::Contains(HasSubstr("没有可识别的字段")));
    server_.Script({Rule::For("/Settlement/UserAmount.ashx")
                        .Body("{\"ALLData\":{\"购买力\":1,\"经纪\":\"\\ud83d\\ude00a\"}}")});
    // The surrogate pair is one character, so it becomes one "?", and the letter after it
    // survives.
    EXPECT_TRUE(CFuturesInstrumentInfo::ReadAccuntInfoInit());
    EXPECT_EQ(CFuturesInstrumentInfo::GetAccountInfo().broker, "?a");
}

// The server list with the quote front pointing at the stand-in.
class ServerListTest : public AccountTest {
protected:
    // Puts the server's own port into the list, so that the first quote front leads back to it and
    // the login request can be answered and counted.
    void ServeServerList() {
        std::string list = Fixture("serverdata.json");
        Fun_ReplaceAll(list, "STANDIN_PORT", std::to_string(server_.Port()));
        server_.Script({Rule::For("/domain/domainlist.ashx").Body(list),
                        Rule::For("/market/login_quote_server").Body(Fixture("quote_login.json"))});
    }
    // Reads the stored setting, so a login that answers true but stores nothing is caught.
    static std::string Server(int type) {
        std::string ip;
        int port = 0;
        File_GetSeverValue(ip, port, type);
        return ip + ":" + std::to_string(port);
    }
};

TEST_F(ServerListTest, ServerTreeAndQuoteFronts) {
    ServeServerList();
    std::vector<std::string> names;
    ServerTree tree;
    CFuturesInstrumentInfo::GetServerList(names, tree);
    std::vector<std::string> utf8;
    for (const auto& n : names)
        utf8.push_back(n);
    // The name list keeps 宏源期货 twice, while the tree holds one node for it, with both broker ids
    // under hqiplist.
    EXPECT_THAT(utf8, ElementsAre("雀弓远帆", "宏源期货", "宏源期货", "SimNow"));
    const auto& hy = tree["宏源期货"]["hqiplist"];
    ASSERT_EQ(hy.size(), 2u);
    EXPECT_EQ(hy[0].brokerid, "1080");
    EXPECT_EQ(hy[1].brokerid, "0000");
    EXPECT_EQ(hy[1].ip, "180.168.146.187:10211");
    EXPECT_FALSE(tree["SimNow"].count("jyiplist"));
    EXPECT_TRUE(std::filesystem::exists(File("update/ServerData.json")));

    std::vector<std::string> frontNames, addresses;
    CFuturesInstrumentInfo::GetHqIpList(frontNames, addresses);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0], "127.0.0.1:" + std::to_string(server_.Port()));
    EXPECT_EQ(frontNames[1], "联通行情");
    // -1 means that no front is chosen; the login then answers false before it sends a request.
    EXPECT_EQ(CFuturesInstrumentInfo::GetQuoteFrontIndex(), -1);
    EXPECT_FALSE(CFuturesInstrumentInfo::ZepMqttAndHisServerInit()); // no front chosen
    EXPECT_TRUE(server_.RequestsTo("/market/login_quote_server").empty());
}

TEST_F(ServerListTest, QuoteServerLoginSetsTheMqttAndDataServers) {
    ServeServerList();
    std::vector<std::string> names, addresses;
    // The index set next counts into this list, so the list is read first.
    CFuturesInstrumentInfo::GetHqIpList(names, addresses);
    CFuturesInstrumentInfo::SetQuoteFrontIndex(0);
    EXPECT_TRUE(CFuturesInstrumentInfo::ZepMqttAndHisServerInit());
    EXPECT_EQ(Server(kMqttServer), "10.8.0.21:1883");
    EXPECT_EQ(Server(kDataServer), "10.8.0.22:8080");
    EXPECT_EQ(Server(kFrontServer), "127.0.0.1:" + std::to_string(server_.Port()));
    const auto logins = server_.RequestsTo("/market/login_quote_server");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].query, "userid=tester&token=" + QuoteLoginToken());
    // The token is part of what logs the user in, so it must not reach the log.
    EXPECT_THAT(WholeLog(), Not(HasSubstr(QuoteLoginToken())));
}

TEST_F(ServerListTest, QuoteServerLoginKeepsAConfiguredLocalAddress) {
    const std::string port = std::to_string(server_.Port());
    // The MQTT setting is on a local network and the data server on the loopback address. The
    // login keeps the first and replaces the second with the address from the reply.
    platform::WriteFile(File("config/config.ini"), "[BusinessServer]\r\nIP=127.0.0.1\r\nPort=" + port +
                                                       "\r\n[MqttServer]\r\nIP=192.168.1.5\r\nPort=1883" +
                                                       "\r\n[DataServer]\r\nIP=127.0.0.1\r\nPort=" + port +
                                                       "\r\n");
    // Has to follow the write above, as the settings are read from that file here.
    ASSERT_TRUE(File_Init());
    ServeServerList();
    std::vector<std::string> names, addresses;
    CFuturesInstrumentInfo::GetHqIpList(names, addresses);
    CFuturesInstrumentInfo::SetQuoteFrontIndex(0);
    EXPECT_TRUE(CFuturesInstrumentInfo::ZepMqttAndHisServerInit());
    EXPECT_EQ(Server(kMqttServer), "192.168.1.5:1883");
    EXPECT_EQ(Server(kDataServer), "10.8.0.22:8080");
}

TEST_F(ServerListTest, ARefusedOrBrokenLoginChangesNothing) {
    ServeServerList();
    std::vector<std::string> names, addresses;
    CFuturesInstrumentInfo::GetHqIpList(names, addresses);
    const std::string mqtt = Server(kMqttServer);
    // In turn: a whole reply whose ret is 1 though it names an address, a cut one, and an empty
    // string that marks the refused case with status 503.
    for (const char* reply :
         {"{\"ret\":1,\"sub_ip\":\"6.6.6.6\",\"sub_port\":1}", "{\"ret\":0,\"sub_ip\":", ""}) {
        server_.Script({Rule::For("/market/login_quote_server").Status(*reply ? 200 : 503).Body(reply)});
        CFuturesInstrumentInfo::SetQuoteFrontIndex(0);
        EXPECT_FALSE(CFuturesInstrumentInfo::ZepMqttAndHisServerInit()) << reply;
        EXPECT_EQ(Server(kMqttServer), mqtt);
    }
    CFuturesInstrumentInfo::SetQuoteFrontIndex(7); // beyond the list
    EXPECT_FALSE(CFuturesInstrumentInfo::ZepMqttAndHisServerInit());
}

TEST_F(ServerListTest, WithoutTheOwnServiceThereAreNoQuoteFronts) {
    // The list is valid but has no group for the own service, so there is no front to choose, and
    // the login reports that in the log.
    server_.Script(
        {Rule::For("/domain/domainlist.ashx").Body("{\"CTP\":[{\"name\":\"x\",\"hqiplist\":[]}]}")});
    std::vector<std::string> names, addresses;
    CFuturesInstrumentInfo::GetHqIpList(names, addresses);
    EXPECT_TRUE(addresses.empty());
    EXPECT_FALSE(CFuturesInstrumentInfo::ZepMqttAndHisServerInit());
    EXPECT_THAT(LogLines("CFuturesInstrumentInfo::ZepMqttAndHisServerInit"),
                testing::Contains("获取前置机服务器列表失败!"));
}

} // namespace
} // namespace refdata_test
