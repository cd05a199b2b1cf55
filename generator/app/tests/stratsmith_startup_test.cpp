// The generator's start-up in the process: no argument, refused arguments, and a second start
// that only asks the running generator to raise its user's window.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "foundation/tests/install_tree.h"
#include "generator/app/stratsmith_app.h"
#include "platform/instance_lock.h"
#include "tools/testing/test_deadline.h"
#include "ui/dialog.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

namespace {

using namespace std::chrono_literals;

void SetArgument(const std::string& argument) {
    static std::string kept;
    kept = argument;
    const char* argv[] = {"Stratsmith", kept.c_str()};
    Sys_SetCommandLineArgs(argument.empty() ? 1 : 2, argv);
}

bool GeneratorListening() {
    return platform::InstanceLock::SendToRunningInstance(CStratsmithApp::InstanceName(), "nobody");
}

class StratsmithStartupTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        ui::test::EnsureApplication();
        ASSERT_TRUE(suite_testing::WaitUntil([] { return !GeneratorListening(); }, 60s));
        WriteFile("system/error/stratsmith.txt", "the last run's lines");
    }
    void TearDown() override { Sys_SetCommandLineArgs(0, nullptr); }
    ui::RecordingSeam seam_;
};

// A start that does not stay leaves the log as it was: it may be a running generator's.
TEST_F(StratsmithStartupTest, WithoutItsArgumentOnlyTheMessageIsShownAndTheLogIsKept) {
    SetArgument("");
    CStratsmithApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("请登录雀弓操盘手！")});
    EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).empty());
    EXPECT_EQ(ReadFile("system/error/stratsmith.txt"), "the last run's lines");
    EXPECT_FALSE(GeneratorListening());
}

TEST_F(StratsmithStartupTest, ArgumentsThatCannotNameTheUserOrItsServersOpenNoWindow) {
    for (const char* argument : {"M1001", "M1001|127.0.0.1|1883|127.0.0.1", "../M1|127.0.0.1|1883|127.0.0.1|8080",
                                 "M1001|127.0.0.1|port|127.0.0.1|8080"}) {
        SCOPED_TRACE(argument);
        SetArgument(argument);
        CStratsmithApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).empty());
        EXPECT_FALSE(GeneratorListening());
    }
}

TEST_F(StratsmithStartupTest, ASecondStartNamesItsUserToTheRunningGeneratorAndOpensNoWindow) {
    std::mutex mutex;
    std::vector<std::string> heard;
    auto running = platform::InstanceLock::Acquire(CStratsmithApp::InstanceName(), [&](const std::string& user) {
        const std::lock_guard<std::mutex> guard(mutex);
        heard.push_back(user);
    });
    ASSERT_TRUE(running);
    SetArgument("M1001|127.0.0.1|1883|127.0.0.1|8080");
    CStratsmithApp app;
    EXPECT_FALSE(app.InitInstance());
    running.reset();
    EXPECT_EQ(heard, std::vector<std::string>{"M1001"});
    EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).empty());
    EXPECT_EQ(ReadFile("system/error/stratsmith.txt"), "the last run's lines");
}

// The whole start-up: the main window runs modally with the generator's title, a second start
// of its user raises it, and its close frees the instance for the next generator.
TEST_F(StratsmithStartupTest, TheMainWindowRunsUntilClosedAndHoldsTheInstanceMeanwhile) {
    SetArgument("M1001|127.0.0.1|1883|127.0.0.1|8080");
    CStratsmithApp app;
    bool listening = false;
    QString title;
    seam_.AnswerModal([&](ui::Dialog& dialog) {
        title = dialog.GetWindowText();
        listening = GeneratorListening();
        return ui::IDCANCEL;
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(title, QStringLiteral("雀弓快捷组合策略生成器-M1001"));
    EXPECT_TRUE(listening);
    EXPECT_FALSE(GeneratorListening());
    EXPECT_NE(ReadFile("system/error/stratsmith.txt").find("OnInitDialog M1001"), std::string::npos);
    EXPECT_EQ(ReadFile("system/error/stratsmith.txt").find("last run"), std::string::npos);
    app.ExitInstance();
}

} // namespace
