/*
 * Tests the requests made for the logged-in user against a scripted server: how values are encoded
 * into the query, how replies become numbers, lists or login pieces, and what is kept between
 * calls. The fixture sets the user id before each test, since the expected queries carry it. Where
 * several rules match one path, their order in the script decides which reply a call gets, so the
 * calls must follow that order.
 */
#include "refdata/user_requests.h"

#include "refdata_fixture.h"

namespace refdata_test {
namespace {

using standin::Rule;
using testing::ElementsAre;
using testing::HasSubstr;

class UserRequestTest : public RefdataTest {
protected:
    void SetUp() override {
        RefdataTest::SetUp();
        CFuturesInstrumentInfo::SetUserId("tester", "123456", "1.0.0", 0, "");
    }
};

TEST_F(UserRequestTest, UserRequestsEncodeEachValue) {
    server_.Script({Rule::For("/Settlement/userwin.ashx").Body("1"),
                    Rule::For("/trade/RecOrderMA.ashx").Body(""), Rule::For("/user/Echo.ashx").Body("echo")});
    EXPECT_EQ(Data_SendUserRequest(kRequestUserWin, "a b&c=d"), 1);
    // The bar comes from the request's format and stays raw; in the value, space, & and = become
    // %20, %26 and %3D.
    EXPECT_EQ(server_.Requests().back().query, "appKey=tester|a%20b%26c%3Dd");
    // An empty body counts as no reply, which this form of the call turns into -1.
    EXPECT_EQ(Data_SendUserRequest(kRequestRecOrderMa, "x"), -1);
    std::string text = "old";
    Data_GetUserRequestText(text, "user/Echo.ashx?u=%s&t=%s", "q");
    EXPECT_EQ(text, "echo");
    EXPECT_EQ(server_.Requests().back().query, "u=tester&t=q");
}

TEST_F(UserRequestTest, ServerOrdersAndFirmLogin) {
    server_.Script({Rule::For("/trade/getorder.ashx").Body(R"({"data":["o1","o2"]})"),
                    Rule::For("/trade/GetOrderMa.ashx").Body(R"({"data":{"b":"y","a":"x"}})"),
                    Rule::For("/login/firmLogin.ashx").Times(1).Body("a|b|1"),
                    Rule::For("/login/firmLogin.ashx").Times(1).Body("a|b|0"),
                    Rule::For("/login/firmLogin.ashx").Times(1).Body("nobar"),
                    Rule::For("/login/firmLogin.ashx").Times(1).Body("a|b"),
                    Rule::For("/login/firmLogin.ashx").Times(1).Body("co|u9|1")});
    std::vector<std::string> orders;
    Data_GetServerOrders(orders, 3, 4, 0, "");
    // The nonzero id 9 selects GetOrderMa, which leaves out the two zeros, and "other" replaces
    // the logged-in id.
    Data_GetServerOrders(orders, 0, 0, 9, "other");
    // The second call adds to the first one's list, and object members come in key order: a gives
    // x before b gives y.
    EXPECT_THAT(orders, ElementsAre("o1", "o2", "x", "y"));
    const auto requests = server_.Requests();
    EXPECT_EQ(requests[0].query, "appKey=tester|3|4");
    EXPECT_EQ(requests[1].query, "appkey=other|9");

    std::string first, second;
    EXPECT_TRUE(Data_FirmLogin(first, second));
    EXPECT_EQ(first, "b");
    EXPECT_EQ(second, "a");
    first = second = "";
    EXPECT_FALSE(Data_FirmLogin(first, second));
    // A zero flag fails the login, but the pieces of a well-formed reply are still handed out.
    EXPECT_EQ(first, "b");
    first = "kept";
    EXPECT_FALSE(Data_FirmLogin(first, second));
    EXPECT_EQ(first, "kept");
    // Two pieces are not the reply's shape either: nothing is read from them.
    EXPECT_FALSE(Data_FirmLogin(first, second));
    EXPECT_EQ(first, "kept");
    // Another account's own id is asked for.
    EXPECT_TRUE(Data_FirmLogin("P 7&x", first, second));
    EXPECT_EQ(first, "u9");
    EXPECT_EQ(second, "co");
    EXPECT_EQ(server_.RequestsTo("/login/firmLogin.ashx").back().query, "appKey=P%207%26x");
}

TEST_F(UserRequestTest, HistoryAddressesAreAskedOnce) {
    LoadReferenceData();
    // The first rule answers just the query for rb2405, which the call below must make from the
    // name rbZL; other queries get the refusal.
    server_.Script(
        {Rule::For("/market/get_history_data_path")
             .Query("code=rb2405&dlt=f&exchangeCode=SHFE")
             .Body(R"({"ret":0,"path":"/his","path1":"/his1","ip":"","port":8080,"filename":"rb.zep"})"),
         Rule::For("/market/get_history_data_path").Body(R"({"ret":3})")});
    std::string path, path1, ip, filename;
    std::int32_t port = 0;
    for (int i = 0; i < 2; ++i) {
        CFuturesInstrumentInfo::GetCodeDownloadAddr("rbZL", 'f', path, path1, ip, port, filename);
        EXPECT_EQ(path, "/his");
        EXPECT_EQ(port, 8080);
        EXPECT_EQ(filename, "rb.zep");
    }
    // Two rounds made one request, so the second was answered from what the first had stored.
    EXPECT_EQ(server_.RequestsTo("/market/get_history_data_path").size(), 1u);
    EXPECT_THAT(LogLines("CFuturesInstrumentInfo::GetCodeDownloadAddr"),
                ElementsAre(HasSubstr("获取数据服务器IP地址出错")));

    // A refusal stores nothing, so the next call asks again.
    for (int i = 0; i < 2; ++i) {
        CFuturesInstrumentInfo::GetCodeDownloadAddr("cu2405", 'd', path, path1, ip, port, filename);
        EXPECT_EQ(path, "");
    }
    // One request from the rbZL rounds plus two for cu2405.
    EXPECT_EQ(server_.RequestsTo("/market/get_history_data_path").size(), 3u);
}

TEST_F(UserRequestTest, UpdateTimeListIsCachedWhenItParses) {
    const std::string list = R"({"data":[{"page":"RecGoods.ashx","update":"2024-04-10 10:00:00"}]})";
    server_.Script({Rule::For("/GetUpdateTimeList.ashx").Times(1).Body(list),
                    Rule::For("/GetUpdateTimeList.ashx").Body("<html>")});
    Data_GetUpdateTimeList();
    const std::string cached = platform::ReadFile(File("update/FileUpdateTime.json"));
    EXPECT_EQ(cached, list);
    Data_GetUpdateTimeList();
    // The second reply is not JSON, so the file must still hold the first list.
    EXPECT_EQ(platform::ReadFile(File("update/FileUpdateTime.json")), cached);
}

} // namespace
} // namespace refdata_test
