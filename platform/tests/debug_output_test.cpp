#include "platform/debug_output.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/shell_command.h"

namespace platform {
namespace {

// "温馨提示" in code page 936 and in UTF-8, spelled as bytes.
const std::string kGbk = "\xCE\xC2\xDC\xB0\xCC\xE1\xCA\xBE";
const std::string kUtf8 = "\xE6\xB8\xA9\xE9\xA6\xA8\xE6\x8F\x90\xE7\xA4\xBA";

TEST(DebugOutput, GbkTextGoesOutInTheTerminalsCharacterSet) {
    struct Case {
        const char* charset;
        std::string expected;
    };
    const Case cases[] = {
        {"UTF-8", "Ping " + kUtf8},  {"GBK", "Ping " + kGbk},
        {"GB18030", "Ping " + kGbk}, {"ANSI_X3.4-1968", "Ping " + kUtf8}, // the C locale
        {"", "Ping " + kUtf8},                                            // a locale that is not installed
        {"ISO-8859-1", "Ping ????"}, {"NO-SUCH-SET", "Ping " + kGbk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugOutputText("Ping " + kGbk, c.charset), c.expected) << c.charset;
    EXPECT_EQ(DebugOutputText("", "UTF-8"), "");
}

// The program's own locale stays "C" (nothing calls setlocale); the environment's names the
// terminal. Only the developer switch lets the text out.
TEST(DebugOutput, ProgramWritesTheEnvironmentsLocaleToStandardErrorUnderTheDeveloperSwitch) {
    struct Case {
        const char* switchSetting;
        std::string expected;
    };
    const Case cases[] = {
        {"ZEPHDESK_DEBUG_OUTPUT=1", "Ping " + kUtf8 + "\n"},
        {"ZEPHDESK_DEBUG_OUTPUT=yes", "Ping " + kUtf8 + "\n"},
        {"ZEPHDESK_DEBUG_OUTPUT=0", ""},
        {"ZEPHDESK_DEBUG_OUTPUT=", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto command = ShellCommand::Start("unset ZEPHDESK_DEBUG_OUTPUT; LC_ALL=C.UTF-8 " + std::string(c.switchSetting) +
                                           " " + ShellQuote(PLATFORM_PROBE) + " debug " + ShellQuote("Ping " + kGbk) +
                                           " 2>&1 >/dev/null");
        ASSERT_TRUE(command);
        std::string output;
        char buffer[256];
        for (std::ptrdiff_t n; (n = command->Read(buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(command->Close(), 0);
        EXPECT_EQ(output, c.expected) << c.switchSetting;
    }
}

} // namespace
} // namespace platform
