/*
 * Checks the layer that sends one request, plus the two pure helpers that build a URL and make it
 * fit for the log. Apart from those helpers, a test scripts the fixture's local server, sends a
 * GET and then compares the return value, the text or file it was given, and what was logged under
 * CHttpClient::Get. The client is one shared instance, so a setting switched on in a test must be
 * switched off again before the next one runs.
 */
#include "refdata/http_client.h"

#include <chrono>

#include "tools/testing/test_deadline.h"
#include "transfer_fixture.h"

namespace refdata_test {
namespace {

using standin::Rule;
using testing::ElementsAre;
using testing::HasSubstr;

using ClientTest = TransferTest;

std::string Url(int port, const std::string& path) {
    return "127.0.0.1:" + std::to_string(port) + path;
}

TEST(HttpUrl, BuildsHostPortPathWithOneSlash) {
    EXPECT_EQ(Http_BuildUrl("10.0.0.1", 8080, "hy/RecGoods.ashx?AppKey=1"),
              "10.0.0.1:8080/hy/RecGoods.ashx?AppKey=1");
    EXPECT_EQ(Http_BuildUrl("host", 80, "/UpFile/UpdateReturn.ashx?appKey=u|user"),
              "host:80/UpFile/UpdateReturn.ashx?appKey=u|user");
    // An empty host and port 0 still give a well-formed text, which is how an unset server shows
    // up in failure lines.
    EXPECT_EQ(Http_BuildUrl("", 0, "a.json"), ":0/a.json");
}

TEST(HttpUrl, LogFormLeavesOutSecretValuesOnly) {
    struct Case {
        const char* url;
        const char* logged;
    };
    // Whole parameter names are matched, in either case of the first letter: "Password" loses its
    // value, "tokens" and "mytoken" keep theirs. A value ends at a plain "&", so the encoded %26
    // inside "pa%26ss" is cut along with the rest while "&x=1" survives.
    for (const Case& c : {
             Case{"h:1/market/login_quote_server?userid=u1&token=907381",
                  "h:1/market/login_quote_server?userid=u1&token="},
             Case{"http://h/LoginSer.aspx?appKey=1&name=u&sign=pa%26ss&x=1",
                  "http://h/LoginSer.aspx?appKey=1&name=u&sign=&x=1"},
             Case{"h:1/a?Password=p", "h:1/a?Password="},
             Case{"h:1/a?tokens=1&mytoken=2", "h:1/a?tokens=1&mytoken=2"},
             Case{"h:1/hy/RecGoods.ashx", "h:1/hy/RecGoods.ashx"},
         })
        EXPECT_EQ(Http_UrlForLog(c.url), c.logged) << c.url;
}

TEST_F(ClientTest, AGoodReplyIsAppendedWhole) {
    server_.Script({Rule::For("/a.json").Body("{\"a\":1}")});
    std::string out = "kept:";
    EXPECT_TRUE(HttpGetToMem(Url(server_.Port(), "/a.json"), out));
    EXPECT_EQ(out, "kept:{\"a\":1}");
    EXPECT_TRUE(LogLines("CHttpClient::Get").empty());
}

TEST_F(ClientTest, AnErrorStatusIsAFailureAndItsBodyIsNotTaken) {
    for (int status : {404, 500, 503, 301}) {
        server_.Script({Rule::For("/a.json").Status(status).Body("<html>404 Not Found</html>")});
        std::string out = "kept";
        EXPECT_FALSE(HttpGetToMem(Url(server_.Port(), "/a.json"), out)) << status;
        EXPECT_EQ(out, "kept") << status;

        const std::string file = File("update/a.json");
        EXPECT_FALSE(HttpGetToFile(Url(server_.Port(), "/a.json"), file)) << status;
        EXPECT_EQ(platform::ReadFile(file), "") << "no byte of the error page is written";
    }
    // Both calls of the first pass ran against 404, so the oldest line carries that status.
    EXPECT_THAT(LogLines("CHttpClient::Get").front(),
                testing::StartsWith("下载文件错误信息 pError=HTTP response code said error 404"));
}

// With no body to receive, the failure has to come from the status itself and not from handling of
// body bytes.
TEST_F(ClientTest, AnEmptyErrorReplyIsAFailureToo) {
    server_.Script({Rule::For("/empty").Status(404)});
    std::string out;
    EXPECT_EQ(CHttpClient::Instance().Get(Url(server_.Port(), "/empty"), out), kHttpBadStatus);
}

TEST_F(ClientTest, AReplyCutShortLeavesTheTextAsItWas) {
    // Part of the body can arrive before the break, so text may be appended only once the whole
    // transfer has succeeded.
    server_.Script({Rule::For("/cut").Body("{\"partial\":true}").Drop()});
    std::string out = "kept";
    EXPECT_FALSE(HttpGetToMem(Url(server_.Port(), "/cut"), out));
    EXPECT_EQ(out, "kept");
    ASSERT_EQ(LogLines("CHttpClient::Get").size(), 1u);
}

TEST_F(ClientTest, AMemoryDownloadGivesUpAfterThreeSeconds) {
    // The answer stalls past any moment the give-up may come at on a slow tree.
    const auto latest =
        std::chrono::milliseconds(3000) + suite_testing::Scaled(std::chrono::milliseconds(1500));
    // If Scaled leaves 1500 ms unchanged, latest is 4500 ms and the answer stalls for 9000 ms, so
    // a reply cannot arrive inside the accepted window.
    server_.Script({Rule::For("/slow").StallMs(static_cast<int>(2 * latest.count())).Body("late")});
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(HttpGetToMem(Url(server_.Port(), "/slow"), out));
    const auto took = std::chrono::steady_clock::now() - start;
    // The 100 ms below the three-second limit allow for timer rounding.
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, latest);
    EXPECT_THAT(LogLines("CHttpClient::Get"), ElementsAre(HasSubstr("Timeout was reached")));
    server_.Reset(); // ends the stalled answer
}

TEST_F(ClientTest, AFileThatCannotBeOpenedIsNoRequest) {
    EXPECT_FALSE(HttpGetToFile(Url(server_.Port(), "/a.json"), File("no/such/folder/a.json")));
    // An empty request list proves that the target file is opened before anything is sent.
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ClientTest, TheTracePrintsHeadersAndData) {
    server_.Script({Rule::For("/t").Body("traced-body")});
    CHttpClient::Instance().SetTrace(true);
    testing::internal::CaptureStdout();
    std::string out;
    // The result is held back until the capture has ended, because a failure message printed
    // earlier would land in the captured text.
    const bool done = HttpGetToMem(Url(server_.Port(), "/t"), out);
    const std::string printed = testing::internal::GetCapturedStdout();
    CHttpClient::Instance().SetTrace(false);
    EXPECT_TRUE(done);
    EXPECT_THAT(printed, HasSubstr("[HEADER_OUT]GET /t HTTP/1.1"));
    EXPECT_THAT(printed, HasSubstr("[HEADER_IN]HTTP/1.1 200 OK"));
    EXPECT_THAT(printed, HasSubstr("[DATA_IN]traced-body\n"));
}

} // namespace
} // namespace refdata_test
