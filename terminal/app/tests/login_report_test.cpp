// The session report against the stand-in business server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "foundation/identity.h"
#include "foundation/tests/install_tree.h"
#include "platform/clock.h"
#include "terminal/app/login_report.h"
#include "tools/standin/testing/standin.h"

namespace {

using standin::Rule;
using testing::MatchesRegex;

constexpr char kReportPath[] = "/Login/reclogininfoB.ashx";

// Turns escaped separators back into bars, so "M1001%7C3" becomes "M1001|3" and the patterns fit
// either form of the query. Other escapes stay as they are. The search restarts from the beginning
// each pass and ends because a replacement never adds a new "%7C".
std::string Unescaped(std::string text) {
    for (std::size_t at; (at = text.find("%7C")) != std::string::npos;)
        text.replace(at, 3, 1, '|');
    return text;
}

class LoginReportTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        UseServersAt(server_.Port());
        WriteFile("update/Update.json", R"({"ver":"2.1.7"})");
        UserIdentity::SetUserId("M1001", "secret", "", 0, "");
        server_.Reset();
        // The run status and the report clock live outside the fixture and would otherwise carry
        // over from one test to the next.
        g_accountRunStatus = 0;
        Login_ResetReportClockForTesting();
        platform::SetClockForTesting(&clock_);
    }
    // The installed pointer refers to a member of this fixture, so it has to be withdrawn before
    // the fixture is destroyed.
    void TearDown() override { platform::SetClockForTesting(nullptr); }
    void Answer(const std::string& body) { server_.Script({Rule::For(kReportPath).Body(body)}); }
    std::size_t Reports() const { return server_.RequestsTo(kReportPath).size(); }

    standin::StandinServer server_;
    platform::FakeClock clock_{std::chrono::system_clock::from_time_t(1712714400)};
};

TEST_F(LoginReportTest, TheReportNamesUserKindAdapterFlagAndVersion) {
    Answer(R"({"login":1,"runstatus":2})");
    // The reply's two numbers take different ways out: login is the return value, runstatus goes
    // into g_accountRunStatus.
    EXPECT_EQ(Login_ReportSession(kReportStaleLogin, false), 1);
    EXPECT_EQ(g_accountRunStatus.load(), 2);
    const auto requests = server_.RequestsTo(kReportPath);
    ASSERT_EQ(requests.size(), 1u);
    // user | kind | MAC or empty | empty | "1" (switch off) | version | random number
    EXPECT_THAT(Unescaped(requests[0].query),
                MatchesRegex(R"(appKey=M1001\|3\|(([0-9A-F]{2}-){5}[0-9A-F]{2})?\|\|1\|2\.1\.7\|[0-9]+)"));

    Answer(R"({"login":1,"runstatus":0})");
    // A logout travels as kind -1, and passing true turns the flag field from 1 to 0. The latest
    // request is the one examined.
    Login_ReportSession(kReportLogout, true);
    EXPECT_THAT(Unescaped(server_.RequestsTo(kReportPath).back().query), testing::HasSubstr("|-1|"));
    EXPECT_THAT(Unescaped(server_.RequestsTo(kReportPath).back().query), testing::HasSubstr("||0|"));
}

TEST_F(LoginReportTest, OnlyAnObjectWithAnIntegerLoginCounts) {
    struct Case {
        const char* reply;
        int result;
        int runStatus;
    };
    const Case cases[] = {
        {R"({"login":0,"runstatus":1})", 0, 1}, // refused, the status still taken
        {"not json", -1, 7},
        {"[1,2]", -1, 7},
        {R"({"runstatus":3})", -1, 7},
        {R"({"login":"1","runstatus":3})", -1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // No reply below carries 7, so finding it afterwards proves that a rejected reply left the
        // status alone.
        g_accountRunStatus = 7;
        Answer(c.reply);
        EXPECT_EQ(Login_ReportSession(kReportLogin, false), c.result);
        EXPECT_EQ(g_accountRunStatus.load(), c.runStatus);
    }
}

// The first call only starts the minute. Calls at 0, 30 and 60 s are held back and the one at
// 60.001 s goes out, so held-back calls do not restart the wait; the report sent does, which stops
// the next call.
TEST_F(LoginReportTest, OnlineReportsGoOutAtMostOnceAMinuteAndNotOnTheFirstCall) {
    Answer(R"({"login":1,"runstatus":0})");
    EXPECT_EQ(Login_ReportSession(kReportOnline, false), -1);
    clock_.Advance(std::chrono::seconds(30));
    EXPECT_EQ(Login_ReportSession(kReportOnline, false), -1);
    clock_.Advance(std::chrono::seconds(30));
    EXPECT_EQ(Login_ReportSession(kReportOnline, false), -1) << "60 s exactly is not more than a minute";
    // A result of -1 also stands for an unusable reply or no connection, so the request count is
    // what proves that nothing was sent.
    EXPECT_EQ(Reports(), 0u);
    clock_.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Login_ReportSession(kReportOnline, false), 1);
    EXPECT_EQ(Login_ReportSession(kReportOnline, false), -1);
    EXPECT_EQ(Reports(), 1u);
}

TEST_F(LoginReportTest, AnUnreachableServerIsNoObjection) {
    server_.Stop();
    g_accountRunStatus = 3;
    // A logout is not held back by the minute rule, so this -1 comes from the failed connection.
    EXPECT_EQ(Login_ReportSession(kReportLogout, false), -1);
    EXPECT_EQ(g_accountRunStatus.load(), 3);
}

} // namespace
