#include "refdata/http_transfer.h"

#include <filesystem>

#include "foundation/server_table.h"
#include "transfer_fixture.h"

namespace refdata_test {
namespace {

using standin::Rule;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

// The failure lines of three tries of one memory download of `url`.
std::vector<std::string> ThreeFailures(const std::string& what, const std::string& url) {
    return {what + "次数=0 szUrl=" + url, what + "次数=1 szUrl=" + url, what + "次数=2 szUrl=" + url};
}

TEST_F(TransferTest, ADeadServerGetsThreeTriesAndThreeLines) {
    const int dead = standin::DeadPort();
    std::string out = "kept";
    EXPECT_FALSE(HttpDownloadFileToMem(host_, dead, "hy/RecGoods.ashx?AppKey=1", out));
    EXPECT_EQ(out, "kept");
    const std::string url = "127.0.0.1:" + std::to_string(dead) + "/hy/RecGoods.ashx?AppKey=1";
    EXPECT_THAT(LogLines("HttpDownloadFileToMem"), ElementsAreArray(ThreeFailures("下载文件失败 ", url)));
    // A failed try leaves two lines, one from the client with the cause and one from the retry
    // loop with the try number.
    EXPECT_EQ(LogLines("CHttpClient::Get").size(), 3u);
}

TEST_F(TransferTest, AServerRoundGivesUpAfterTwelveRequestsWithThreeRetryLines) {
    const int dead = standin::DeadPort();
    // The data server of config.ini is a dead port; the business server stays the stand-in.
    platform::WriteFile(File("config/config.ini"), "[BusinessServer]\r\nIP=127.0.0.1\r\nPort=1\r\n"
                                                   "[MqttServer]\r\nIP=127.0.0.1\r\nPort=1\r\n"
                                                   "[DataServer]\r\nIP=127.0.0.1\r\nPort=" +
                                                       std::to_string(dead) + "\r\n");
    // The new port has to be loaded before the download, or kDataServer would not lead to the dead
    // port and the URLs compared below would differ.
    ASSERT_TRUE(File_Init());
    // The order check below reads the whole log, so anything written up to this point has to go.
    platform::WriteFile(File(kLogName), "");

    std::string out;
    EXPECT_FALSE(Data_GetJsonDataToMemFromServer("market/get_history_data?code=ag", out, kDataServer));
    EXPECT_EQ(out, "");
    const std::string url = "127.0.0.1:" + std::to_string(dead) + "/market/get_history_data?code=ag";
    const auto failures = LogLines("HttpDownloadFileToMem");
    // Four rounds of three tries make twelve failures. The try number starts again in each round,
    // which is why the last line says 2 and not 11.
    ASSERT_EQ(failures.size(), 12u);
    EXPECT_EQ(failures[11], "下载文件失败 次数=2 szUrl=" + url);
    EXPECT_THAT(LogLines("Data_GetJsonDataToMemFromServer"), ElementsAre("重试 i=0", "重试 i=1", "重试 i=2"));

    // Retry lines stand between the rounds: three failures, a retry, three failures ...
    const std::string log = WholeLog();
    std::vector<std::string> order;
    // Pulls the function name out of each " <name>:" mark. With the mark " <AB>:" at position 5,
    // the name starts at 7 and ">:" is found at 9, so the length is 9 - 5 - 2 = 2.
    for (std::size_t at = 0; (at = log.find(" <", at)) != std::string::npos; ++at)
        order.push_back(log.substr(at + 2, log.find(">:", at) - at - 2));
    std::vector<std::string> expected;
    // Four rounds of three name pairs plus three retry names between them give 27 entries.
    for (int round = 0; round < 4; ++round) {
        if (round > 0) expected.push_back("Data_GetJsonDataToMemFromServer");
        for (int i = 0; i < 3; ++i)
            expected.insert(expected.end(), {"CHttpClient::Get", "HttpDownloadFileToMem"});
    }
    EXPECT_EQ(order, expected);
}

TEST_F(TransferTest, ServerRoundsCountEveryRequestAndStopAtTheFirstGoodReply) {
    struct Case {
        int failures; // answered 503 before the good reply
        bool done;
        std::size_t requests;
        std::size_t retryLines;
    };
    // A good reply after n failures takes n + 1 requests, and a retry line follows each full round
    // of three failures except the last: 2 failures give none, 3 give one, 11 give three. With 12
    // the tries are used up, so the count stays at 12 requests and three lines.
    for (const Case& c : {Case{0, true, 1, 0}, Case{2, true, 3, 0}, Case{3, true, 4, 1},
                          Case{11, true, 12, 3}, Case{12, false, 12, 3}}) {
        server_.Reset();
        // In the first case Times(0) must let this rule answer nothing, so that the good reply
        // below meets the first request.
        server_.Script({Rule::For("/Settlement/UserAmount.ashx").Times(c.failures).Status(503).Body("busy"),
                        Rule::For("/Settlement/UserAmount.ashx").Body("{\"ALLData\":[]}")});
        platform::WriteFile(File(kLogName), "");
        std::string out;
        EXPECT_EQ(
            Data_GetJsonDataToMemFromServer("Settlement/UserAmount.ashx?appKey=u1", out, kBusinessServer),
            c.done)
            << c.failures;
        EXPECT_EQ(out, c.done ? "{\"ALLData\":[]}" : "") << c.failures;
        EXPECT_EQ(server_.Requests().size(), c.requests) << c.failures;
        EXPECT_EQ(LogLines("Data_GetJsonDataToMemFromServer").size(), c.retryLines) << c.failures;
    }
}

TEST_F(TransferTest, AnAnswerCutShortIsTriedAgainAndOnlyTheWholeReplyKept) {
    server_.Script(
        {Rule::For("/a.json").Times(1).Body("{\"cut\":1}").Drop(), Rule::For("/a.json").Body("{\"a\":2}")});
    std::string out;
    EXPECT_TRUE(HttpDownloadFileToMem(host_, server_.Port(), "a.json", out));
    // Replies are appended to the text, so a kept piece of the broken first try would stand in
    // front of this one.
    EXPECT_EQ(out, "{\"a\":2}");
    EXPECT_EQ(LogLines("HttpDownloadFileToMem").size(), 1u);
}

TEST_F(TransferTest, AFileDownloadStoresTheBytesAsReceived) {
    // The explicit length carries the text past its inner zero byte: 15 characters plus the
    // literal's closing zero make 16. The two high bytes are a GBK character, which a conversion
    // to UTF-8 would change.
    const std::string bytes("{\"x\":\"\xd6\xd0\"}\0tail", 16);
    server_.Script({Rule::For("/hy/RecGoods.ashx").Query("AppKey=1").Body(bytes)});
    EXPECT_TRUE(Data_GetDataToFileFromServer("hy/RecGoods.ashx?AppKey=1", "update/Instrument.json"));
    EXPECT_EQ(platform::ReadFile(File("update/Instrument.json")), bytes);
}

TEST_F(TransferTest, AFileDownloadThatAlwaysFailsLeavesNoFile) {
    // An error page must not become the cached file.
    server_.Script({Rule::For("/hy/RecWorkList.ashx").Status(404).Body("<html>404 Not Found</html>")});
    // An older copy is in place beforehand, to show that a failed download removes it too and does
    // not fall back on it.
    platform::WriteFile(File("update/holiday.json"), "stale");
    const std::string local = "update/holiday.json";
    EXPECT_FALSE(HttpDownloadFile(host_, server_.Port(), "hy/RecWorkList.ashx?t=x&wtype=0&AppKey=1", local));
    EXPECT_FALSE(std::filesystem::exists(File(local)));
    EXPECT_EQ(server_.Requests().size(), 3u);
    const std::string url =
        "127.0.0.1:" + std::to_string(server_.Port()) + "/hy/RecWorkList.ashx?t=x&wtype=0&AppKey=1";
    const std::string removed = "下载失败,删除文件=" + File(local);
    // The removal is logged after every failed try, and with the full path although a relative one
    // was passed in.
    EXPECT_THAT(LogLines("HttpDownloadFile"),
                ElementsAre("下载文件失败 次数=0 szUrl=" + url, removed, "下载文件失败 次数=1 szUrl=" + url,
                            removed, "下载文件失败 次数=2 szUrl=" + url, removed));
}

TEST_F(TransferTest, AFileRoundOfTheBusinessServerMakesAtMostTwelveRequests) {
    server_.Script({Rule::For("/UpFile/UpdateFileList.ashx").Status(500)});
    EXPECT_FALSE(Data_GetDataToFileFromServer("/UpFile/UpdateFileList.ashx?appKey=u1|user",
                                              "system/error/ConfigCloud.json"));
    EXPECT_EQ(server_.Requests().size(), 12u);
    // The path already begins with a slash here, and the target shows that no second one is added.
    EXPECT_EQ(server_.Requests()[0].target, "/UpFile/UpdateFileList.ashx?appKey=u1|user");
    EXPECT_THAT(LogLines("Data_GetDataToFileFromServer"), ElementsAre("重试 i=0", "重试 i=1", "重试 i=2"));
    EXPECT_FALSE(std::filesystem::exists(File("system/error/ConfigCloud.json")));
}

TEST_F(TransferTest, AnUnknownServerStillTriesAndFails) {
    // Before the quote-server login the front server has no host and port 0.
    std::string out;
    EXPECT_FALSE(Data_GetJsonDataToMemFromServer("market/login_quote_server?userid=u1", out, kFrontServer));
    const auto lines = LogLines("HttpDownloadFileToMem");
    // A missing address gets no shortcut: all twelve tries are made and logged like those of a
    // dead server.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "下载文件失败 次数=0 szUrl=:0/market/login_quote_server?userid=u1");
}

TEST_F(TransferTest, NoPasswordOrTokenReachesTheLog) {
    const int dead = standin::DeadPort();
    std::string out;
    EXPECT_FALSE(HttpDownloadFileToMemW(
        L"127.0.0.1:" + std::to_wstring(dead) + L"/LoginSer.aspx?appKey=1&name=u1&sign=pw-4711", out));
    EXPECT_FALSE(HttpDownloadFileToMem(host_, dead, "market/login_quote_server?userid=u1&token=907381", out));
    const std::string url = "127.0.0.1:" + std::to_string(dead);
    const auto lines = LogLines("HttpDownloadFileToMem");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "MFC调用 下载文件失败 次数=0 szUrl=" + url + "/LoginSer.aspx?appKey=1&name=u1&sign=");
    EXPECT_EQ(lines[3], "下载文件失败 次数=0 szUrl=" + url + "/market/login_quote_server?userid=u1&token=");
    // The whole log is searched because the client writes lines of its own for the same requests.
    EXPECT_THAT(WholeLog(), Not(HasSubstr("pw-4711")));
    EXPECT_THAT(WholeLog(), Not(HasSubstr("907381")));
}

TEST_F(TransferTest, AWideUrlIsFetchedAsGbk) {
    // D6 D0 is 中 in GBK. Sent as UTF-8 it would be E4 B8 AD and miss this rule.
    server_.Script({Rule::For("/notice.ashx").Query("t=\xd6\xd0").Body("ok")});
    std::string out;
    EXPECT_TRUE(
        HttpDownloadFileToMemW(L"127.0.0.1:" + std::to_wstring(server_.Port()) + L"/notice.ashx?t=中", out));
    EXPECT_EQ(out, "ok");
}

TEST_F(TransferTest, ACompressedDownloadArrivesUnpackedOrAsItIs) {
    const std::string bars(980, '\x42'); // ten 98-byte records
    for (const bool gzip : {true, false}) {
        const char* name = gzip ? "gzip" : "plain";
        // The rule answers the name with ".zep" while the call below asks for the plain one, so a
        // match proves that the ending was added.
        Rule rule = Rule::For("/his/ag/ag-f-20240105.dat.zep").Body(bars);
        // Without packing, the same bytes arrive as they are and must be stored unchanged.
        if (gzip) rule.Gzip();
        server_.Reset();
        server_.Script({rule});
        const std::string local = "update/ag-f-20240105.dat";
        EXPECT_TRUE(DownloadFileAndHandle(host_, server_.Port(), "his/ag/ag-f-20240105.dat", local)) << name;
        EXPECT_EQ(platform::ReadFile(File(local)), bars) << name;
        EXPECT_FALSE(std::filesystem::exists(File(local + ".zep"))) << name;
        EXPECT_EQ(server_.Requests().size(), 1u) << name;
        // The second pass must not succeed on the file left by the first.
        std::filesystem::remove(File(local));
    }
}

TEST_F(TransferTest, ACompressedDownloadThatFailsLeavesTheLocalFileAlone) {
    struct Case {
        const char* name;
        Rule rule;
        std::size_t requests;
    };
    // A gzip header followed by bytes that are no deflate data.
    const std::string broken("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff\xff\xff\xff\xff\xff", 18);
    // An error status costs nine requests, three times the three tries of a file download. The
    // broken archive costs one, because its transfer succeeded and a failed unpacking is not
    // fetched again. Its explicit length of 18 is needed for the zero bytes in the header.
    for (const Case& c : {Case{"error status", Rule::For("/his/a.dat.zep").Status(503), 9},
                          Case{"broken archive", Rule::For("/his/a.dat.zep").Body(broken), 1}}) {
        server_.Reset();
        server_.Script({c.rule});
        platform::WriteFile(File(kLogName), "");
        platform::WriteFile(File("update/a.dat"), "earlier bars");
        EXPECT_FALSE(DownloadFileAndHandle(host_, server_.Port(), "his/a.dat", "update/a.dat")) << c.name;
        // The local file may be replaced only after unpacking has worked, unlike a plain file
        // download, which deletes its target on failure.
        EXPECT_EQ(platform::ReadFile(File("update/a.dat")), "earlier bars") << c.name;
        EXPECT_FALSE(std::filesystem::exists(File("update/a.dat.zep"))) << c.name;
        EXPECT_EQ(server_.Requests().size(), c.requests) << c.name;
        const std::string url = "127.0.0.1:" + std::to_string(server_.Port()) + "/his/a.dat";
        const auto lines = LogLines("DownloadFileAndHandle");
        // front() and back() need at least one line.
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.front(), url + ".zep") << c.name;
        EXPECT_EQ(lines.back(), url + " 下载错误") << c.name;
    }
}

} // namespace
} // namespace refdata_test
