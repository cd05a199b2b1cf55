/*
 * Checks both ends of the hand-over from one program to a side program it starts. On the starting
 * end a small recorder program is launched and writes down the arguments it received, so the tests
 * compare what really crossed the process border. On the receiving end the joined text is split at
 * its bars, checked, and then used to set the user identity and the server table. Both ends share
 * the server table that File_Init loads, which is why the fixture writes a config file before any
 * launch.
 */
#include "foundation/launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/edition.h"
#include "foundation/identity.h"
#include "foundation/message_box_hook.h"
#include "foundation/server_table.h"
#include "install_tree.h"
#include "tools/testing/test_deadline.h"

namespace fs = std::filesystem;

namespace {

class LauncherTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        fs::copy_file(FOUNDATION_TEST_RECORDER, PathOf("Recorder"));
        fs::permissions(PathOf("Recorder"), fs::perms::owner_all);
        // The addresses written here come back as fields two to five of a launch: mq, 1883, data
        // and 80.
        WriteFile("config/config.ini", "[BusinessServer]\nIP=biz\nPort=80\n[MqttServer]\nIP=mq\nPort=1883\n["
                                       "DataServer]\nIP=data\nPort=80\n");
        ASSERT_TRUE(File_Init());
    }

    // The arguments the recorder was started with (count first), once it has written them.
    std::string RecordedArgs() {
        // The recorder runs as its own process, so its file appears some time after the launch
        // call returns. A recorder that writes nothing within ten seconds shows up as a mismatch
        // in the calling test.
        suite_testing::WaitUntil([&] { return Exists("recorded_args.txt"); }, std::chrono::seconds(10));
        return ReadFile("recorded_args.txt");
    }
};

TEST_F(LauncherTest, ExtraTextIsAppendedAndEveryBlankWrittenAsAmpersands) {
    EXPECT_GT(File_OpenProgram("Recorder", "user", "a b"), 32);
    // The blank in "a b" became three ampersands. The leading 1 is the argument count, so the
    // whole text arrived as one argument.
    EXPECT_EQ(RecordedArgs(), "1\nuser|mq|1883|data|80|a&&&b\n");
    EXPECT_NE(
        LogText().find("<File_OpenProgram>:\xB4\xF2\xBF\xAA\xCD\xE2\xB2\xBF\xB3\xCC\xD0\xF2 Recorder 42"),
        std::string::npos)
        << LogText();
}

TEST_F(LauncherTest, WithoutExtraTheFiveFieldsPassAsBuilt) {
    // These values replace the ones from the config file. The blank in "mq host" arrives
    // unchanged, since the ampersands are used for the extra text only, and an empty extra adds no
    // sixth bar-separated field.
    File_SetSeverValue("mq host", "1883", "data", "80");
    EXPECT_GT(File_OpenProgram("Recorder", "user", ""), 32);
    EXPECT_EQ(RecordedArgs(), "1\nuser|mq host|1883|data|80\n");
}

TEST_F(LauncherTest, AMissingProgramIsReportedAndLogged) {
    EXPECT_EQ(File_OpenProgram("NoSuchProgram", "user", ""), kProgramNotFound);
    EXPECT_NE(LogText().find("NoSuchProgram 2"), std::string::npos);
    // A name that leads out of the program folder gets the same answer as a program that does not
    // exist.
    EXPECT_EQ(File_OpenProgram("../Recorder", "user", ""), kProgramNotFound);
}

TEST_F(LauncherTest, OpenProgramOrTellShowsTheMessageOnlyWhenTheStartFails) {
    std::vector<std::string> shown;
    Sys_SetMessageBoxHook([&shown](const std::string& text) { shown.push_back(text); });
    EXPECT_TRUE(Sys_OpenProgramOrTell("Recorder", "-R  1.88", "failed"));
    // Here the text is split at blanks into two arguments, and the double blank does not produce
    // an empty one between them.
    EXPECT_EQ(RecordedArgs(), "2\n-R\n1.88\n");
    EXPECT_FALSE(Sys_OpenProgramOrTell("Revertor", "-R 1.88", "\xB0\xE6\xB1\xBE"));
    // The hook refers to the local vector, so it has to be removed before the test returns.
    Sys_SetMessageBoxHook(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"\xB0\xE6\xB1\xBE"});
}

