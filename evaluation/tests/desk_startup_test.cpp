// The desk's start-up: refused arguments in the process, and the installed program's one desk
// per edition with the raising of a running desk for a second start of its user.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/app/side_program.h"
#include "evaluation/desk/assaydesk_app.h"
#include "evaluation/desk/desk_instance.h"
#include "foundation/file_helpers.h"
#include "foundation/launcher.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "tools/testing/test_deadline.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void SetArgument(const std::string& argument) {
    static std::string kept;
    kept = argument;
    const char* argv[] = {"Assaydesk", kept.c_str()};
    Sys_SetCommandLineArgs(argument.empty() ? 1 : 2, argv);
}

bool DeskListening(const std::string& name = Desk_InstanceName()) {
    return platform::InstanceLock::SendToRunningInstance(name, "nobody");
}

class DeskStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::test::EnsureApplication();
        // Another desk of this machine holds the one instance lock for its run.
        ASSERT_TRUE(suite_testing::WaitUntil([] { return !DeskListening(); }, 60s));
        fs::remove(File_GetFullPath("system/error/eval.txt"));
    }
    void TearDown() override { Sys_SetCommandLineArgs(0, nullptr); }
    ui::RecordingSeam seam_;
};

TEST_F(DeskStartupTest, WithoutItsArgumentTheDeskSaysSoAndLeavesNoLogAndNoLock) {
    SetArgument("");
    CAssaydeskApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("请登录雀弓操盘手！")});
    EXPECT_FALSE(fs::exists(File_GetFullPath("system/error/eval.txt")));
    EXPECT_FALSE(DeskListening());
}

TEST_F(DeskStartupTest, ArgumentsThatCannotNameTheUserOrItsServersAreRefused) {
    const char* refused[] = {
        "M1001",                                  // one field
        "M1001|127.0.0.1|1883|127.0.0.1",         // four
        "../M1001|127.0.0.1|1883|127.0.0.1|8080", // a user id that leaves the user folder
        "a/b|127.0.0.1|1883|127.0.0.1|8080",
        "M1001|127.0.0.1|port|127.0.0.1|8080",    // a port that is no number
    };
    for (const char* argument : refused) {
        SCOPED_TRACE(argument);
        SetArgument(argument);
        CAssaydeskApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).empty());
        EXPECT_FALSE(DeskListening());
    }
}

TEST(DeskEdition, OnlyKAndFMeanTheForeignMarkets) {
    const std::pair<const char*, int> cases[] = {{"K100|", 1}, {"F7|", 1}, {"A100|", 0}, {"M000001|", 0},
                                                 {"Z9|", 0},   {"k1|", 0}, {"", 0}};
    for (const auto& [argument, edition] : cases)
        EXPECT_EQ(File_MarketEditionOfArgument(argument), edition) << argument;
}

// The lock's listener hands a later start's user to the holder: only its own user raises, and
// a request before the window exists waits for it.
TEST(SideProgramInstanceTest, OnlyASecondStartOfTheSameUserRaisesAndAnEarlyOneWaitsForTheWindow) {
    const std::string name = "DeskInstanceTest" + std::to_string(platform::CurrentProcessId());
    SideProgramInstance instance;
    ASSERT_TRUE(instance.Acquire(name, "U1"));
    SideProgramInstance second;
    EXPECT_FALSE(second.Acquire(name, "U1")); // asks the holder before it has a window
    std::atomic<int> raised{0};
    instance.SetRaise([&] { ++raised; });
    // The listener answers before it hands the request on; it serves one request after another.
    EXPECT_TRUE(suite_testing::WaitUntil([&] { return raised.load() == 1; }, 10s));
    EXPECT_TRUE(platform::InstanceLock::SendToRunningInstance(name, "U2"));
    EXPECT_TRUE(platform::InstanceLock::SendToRunningInstance(name, "U1"));
    EXPECT_TRUE(suite_testing::WaitUntil([&] { return raised.load() >= 2; }, 10s));
    instance.Release(); // every request handled
    EXPECT_EQ(raised.load(), 2);
    EXPECT_FALSE(platform::InstanceLock::SendToRunningInstance(name, "U1"));
    EXPECT_TRUE(second.Acquire(name, "U1"));
}

// The installed program: a second start of the same user brings the first desk forward and
// ends, the first runs on; the Devir Izedo edition runs its own desk beside it.
class DeskProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(suite_testing::WaitUntil([] { return !DeskListening() && !DeskListening("Assaydesk_Sp"); }, 60s));
        out_ = fs::path(ASSAYDESK).parent_path();
        user_ = "d2test" + std::to_string(platform::CurrentProcessId());
        fs::create_directories(out_ / "system/user" / user_);
    }
    void TearDown() override {
        for (pid_t pid : started_) {
            platform::TerminateProcess(pid);
            platform::WaitProgram(pid);
        }
        std::error_code ec;
        fs::remove_all(out_ / "system/user" / user_, ec);
    }
    std::string Argument(const std::string& user) const { return user + "|127.0.0.1|1|127.0.0.1|1"; }
    std::string Log(const char* file = "system/error/eval.txt") const {
        std::string text;
        File_ReadWhole((out_ / file).string(), text);
        return text;
    }
    // Raises logged in the running desk's log.
    int Raises() const {
        const std::string text = Log();
        int n = 0;
        for (std::size_t at = text.find("CAssaydeskDlg::Raise"); at != std::string::npos;
             at = text.find("CAssaydeskDlg::Raise", at + 1))
            ++n;
        return n;
    }
    fs::path out_;
    std::string user_;
    std::vector<pid_t> started_;
};

TEST_F(DeskProgramTest, ASecondStartOfTheUserRaisesTheFirstDeskAndAnotherEditionRunsBeside) {
    const pid_t first = platform::StartProgram(ASSAYDESK, {Argument(user_)});
    ASSERT_GT(first, 0);
    started_.push_back(first);
    ASSERT_TRUE(suite_testing::WaitUntil([] { return DeskListening(); }, 30s));
    ASSERT_TRUE(suite_testing::WaitUntil([&] { return Log().find("OnInitDialog") != std::string::npos; }, 30s));

    // Another user's desk cannot start beside it (one desk per edition) and raises nothing.
    EXPECT_EQ(platform::RunProgramAndWait(ASSAYDESK, {Argument("other" + user_)}), 0);
    EXPECT_EQ(platform::RunProgramAndWait(ASSAYDESK, {Argument(user_)}), 0);
    // The other user's request came first in the desk's queue: it would have been logged before.
    EXPECT_TRUE(suite_testing::WaitUntil(
        [&] { return Log().find("CAssaydeskDlg::Raise") != std::string::npos; }, 30s));
    EXPECT_EQ(Raises(), 1);
    // The refused starts left the running desk's log whole.
    EXPECT_NE(Log().find("OnInitDialog"), std::string::npos);
    int code = 0;
    EXPECT_FALSE(platform::WaitProgramFor(first, 0, code)); // the first desk runs on

    // The other edition's program, installed beside it (its file name says so), takes a lock of
    // its own.
    ASSERT_TRUE(fs::equivalent(ASSAYDESK, out_ / "Assaydesk_Sp"));
    const pid_t sp = platform::StartProgram((out_ / "Assaydesk_Sp").string(), {Argument(user_)});
    ASSERT_GT(sp, 0);
    started_.push_back(sp);
    EXPECT_TRUE(suite_testing::WaitUntil([] { return DeskListening("Assaydesk_Sp"); }, 30s));
    EXPECT_TRUE(DeskListening());
}

} // namespace
