// The terminal program itself, started offscreen on the sample market with hostile files in place
// (server replies, cached and user files nested 100000 deep or holding numbers out of range, a
// page whose pane is an object, a damaged trade database): every start runs to its main window
// and ends cleanly, says what it must, and the next start runs too.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/json_text.h"
#include "platform/profile.h"
#include "tools/testing/suite_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// `depth` arrays, one inside the other.
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// What a shell command (a start of the terminal) printed and how it ended.
struct Start {
    int status = -1;
    std::string output;
    bool MainWindowShown() const { return output.find("/main-") != std::string::npos; }
};

Start Shell(const std::string& command) {
    Start start;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return start;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        start.output.append(buffer, n);
    const int status = ::pclose(pipe);
    start.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return start;
}

// A program tree of its own beside the built servers, with run-market.sh's market running in
// its services mode until the test ends.
class HostileStart : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("hostile-start-" + std::to_string(random()));
        fs::create_directories(root_);
        fs::copy(SUITE_OUT_DIR, root_ / "out", fs::copy_options::recursive);
        for (const char* folder : {"out/user", "out/system/user"})
            fs::remove_all(root_ / folder);
        fs::create_directory_symlink(suite_testing::BuildPath("bin"), root_ / "bin");
        const fs::path settings = root_ / "market.env";
        const std::string script = std::string(SUITE_SOURCE_DIR) + "/tools/market/run-market.sh";
        market_ = ::fork();
        if (market_ == 0) {
            ::execl("/bin/sh", "sh", script.c_str(), root_.c_str(), "--services", settings.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + 240s;
        while (!fs::exists(settings) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(fs::exists(settings)) << "the market came up";
        settings_ = settings.string();
        www_ = fs::path(Shell(". '" + settings_ + "' && printf %s \"$MARKET_DIR\"").output) / "www";
        const std::string demo = (Out() / "config/demo.ini").string();
        user_ = Out() / "user" / platform::ProfileGetString(demo, "DemoAccount", "Account", "");
    }
    void TearDown() override {
        if (market_ > 0) {
            ::kill(market_, SIGTERM);
            int status = 0;
            ::waitpid(market_, &status, 0);
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path Out() const { return root_ / "out"; }

    // The terminal as the run command starts it headless (the market's clock and the demo
    // account's automatic login), for a few seconds of its main window.
    Start Run() {
        const fs::path shots = root_ / ("shots-" + std::to_string(++starts_));
        return Shell(
            "set -a && . '" + settings_ + "' && cd '" + Out().string() + "' && QT_QPA_PLATFORM=offscreen ZEPHDESK_SCREENSHOT_DIR='" + shots.string() +
            "' ZEPHDESK_RUN_SECONDS=3 ZEPHDESK_LOGIN_SECONDS=240 timeout -s KILL 600 ./Zephdesk_Sp 2>&1");
    }

    // The one page file the first start made.
    fs::path PageFile() const {
        for (const auto& entry : fs::directory_iterator(user_ / "workSpace"))
            if (entry.path().extension() == ".json") return entry.path();
        return {};
    }

    fs::path root_, www_, user_;
    std::string settings_;
    pid_t market_ = -1;
    int starts_ = 0;
};

TEST_F(HostileStart, EveryStartRunsWhateverTheFilesHoldAndTheNextStartRunsToo) {
    const Start clean = Run();
    ASSERT_EQ(clean.status, 0) << clean.output;
    ASSERT_TRUE(clean.MainWindowShown()) << clean.output;
    const fs::path page = PageFile();
    ASSERT_FALSE(page.empty()) << "the first start made its page";

    // The server's replies: a catalogue whose exchanges have "source":1e300 (cached as it
    // parses), a holiday reply nested too deep. Beside them the user's and the cached files.
    const fs::path goods = www_ / "hy/RecGoods.ashx";
    const fs::path holidays = www_ / "hy/RecWorkList.ashx";
    const std::string goodsText = ReadText(goods), holidaysText = ReadText(holidays);
    Json::Value catalogue;
    ASSERT_TRUE(Json_Parse(goodsText, catalogue));
    for (const std::string& exchange : catalogue.getMemberNames())
        if (catalogue[exchange].isObject()) catalogue[exchange]["source"] = 1e300;
    WriteText(goods, Json_WriteCompact(catalogue));
    WriteText(holidays, R"({"data":)" + Nested(100000) + "}");
    fs::remove(Out() / "update/holiday.json"); // fetched again at the next start
    const std::string deep = Nested(100000);
    WriteText(page, deep);
    for (const char* name : {"SaveTopCode.json", "userSel.json"})
        WriteText(user_ / name, deep);
    WriteText(Out() / "config/SettingQuotation.json", deep);
    WriteText(Out() / "update/Instrument.json", deep); // dropped, and the 1e300 catalogue fetched
    // The default chart's drawing tools, with integers beyond 2^31.
    WriteText(user_ / "ToolData/HSIZL_60.json",
              R"({"code":"HSIZL","nCycleUnit":4294967296,"nCycleVal":-3000000000,)"
              R"("arrySignal":[{"time":1,"price":1,"type":2147483648}],)"
              R"("arryLine":[{"time1":1,"price1":1,"time2":2,"price2":2,"type":9007199254740993}]})");
    const fs::path trades = Out() / "system/user" / user_.filename() / "tradeData.db";
    WriteText(trades, "SQLite format 3 and then no database at all");
    WriteText(user_ / "documentary.db", ""); // emptied

    const Start hostile = Run();
    EXPECT_EQ(hostile.status, 0) << hostile.output;
    EXPECT_TRUE(hostile.MainWindowShown()) << hostile.output;
    // The damaged trade database was kept under the name the user is told.
    std::string kept;
    for (const auto& entry : fs::directory_iterator(trades.parent_path()))
        if (entry.path().extension() == ".old") kept = entry.path().filename().string();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ReadText(trades.parent_path() / kept), "SQLite format 3 and then no database at all");
    const auto utf8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
    const std::string told = "message box: " + utf8(u8"数据库文件无法使用,已保留为 system/user/") +
                             user_.filename().string() + "/" + kept;
    EXPECT_NE(hostile.output.find(told), std::string::npos) << hostile.output;
    // So was the emptied copy-trading database, made anew.
    const std::string keptCopies = "message box: " + utf8(u8"数据库文件无法使用,已保留为 user/") +
                                   user_.filename().string() + "/documentary.db.";
    EXPECT_NE(hostile.output.find(keptCopies), std::string::npos) << hostile.output;
    EXPECT_GT(fs::file_size(user_ / "documentary.db"), 0u);
    // The page that does not parse: its message, and the default page in its place.
    const std::string damaged =
        "message box: " + utf8(u8"页面“") + page.stem().string() + utf8(u8"”的文件已损坏，已打开默认页面。");
    EXPECT_NE(hostile.output.find(damaged), std::string::npos) << hostile.output;

    // The server mended, a page whose pane is an object where its place list should be.
    WriteText(goods, goodsText);
    WriteText(holidays, holidaysText);
    WriteText(page, R"({"version_number":1,"arryRectLine":[{"rectLine":{"left":0,"top":1}},)"
                    R"({"rectLine":[-1,-1,-1,-1,4294967296]}]})");
    const Start second = Run();
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(second.MainWindowShown()) << second.output;
    EXPECT_EQ(second.output.find(utf8(u8"交易数据库文件无法使用")), std::string::npos) << "told once";

    const Start third = Run();
    EXPECT_EQ(third.status, 0) << third.output;
    EXPECT_TRUE(third.MainWindowShown()) << third.output;
}

} // namespace