TEST_F(LauncherTest, ReceiverSplitsTheArgumentAndTurnsAmpersandsBack) {
    SideProgramArgs args;
    // Only the first five bars separate fields. What follows belongs to the extra text, so
    // "a&&&b|c" becomes "a b|c" with its own bar kept.
    ASSERT_TRUE(File_SplitSideProgramArgs("user|mq|1883|data|80|a&&&b|c", args));
    EXPECT_EQ(args.userId, "user");
    EXPECT_EQ(args.mqttIp, "mq");
    EXPECT_EQ(args.mqttPort, "1883");
    EXPECT_EQ(args.dataIp, "data");
    EXPECT_EQ(args.dataPort, "80");
    EXPECT_EQ(args.extra, "a b|c");
    // The same struct is used again on purpose: the extra text left from the first call must be
    // cleared when the argument has none.
    ASSERT_TRUE(File_SplitSideProgramArgs("user|mq|1883|data|80", args));
    EXPECT_EQ(args.extra, "");
}

TEST_F(LauncherTest, ReceiverRefusesBadArguments) {
    const char* bad[] = {
        "user|mq|1883|data",      // four fields
        "../x|mq|1883|data|80",   // the user id would leave its folder
        "a/b|mq|1883|data|80",    //
        "u\x01|mq|1883|data|80",  // control character
        "|mq|1883|data|80",       // no user
        "user|mq|18a3|data|80",   // port not a number
        "user|m\nq|1883|data|80", // host with a line end
    };
    for (const char* argument : bad) {
        SideProgramArgs args;
        // A preset value shows that a refused argument leaves the caller's struct alone instead of
        // filling it halfway.
        args.userId = "kept";
        EXPECT_FALSE(File_SplitSideProgramArgs(argument, args)) << argument;
        EXPECT_EQ(args.userId, "kept");
    }
    EXPECT_NE(LogText().find("<File_SplitSideProgramArgs>:"), std::string::npos);
}

TEST_F(LauncherTest, AcceptingRegistersTheUserAndTakesTheCallersServers) {
    SideProgramArgs args;
    ASSERT_TRUE(File_AcceptSideProgramArgs("acct7|mq2|1884|data2|81", "1.88", args));
    EXPECT_EQ(UserIdentity::GetUserId(), "acct7");
    EXPECT_EQ(UserIdentity::GetSoftVersion(), "1.88");
    EXPECT_EQ(UserIdentity::GetUserKey(), "");
    std::string ip;
    int port = 0;
    // The table now answers with the caller's address, mq2 and 1884, in place of the mq and 1883
    // loaded in SetUp.
    ASSERT_TRUE(File_GetSeverValue(ip, port, kMqttServer));
    EXPECT_EQ(ip, "mq2");
    EXPECT_EQ(port, 1884);
}

TEST(CommandLine, IsTheRegisteredArgumentsAsWideTexts) {
    const char* argv[] = {"/opt/suite/Scribwell", "u|m|1|d|2", "\xD6\xD0"};
    Sys_SetCommandLineArgs(3, argv);
    std::vector<std::wstring> args;
    ASSERT_TRUE(Sys_GetCommandLineArgs(args));
    // The program path stays the first element. The two bytes D6 D0 become the single character
    // U+4E2D, so the narrow arguments are read as GBK.
    EXPECT_EQ(args, (std::vector<std::wstring>{L"/opt/suite/Scribwell", L"u|m|1|d|2", L"\u4E2D"}));
}

TEST(Edition, ComesFromTheProgramFileName) {
    // The mark counts only as the complete ending of the name, in upper or lower case: "a_sp" has
    // it, while "_spZephdesk" and "Zephdesk_s" do not.
    const std::pair<const char*, bool> cases[] = {
        {"Zephdesk", false},   {"Zephdesk_Sp", true},  {"Zephdesk_sp", true}, {"zephdesk_SP", true},
        {"Zephdesk_sP", true}, {"_spZephdesk", false}, {"a_sp", true},        {"Zephdesk_s", false},
    };
    for (const auto& [name, sp] : cases)
        EXPECT_EQ(Sys_IsSpEditionName(name), sp) << name;
    // The test program's own name has no "_sp": the plain edition's sibling names.
    EXPECT_FALSE(Sys_IsSpEdition());
    EXPECT_EQ(Sys_GetZephdeskExeName(), L"Zephdesk");
    EXPECT_EQ(Sys_GetScribwellExeName(), L"Scribwell");
    EXPECT_EQ(Sys_GetAssaydeskExeName(), L"Assaydesk");
    EXPECT_EQ(Sys_GetStratsmithExeName(), L"Stratsmith");
    EXPECT_EQ(Sys_GetTunesmithExeName(), L"Tunesmith");
    EXPECT_EQ(Sys_GetMirrordeskExeName(), L"Mirrordesk");
    EXPECT_EQ(Sys_GetNotehubExeName(), L"Notehub");
    EXPECT_EQ(Sys_GetRevertorExeName(), L"Revertor");
    EXPECT_EQ(Sys_GetUpdaterExeName(), L"Updater");
}

} // namespace
