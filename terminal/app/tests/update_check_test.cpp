// The start-up update check against the stand-in business server and a stub updater that
// records its arguments.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/message_box_hook.h"
#include "foundation/tests/install_tree.h"
#include "terminal/app/update_check.h"
#include "tools/standin/testing/standin.h"
#include "tools/testing/test_deadline.h"

namespace {

namespace fs = std::filesystem;
using standin::Rule;
using testing::ElementsAre;
using testing::IsEmpty;

// Each test lays out files in an install tree, scripts the version description the server will
// return and calls UpdateCheck_Run directly. It then judges the result code, the files left
// behind, the message boxes and the log. The message box hook is global and writes into the
// fixture's messages_, so TearDown removes it before the fixture goes away.
class UpdateCheckTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        UseServersAt(server_.Port());
        Sys_SetMessageBoxHook([this](const std::string& text) { messages_.push_back(text); });
    }
    void TearDown() override { Sys_SetMessageBoxHook(nullptr); }

    // A later call takes over from the earlier script, which lets one test run through several
    // descriptions.
    void Describe(const std::string& description) {
        server_.Script({Rule::For("/zepclientupdate/Update21.json").Body(description)});
    }
    // The script changes to its own directory, so the record lands in the install tree whatever
    // directory it was started from. It writes one argument per line, and needs the execute
    // permission set below to start at all.
    void InstallStubUpdater() {
        // Written beside and renamed, so the file is whole once it exists.
        WriteFile("Updater", "#!/bin/sh\ncd \"$(dirname \"$0\")\" && printf '%s\\n' \"$@\" > args.tmp && mv "
                             "args.tmp updater.args\n");
        fs::permissions(PathOf("Updater"), fs::perms::owner_all);
    }
    // The arguments the stub updater was started with, once it has written them.
    std::string UpdaterArgs() {
        // The updater runs as a separate process, so its record may appear after UpdateCheck_Run
        // returns. If none comes within ten seconds the result is empty and the caller's
        // comparison fails.
        suite_testing::WaitUntil([&] { return Exists("updater.args"); }, std::chrono::seconds(10));
        return Exists("updater.args") ? ReadFile("updater.args") : std::string();
    }

    standin::StandinServer server_;
    std::vector<std::string> messages_;
};

TEST_F(UpdateCheckTest, AnyDifferenceOfTheVersionTextsStartsTheUpdater) {
    const struct {
        const char* installed; // nullptr: no Update.json
        const char* description;
        // 0 lets the terminal go on, -1 means the updater was started, and -2 answers a
        // description without "ver".
        int result;
    } cases[] = {
        {"3.2.0", R"({"ver": "3.2.0"})", 0},
        {"3.2.0", R"({"ver": "3.2.1"})", -1},
        {"3.2.0", R"({"ver": "3.1.9"})", -1},              // lower counts as well
        {"3.2.0", R"({"ver": "3.2.1", "flag": "0"})", -1}, // the flag is not consulted
        {nullptr, R"({"ver": "3.2.0"})", -1},
        {"3.2.0", R"({"flag": "1"})", -2},
    };
    InstallStubUpdater();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // A record left by the previous case would end the wait in UpdaterArgs at once and pass
        // for this case's.
        fs::remove(PathOf("updater.args"));
        // Removed each time so that the nullptr case really has no installed version; removing a
        // missing file is no error.
        fs::remove(PathOf("update/Update.json"));
        if (c.installed) WriteFile("update/Update.json", std::string(R"({"ver": ")") + c.installed + "\"}");
        Describe(c.description);
        EXPECT_EQ(UpdateCheck_Run(), c.result);
        if (c.result == -1) {
            EXPECT_EQ(UpdaterArgs(), "-n\n");
        }
        // The downloaded text is kept unchanged whatever the outcome, even when it has no version.
        EXPECT_EQ(ReadFile("update/Updater.json"), c.description);
    }
    EXPECT_THAT(messages_, IsEmpty());
    // The log gathers all the cases, so each line looked for may come from any of them.
    const std::string log = ReadFile("system/error/zep_main.log");
    EXPECT_NE(log.find("LocalVer:3.2.0  SrvVer:3.2.1  SrvFile:\r\n"), std::string::npos);
    EXPECT_NE(log.find("版本比较不一致\r\nStartUpdaterAndExit\r\n"), std::string::npos);
    EXPECT_NE(log.find("版本比较一致\r\n主程序继续执行\r\n"), std::string::npos);
}

TEST_F(UpdateCheckTest, AFailedDownloadOrUpdaterStartLetsTheTerminalGoOn) {
    server_.Script({Rule::For("/zepclientupdate/Update21.json").Status(404).Body("gone")});
    EXPECT_EQ(UpdateCheck_Run(), 0);
    EXPECT_FALSE(Exists("update/Updater.json"));
    Describe(R"({"ver": "9.9.9"})"); // due, but no updater is installed
    // The result is 0 as for the failed download; the two messages, in order, tell the failures
    // apart.
    EXPECT_EQ(UpdateCheck_Run(), 0);
    EXPECT_THAT(messages_, ElementsAre("更新失败，请手动更新!", "更新程序启动失败！"));
}

TEST_F(UpdateCheckTest, UpdaterCopiesReplaceTheirProgramFiles) {
    WriteFile("Notehub", "old");
    WriteFile("Notehub.updater", "new");
    WriteFile("Revertor_Sp.updater", "fresh"); // no program file beside it
    Describe(R"({"ver": "1"})");
    // Equal versions keep the updater out of it, so the 0 below comes from a run that also
    // replaced the files.
    WriteFile("update/Update.json", R"({"ver": "1"})");
    EXPECT_EQ(UpdateCheck_Run(), 0);
    EXPECT_EQ(ReadFile("Notehub"), "new");
    EXPECT_EQ(ReadFile("Revertor_Sp"), "fresh");
    EXPECT_FALSE(Exists("Notehub.updater"));
    EXPECT_FALSE(Exists("Revertor_Sp.updater"));
    const std::string log = ReadFile("system/error/zep_main.log");
    const std::string copy = PathOf("Notehub.updater");
    // Finds a log text directly followed by the copy's path, so entries about the other copy do
    // not match. Comparing positions then checks the order: found, deleted, renamed.
    const auto at = [&](const std::string& text) { return log.find(text + copy); };
    ASSERT_NE(at("存在过时的.updater:"), std::string::npos);
    EXPECT_LT(at("存在过时的.updater:"), at("删除过时的.updater"));
    EXPECT_LT(at("删除过时的.updater"), at("给.updater改名："));
}

} // namespace
