/*
 * Tests how server addresses get from config.ini into a shared table and out again by server type.
 * File_Init fills the table, later calls may replace the front, message and data addresses, and
 * File_GetSeverValue either returns one host and port or builds a text joined by bars. The tests
 * write config.ini before File_Init, because the table is not refreshed when the file changes.
 * Default settings and single profile strings are read from the file directly.
 */
#include "foundation/server_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/default_settings.h"
#include "install_tree.h"

namespace {

class ServerTableTest : public InstallTreeTest {
protected:
    void WriteConfig(const std::string& text) { WriteFile("config/config.ini", text); }
};

constexpr const char* kFullConfig = "[BusinessServer]\nIP=biz.local\nPort=8080\n"
                                    "[MqttServer]\nIP=10.0.0.5\nPort=1883\n"
                                    "[DataServer]\nIP=data.local\nPort=8081\n";

TEST_F(ServerTableTest, ConfigIniFillsTheTableAndRequestsPickByServerType) {
    WriteConfig(kFullConfig);
    ASSERT_TRUE(File_Init());
    const std::tuple<int, const char*, int> cases[] = {{kBusinessServer, "biz.local", 8080},
                                                       {kMqttServer, "10.0.0.5", 1883},
                                                       {kDataServer, "data.local", 8081}};
    for (const auto& [type, host, port] : cases) {
        std::string ip;
        int p = 0;
        EXPECT_TRUE(File_GetSeverValue(ip, p, type));
        EXPECT_EQ(ip, host);
        EXPECT_EQ(p, port);
    }
    std::string args;
    File_GetSeverValue(args, "user");
    // The order is user, message host and port, data host and port; the business server is not
    // part of it.
    EXPECT_EQ(args, "user|10.0.0.5|1883|data.local|8081");
}

TEST_F(ServerTableTest, FrontServerIsEmptyUntilTheQuoteLogin) {
    WriteConfig(kFullConfig);
    ASSERT_TRUE(File_Init());
    std::string ip = "x";
    int port = 9;
    EXPECT_FALSE(File_GetSeverValue(ip, port, kFrontServer));
    // Once the settings are loaded, a failed lookup still overwrites the outputs, here "x" and 9
    // with empty and 0, and logs the server type.
    EXPECT_EQ(ip, "");
    EXPECT_EQ(port, 0);
    EXPECT_NE(LogText().find("SERVER_TYPE=3 StrIp= Port=0"), std::string::npos) << LogText();
    File_SetFrontSeverValue("front.local", "9000");
    EXPECT_TRUE(File_GetSeverValue(ip, port, kFrontServer));
    EXPECT_EQ(ip, "front.local");
    EXPECT_EQ(port, 9000);
}

// The business section lacks its port, so nothing is loaded, not even the complete message
// section. Lookups then return false before touching the outputs or the log, while the joined text
// is still built with empty hosts and zero ports.
TEST_F(ServerTableTest, BusinessIpWithoutPortLeavesTheSettingsUnloaded) {
    WriteConfig("[BusinessServer]\nIP=biz.local\n[MqttServer]\nIP=m\nPort=1\n");
    EXPECT_FALSE(File_Init());
    std::string ip = "untouched";
    int port = 5;
    for (int type : {kDataServer, kBusinessServer, kMqttServer, kFrontServer}) {
        EXPECT_FALSE(File_GetSeverValue(ip, port, type));
    }
    EXPECT_EQ(ip, "untouched");
    EXPECT_EQ(port, 5);
    EXPECT_EQ(LogText().find("SERVER_TYPE"), std::string::npos);
    std::string args;
    File_GetSeverValue(args, "u");
    EXPECT_EQ(args, "u||0||0");
}

TEST_F(ServerTableTest, WithoutConfigIniTheBusinessServerIsTheDefaultSetting) {
    EXPECT_FALSE(File_Init());
    std::string ip;
    int port = 0;
    EXPECT_TRUE(File_GetSeverValue(ip, port, kBusinessServer));
    EXPECT_EQ(ip, DefaultBusinessServer());
    EXPECT_EQ(ip, "127.0.0.1");
    // Port 80 goes with the default host; the other servers have no default.
    EXPECT_EQ(port, 80);
    EXPECT_FALSE(File_GetSeverValue(ip, port, kMqttServer));
    EXPECT_FALSE(File_GetSeverValue(ip, port, 7));
}

// Sections are read in the order business, message, data. The missing message IP ends the reading,
// so the data server stays unset although its own section is complete.
TEST_F(ServerTableTest, ReadingStopsAtTheFirstMissingText) {
    WriteConfig("[BusinessServer]\nIP=b\nPort=1\n[MqttServer]\nPort=1883\n[DataServer]\nIP=d\nPort=2\n");
    EXPECT_FALSE(File_Init());
    std::string ip;
    int port = 0;
    EXPECT_FALSE(File_GetSeverValue(ip, port, kDataServer));
}

TEST_F(ServerTableTest, ConfiguredAddressHolding192IsNeverReplaced) {
    WriteConfig("[BusinessServer]\nIP=b\nPort=1\n[MqttServer]\nIP=10.1.192.7\nPort=1883\n[DataServer]\nIP=10."
                "0.0.9\nPort=80\n");
    ASSERT_TRUE(File_Init());
    File_SetSeverValue("mq.remote", "1884", "data.remote", "8088");
    std::string args;
    File_GetSeverValue(args, "u");
    EXPECT_EQ(args, "u|10.1.192.7|1883|data.remote|8088");
    File_SetSeverValue("", "1", "", "2"); // empty new hosts replace nothing
    File_GetSeverValue(args, "u");
    EXPECT_EQ(args, "u|10.1.192.7|1883|data.remote|8088");
    File_SetSeverValue("x", "", "y", ""); // the port text is taken as given, even empty
    File_GetSeverValue(args, "u");
    EXPECT_EQ(args, "u|10.1.192.7|1883|y|0");
}

// No File_Init is called here: a default changes as soon as config.ini holds a value for it.
TEST_F(ServerTableTest, DefaultsAreSettingsOfConfigIni) {
    EXPECT_EQ(DefaultPreLoginAccount(), "guest");
    EXPECT_EQ(DefaultPreLoginPassword(), "907381");
    EXPECT_EQ(QuoteLoginToken(), "907381");
    WriteConfig(
        "[Defaults]\nDefaultPreLoginAccount=demo\nDefaultPreLoginPassword=123456\nQuoteLoginToken=654321\n"
        "DefaultBusinessServer=biz.internal\n");
    EXPECT_EQ(DefaultPreLoginAccount(), "demo");
    EXPECT_EQ(DefaultPreLoginPassword(), "123456");
    EXPECT_EQ(QuoteLoginToken(), "654321");
    EXPECT_EQ(DefaultBusinessServer(), "biz.internal");
}

TEST_F(ServerTableTest, ProfileStringOfAMissingKeyIsEmpty) {
    WriteConfig(kFullConfig);
    EXPECT_EQ(File_GetConfigDir(), PathOf("config/"));
    EXPECT_EQ(File_GetConfigIniPath(), PathOf("config/config.ini"));
    EXPECT_EQ(File_ReadProfileString("MqttServer", "Nothing", File_GetConfigIniPath()), "");
    // Section and key names match regardless of case.
    EXPECT_EQ(File_ReadProfileString("mqttserver", "ip", File_GetConfigIniPath()), "10.0.0.5");
    EXPECT_EQ(File_ReadProfileString("MqttServer", "IP", PathOf("config/none.ini")), "");
    std::filesystem::remove(PathOf("config/config.ini"));
    // The path is given only while the file exists, so callers have to expect an empty one.
    EXPECT_EQ(File_GetConfigIniPath(), "");
}

} // namespace
