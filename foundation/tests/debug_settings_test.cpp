/*
 * Checks how the debug switches are read from DebugSettings.json, where the auto-login password
 * comes from, and how the debug log writes its lines. A settings case first puts the file in place
 * and then constructs a new DebugSettings, whose fields are filled by construction. The password
 * takes a separate path: an environment variable names a file, and AutoLoginPwd() gives its text
 * if the file passes the checks on mode and kind. The log cases write through DebugLog and compare
 * the resulting bytes, with a fake clock fixing the time prefix.
 */
#include "foundation/debug_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/debug_log.h"
#include "install_tree.h"
#include "platform/clock.h"

namespace {

using DebugSettingsTest = InstallTreeTest;

TEST_F(DebugSettingsTest, WithoutAUsableFileEverySwitchKeepsItsDefault) {
    // A missing file, an empty object, broken JSON and valid JSON whose top level is no object
    // must all end in the same defaults.
    for (const char* content :
         {static_cast<const char*>(nullptr), "{}", "{ not json", "[false]", "\"text\""}) {
        SCOPED_TRACE(content ? content : "no file");
        InstallTreeTest::SetUp();
        if (content) WriteFile("DebugSettings.json", content);
        const DebugSettings settings;
        EXPECT_TRUE(settings.openUpdater);
        EXPECT_TRUE(settings.openLoader);
        EXPECT_FALSE(settings.openServerLogin);
        EXPECT_FALSE(settings.openDeveloperVersion);
        EXPECT_FALSE(settings.openOnlineRequestLog);
        EXPECT_FALSE(settings.openAutoLogin);
        EXPECT_FALSE(settings.openTestNotehub);
        EXPECT_FALSE(settings.openTestUpdate);
        EXPECT_EQ(settings.autoLoginId, "");
    }
}

TEST_F(DebugSettingsTest, FlagsAreTrueUnlessFalseZeroEmptyOrNull) {
    // Numbers count by value and strings, arrays and objects by being non-empty. So 0.5 is true
    // although it would truncate to 0 as an integer, and the string "0" is true because it holds a
    // character.
    const struct {
        const char* json;
        bool expected;
    } cases[] = {
        {"false", false}, {"0", false},    {"0.0", false}, {"\"\"", false},     {"[]", false},
        {"{}", false},    {"null", false}, {"true", true}, {"1", true},         {"-2", true},
        {"0.5", true},    {"\"0\"", true}, {"[0]", true},  {"{\"a\":0}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The two switches have opposite defaults, true for OpenUpdater and false for
        // OpenTestUpdate. A value that was ignored would therefore fail one of the two checks: an
        // ignored null, for example, would leave openUpdater true.
        WriteFile("DebugSettings.json",
                  std::string("{\"OpenUpdater\":") + c.json + ",\"OpenTestUpdate\":" + c.json + "}");
        const DebugSettings settings;
        EXPECT_EQ(settings.openUpdater, c.expected);
        EXPECT_EQ(settings.openTestUpdate, c.expected);
    }
}

TEST_F(DebugSettingsTest, EverySwitchIsReadButNoneSkipsTheLoginOrReadsThePasswordFromTheFile) {
    // Without the variable no password file is named, so a password found below could come from
    // the AutoLoginPwd key, which must have no effect.
    unsetenv(kAutoLoginPasswordFileVariable);
    WriteFile(
        "DebugSettings.json",
        "{\"OpenUpdater\":false,\"OpenLoader\":false,\"OpenServerLogin\":true,\"OpenDeveloperVersion\":1,"
        "\"OpenOnlineRequestLog\":true,\"OpenAutoLogin\":true,\"OpenTestNotehub\":\"yes\","
        "\"OpenTestUpdate\":true,\"AutoLoginId\":\"dev01\",\"AutoLoginPwd\":\"secret\"}");
    {
        const DebugSettings settings;
        EXPECT_FALSE(settings.openUpdater);
        // The file says false here as it does for OpenUpdater, yet this switch must stay true.
        EXPECT_TRUE(settings.openLoader);
        EXPECT_TRUE(settings.openServerLogin);
        EXPECT_TRUE(settings.openDeveloperVersion);
        EXPECT_TRUE(settings.openOnlineRequestLog);
        EXPECT_TRUE(settings.openAutoLogin);
        EXPECT_TRUE(settings.openTestNotehub);
        EXPECT_TRUE(settings.openTestUpdate);
        EXPECT_EQ(settings.autoLoginId, "dev01");
        EXPECT_EQ(settings.AutoLoginPwd(), "");
    }
    // A number is turned into its text; it does not fall back to the empty default.
    WriteFile("DebugSettings.json", "{\"AutoLoginId\":12345}");
    EXPECT_EQ(DebugSettings().autoLoginId, "12345");
}

// The password comes from the first line of a file only this user may read, never from the
// environment, which /proc/PID/environ shows to the end of the process.
TEST_F(DebugSettingsTest, ThePasswordComesFromAFileOnlyItsUserCanRead) {
    const std::string file = PathOf("password");
    // Modes 0600 and 0400 give nothing to the group or to others and are accepted; 0640 and 0644
    // add read bits and yield an empty password from otherwise good content. The first two rows
    // also show that the text ends before the first line end, whether that is \n or \r\n.
    const struct {
        const char* name;
        const char* bytes; // nullptr: no file
        mode_t mode;
        const char* expected;
    } cases[] = {
        {"owner only", "s3cret\nsecond line", 0600, "s3cret"},
        {"line end of a Windows editor", "s3cret\r\n", 0400, "s3cret"},
        {"readable by the group", "s3cret\n", 0640, ""},
        {"readable by all", "s3cret\n", 0644, ""},
        {"missing", nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before may have left the file with mode 0400, which an ordinary user cannot open
        // for writing again, and the last row needs the file to be absent.
        std::remove(file.c_str());
        if (c.bytes) {
            WriteFile("password", c.bytes);
            // Set after the write, since the mode of a new file depends on the umask and 0400
            // would forbid the write itself.
            ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        }
        setenv(kAutoLoginPasswordFileVariable, file.c_str(), 1);
        EXPECT_EQ(DebugSettings().AutoLoginPwd(), c.expected);
    }
    // A link to the file is not followed.
    WriteFile("password", "s3cret\n");
    // The target itself would be accepted with this mode, so the empty result below is due to the
    // link.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    const std::string link = PathOf("password-link");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    setenv(kAutoLoginPasswordFileVariable, link.c_str(), 1);
    EXPECT_EQ(DebugSettings().AutoLoginPwd(), "");

    // The file variable still names the link, which gives no password, so text returned here would
    // have come from this second variable.
    setenv(kAutoLoginPasswordVariable, "from-env", 1);
    EXPECT_EQ(DebugSettings().AutoLoginPwd(), "");
    // Gone from the environment the programs it starts inherit.
    EXPECT_EQ(std::getenv(kAutoLoginPasswordVariable), nullptr);
}

using DebugLogTest = InstallTreeTest;

TEST_F(DebugLogTest, WritersInTurnAppendWholeLinesWithTheTimePrefix) {
    // 2024-01-02 03:04:05 in Shanghai.
    platform::FakeClock clock(std::chrono::system_clock::from_time_t(1704135845));
    // The time stands for 2024-01-01 19:04:05 UTC; the eight hours of Shanghai carry the prefix
    // over to the next day, 03:04:05.
    platform::SetClockForTesting(&clock);
    EXPECT_EQ(DebugLog_MainFlowPath(), PathOf("system/error/zep_main.log"));
    {
        // This log is never closed by hand: leaving the scope must be enough for its lines to
        // reach the file.
        DebugLog log;
        log.Open(DebugLog_MainFlowPath());
        log.WriteLine("startparam:-dontupdate");
        log.WriteTimedLine("Main UI Init");
    }
    {
        DebugLog log;
        // Opening the same path again must append, or the first two lines would be missing from
        // the comparison below.
        log.Open(DebugLog_MainFlowPath());
        // The wide text is written as GBK, so the two characters become the four bytes B5 C7 C2
        // BC.
        log.WriteTimedText(L"登录");
        log.Close();
        log.WriteLine("dropped after Close");
    }
    // The clock is a local object registered by pointer, so the pointer has to be withdrawn before
    // the body ends.
    platform::SetClockForTesting(nullptr);
    EXPECT_EQ(ReadFile("system/error/zep_main.log"), "startparam:-dontupdate\r\n"
                                                     "2024/01/02 03:04:05 >> Main UI Init\r\n"
                                                     "2024/01/02 03:04:05 >> \xB5\xC7\xC2\xBC\r\n");
}

TEST_F(DebugLogTest, ALogThatCannotBeOpenedDropsItsLines) {
    DebugLog log;
    // Open does not create missing folders, and writing afterwards is a silent no-op, so callers
    // need no check of their own.
    log.Open(PathOf("no/such/folder/zep_main.log"));
    log.WriteTimedLine("lost");
    EXPECT_FALSE(Exists("no/such/folder/zep_main.log"));
}

} // namespace
