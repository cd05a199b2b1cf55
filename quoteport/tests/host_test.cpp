// The adapter as a host sees it: Quoteport.so loaded by a separate program from a temporary
// install tree, with config/config.ini beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "quoteport/tests/adapter_test_support.h"
#include "tools/testing/mqtt_test_broker.h"

namespace quoteport {
namespace {

using namespace std::chrono_literals;

namespace fs = std::filesystem;
using test::WaitUntil;

// Runs the adapter module inside a separate host program and checks what that program reports.
// HostProcess lays out a temporary install tree, starts the host there and talks to it through two
// files: commands are appended to commands.txt, and answers, ticks and statuses are read back as
// lines of events.txt. Waiting means polling, so a check rereads the events from the start. A test
// constructs the object, writes further input files if it needs them, calls Start, sends commands
// and ends with Quit; the destructor stops a host that is still running and deletes the tree.
class HostProcess {
public:
    // Lays out the tree: the module, the market-data API library, the host, the config file
    // and, when given, the file to install as spapidll.so.
    explicit HostProcess(const std::string& config, const std::string& kitLibrary = {}) {
        // Numbers the trees of this process, so that several hosts in one run, as in a loop over
        // cases, get different folders.
        static int count = 0;
        // The path must end in a slash: the other members form file names by plain joining, as in
        // tree_ + "events.txt".
        tree_ =
            (fs::temp_directory_path() / ("quoteport-host-" + std::to_string(platform::CurrentProcessId()) +
                                          "-" + std::to_string(++count)))
                .string() +
            "/";
        // A folder left behind by an earlier process with the same id has to go first, since
        // copy_file fails on a target that exists.
        fs::remove_all(tree_);
        fs::create_directories(tree_ + "config");
        fs::create_directories(tree_ + "system/error");
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/Quoteport.so", tree_ + "Quoteport.so");
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/libctp_mdapi.so", tree_ + "libctp_mdapi.so");
        fs::copy_file(QUOTEPORT_TEST_HOST, tree_ + "quoteport_test_host");
        // Without a path the tree simply lacks spapidll.so, which is how the missing-library case
        // is set up.
        if (!kitLibrary.empty()) fs::copy_file(kitLibrary, tree_ + "spapidll.so");
        Write("config/config.ini", config);
        Write("commands.txt", "");
    }
    ~HostProcess() {
        // pid_ is -1 before Start and after Quit, so a host already waited for is not terminated
        // again. A running one is waited for before its tree is removed under it.
        if (pid_ > 0) {
            platform::TerminateProcess(pid_);
            platform::WaitProgram(pid_);
        }
        std::error_code ignored;
        // The error_code form does not throw on a failed removal; an exception leaving a
        // destructor would end the test program.
        fs::remove_all(tree_, ignored);
    }

    void Write(const std::string& relative, const std::string& text) const {
        // The temporary stream is flushed and closed at the end of this statement, so the text is
        // in the file when Write returns.
        std::ofstream(tree_ + relative, std::ios::binary | std::ios::trunc) << text;
    }
    std::string Read(const std::string& relative) const {
        // A file that does not exist reads as an empty string, so events.txt can be polled before
        // the host has created it.
        std::ifstream in(tree_ + relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool Start() {
        pid_ = platform::StartProgram(tree_ + "quoteport_test_host",
                                      {std::to_string(platform::CurrentProcessId())}, tree_);
        // A failed start returns at once instead of waiting ten seconds for "loaded".
        return pid_ > 0 && WaitFor("loaded");
    }
    void Send(const std::string& command) const {
        std::ofstream(tree_ + "commands.txt", std::ios::binary | std::ios::app) << command + "\n";
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> lines;
        std::istringstream in(Read("events.txt"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The last event beginning with `prefix`, once there is one.
    std::string Last(const std::string& prefix) const {
        // Later matches overwrite earlier ones. An empty result means there was no match, and
        // WaitFor relies on that.
        std::string found;
        for (const std::string& line : Events())
            if (line.rfind(prefix, 0) == 0) found = line;
        return found;
    }
    bool WaitFor(const std::string& prefix, std::chrono::milliseconds timeout = 10s) const {
        return WaitUntil([&] { return !Last(prefix).empty(); }, timeout);
    }
    bool WaitForStatus(const std::string& code) const {
        return WaitUntil(
            [&] {
                // Codes are compared whole and over the full list: "1" is not met by "12" or "14",
                // as it would be with a prefix, and a status still counts when others have
                // followed it.
                const auto statuses = Statuses();
                return std::find(statuses.begin(), statuses.end(), code) != statuses.end();
            },
            10s);
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> statuses;
        for (const std::string& line : Events())
            if (line.rfind("status ", 0) == 0) statuses.push_back(line.substr(7));
        return statuses;
    }
    // Asks the host for an answer and waits for it.
    std::string Ask(const std::string& command, const std::string& answerPrefix) const {
        // The count is taken before the command is sent, so the search starts past older answers
        // with the same prefix. If nothing arrives in time the result is empty.
        const std::size_t before = Events().size();
        Send(command);
        std::string answer;
        WaitUntil([&] {
            const auto events = Events();
            for (std::size_t i = before; i < events.size(); ++i)
                if (events[i].rfind(answerPrefix, 0) == 0) answer = events[i];
            return !answer.empty();
        });
        return answer;
    }
    // Sends "quit": the host's exit code.
    int Quit() {
        Send("quit");
        const int code = platform::WaitProgram(pid_);
        // Keeps the destructor from signalling an id that has been waited for and may since belong
        // to another process.
        pid_ = -1;
        return code;
    }

private:
    std::string tree_;
    pid_t pid_ = -1;
};

std::string Payload(double last) {
    // A full message of 21 fields with `last` as the fourth; to_string writes it with six
    // decimals, so 3500 is sent as "3500.000000".
    return "rb1710|SHFE|1502762400.25|" + std::to_string(last) +
           "|12000|88000|3499|10|3501|12|3480|3490|3470|0|3300|3700|87000|42000000000|3491|3510|3470";
}

std::size_t TicksWithLast(const HostProcess& host, const std::string& last) {
    std::size_t n = 0;
    // The blank after the number makes the match exact: "3500" does not count a tick with
    // last=35001.
    for (const std::string& line : host.Events())
        n += line.find(" last=" + last + " ") != std::string::npos;
    return n;
}

bool PublishUntilDelivered(const HostProcess& host, testsupport::MqttTestBroker& broker, double last) {
    testsupport::MqttTestPublisher publisher(broker.Host(), broker.Port());
    std::ostringstream text;
    // The stream writes 3500 as "3500", the form the host prints, where to_string would give
    // "3500.000000" and match no tick.
    text << last;
    // A message sent before the subscription is in place is lost, hence up to 100 tries of 100 ms,
    // about ten seconds. The same tick may therefore arrive more than once, and each call in a
    // test needs a price of its own.
    for (int attempt = 0; attempt < 100; ++attempt) {
        publisher.Publish("rb1710", Payload(last));
        if (WaitUntil([&] { return TicksWithLast(host, text.str()) > 0; }, 100ms)) return true;
    }
    return false;
}

TEST(QuoteportHostTest, QuoteServerTickReachesTheHostAndSurvivesABrokerRestart) {
    testsupport::MqttTestBroker broker;
    ASSERT_TRUE(broker.Start());
    HostProcess host("[HQ Module]\r\nZEP=1\r\n[MqttServer]\r\nIP=" + broker.Host() +
                     "\r\nPort=" + std::to_string(broker.Port()) + "\r\n");
    ASSERT_TRUE(host.Start());
    // Must be asked before init, as it is the baseline for the count taken after "delete".
    const std::string threadsBefore = host.Ask("threads", "threads ");
    host.Send("init 127.0.0.1 1883");
    ASSERT_TRUE(host.WaitFor("init "));
    EXPECT_EQ(host.Last("init "), "init 1");
    ASSERT_TRUE(host.WaitForStatus("12"));
    EXPECT_EQ(host.Ask("sub rb1710", "sub "), "sub rb1710 1");

    ASSERT_TRUE(PublishUntilDelivered(host, broker, 3500));
    EXPECT_EQ(host.Last("tick "),
              "tick size=457 code=rb1710 exchange=SHFE time=1502762400.25 last=3500 bid=3499 "
              "ask=3501 preOpenInterest=87000 turnover=42000000000");

    ASSERT_TRUE(broker.Restart());
    // No new "sub" command is sent after the restart, so a tick at 3600 shows that the adapter
    // subscribed again by itself.
    ASSERT_TRUE(PublishUntilDelivered(host, broker, 3600));
    EXPECT_NE(host.Read("system/error/formula.txt")
                  .find("<mqttServer::on_connect>:on_connect 重新订阅 rb1710 count=0\r\n"),
              std::string::npos);

    EXPECT_EQ(host.Ask("delete", "deleted"), "deleted");
    EXPECT_EQ(host.Ask("threads", "threads "), threadsBefore); // nothing of the adapter runs on
    EXPECT_EQ(host.Quit(), 0);
}

// The contracts of the month of `now` on, worked out here apart from the adapter.
std::vector<std::string> ExpectedContracts(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    std::vector<std::string> codes;
    for (int k = 0; k <= 18; ++k) { // SR on CZCE: one-digit years, 19 months
        // Months are counted from January 1900, so a year's end needs no special case. For
        // November 2017 and k = 2: 117 * 12 + 10 + 2 = 1416, which gives year 1900 + 118 = 2018
        // and month 0 + 1, hence SR801 and rb1801.
        const int months = local.tm_year * 12 + local.tm_mon + k;
        char code[16];
        std::snprintf(code, sizeof(code), "SR%d%02d", (1900 + months / 12) % 10, months % 12 + 1);
        codes.push_back(code);
        if (k > 12) continue; // rb on SHFE: two-digit years, 13 months
        std::snprintf(code, sizeof(code), "rb%02d%02d", (1900 + months / 12) % 100, months % 12 + 1);
        codes.push_back(code);
    }
    // Byte order puts the upper-case SR codes before the rb codes; the host's list is compared as
    // one string, so the order matters.
    std::sort(codes.begin(), codes.end());
    return codes;
}

TEST(QuoteportHostTest, CtpLoginGivesStatusOneAndSubscribesTheInstrumentList) {
    const std::string front = "tcp://127.0.0.1:41301";
    HostProcess host("[HQ Module]\r\nCTP=1\r\n[CTP Authority Info]\r\nIP=" + front +
                     "\r\nPort=9999\r\nUser=8001\r\nPassword=pw\r\n");
    host.Write("Instrument.json", R"({"SHFE":{"instrument":{"rb":{}}},"CZCE":{"instrument":{"SR":{}}}})");
    ASSERT_TRUE(host.Start());
    host.Send("front " + front + " 9999 8001 pw");
    const std::time_t now = std::time(nullptr);
    host.Send("init 127.0.0.1 1883");
    ASSERT_TRUE(host.WaitForStatus("1"));

    std::string expected = "front-list ";
    for (const std::string& code : ExpectedContracts(now))
        expected += code + ",";
    // Drops the comma after the last code.
    expected.pop_back();
    std::string list;
    // Status 1 does not have to mean that the list is complete, so the question is repeated until
    // the answer fits. On a timeout `list` keeps the last answer for the failure message.
    WaitUntil([&] { return (list = host.Ask("front-list", "front-list")) == expected; });
    EXPECT_EQ(list, expected);
    EXPECT_EQ(host.Quit(), 0);
}

const std::string kSpConfig = "[HQ Module]\r\nSP=1\r\n[SP Authority Info]\r\nIP=127.0.0.1\r\nPort=8080\r\n"
                              "User=u1\r\nPassword=pw\r\n";

TEST(QuoteportHostTest, DevirIzedoStatusesArriveInOrder) {
    HostProcess host(kSpConfig, std::string(SUITE_OUT_DIR) + "/spapidll.so");
    ASSERT_TRUE(host.Start());
    EXPECT_EQ(host.Ask("sp 127.0.0.1 8080 u1 pw", "sp-"), "sp-ready");
    host.Send("init 127.0.0.1 1883");
    ASSERT_TRUE(host.WaitForStatus("18"));
    // Comparing the whole list checks the order and also that no other status came before 18.
    EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"15", "17", "18"}));
    EXPECT_EQ(host.Ask("sp-subscribed HSIZ7", "sp-subscribed"), "sp-subscribed HSIZ7 1");
    EXPECT_EQ(host.Ask("sp-subscribed HHIOPT", "sp-subscribed"), "sp-subscribed HHIOPT 0");
    EXPECT_EQ(host.Quit(), 0);
}

TEST(QuoteportHostTest, DevirIzedoLibraryMissingOrIncompleteGivesStatus14) {
    struct Case {
        const char* what;
        std::string library;
        const char* logged;
    };
    const Case cases[] = {
        {"missing", "", "<SPData::StartDevirIzedoSource>:加载失败"},
        {"incomplete", SPAPIDLL_INCOMPLETE,
         "<SPData::StartDevirIzedoSource>:spapidll.so 缺少入口 SPAPI_LoadProductInfoList"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh tree and process, so neither statuses nor log lines carry over
        // from the case before.
        HostProcess host(kSpConfig, c.library);
        ASSERT_TRUE(host.Start());
        host.Send("init 127.0.0.1 1883");
        ASSERT_TRUE(host.WaitFor("init "));
        EXPECT_EQ(host.Last("init "), "init 0");
        ASSERT_TRUE(host.WaitForStatus("14"));
        EXPECT_EQ(host.Statuses(), std::vector<std::string>{"14"});
        EXPECT_NE(host.Read("system/error/formula.txt").find(c.logged), std::string::npos);
        // Exit code 0 shows that the host outlives the failed init and still takes commands.
        EXPECT_EQ(host.Quit(), 0);
    }
}

} // namespace
} // namespace quoteport
