#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "foundation/tests/install_tree.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "tools/standin/testing/standin.h"

namespace refdata_test {

inline constexpr const char* kLogName = "system/error/formula.txt";

// One temporary install tree is the program folder of the whole test program (it can be set once).
inline const platform::TempDir& ProgramTree() {
    static const platform::TempDir tree;
    static const bool installed = [] {
        std::filesystem::create_directories(tree.File("config"));
        std::filesystem::create_directories(tree.File("system/error"));
        std::filesystem::create_directories(tree.File("update"));
        platform::SetProgramDirForTesting(tree.Path());
        File_SetLogFileName(kLogName);
        return true;
    }();
    (void)installed;
    return tree;
}

// A stand-in as every server of config.ini, an empty log, and the lines the code logs.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override { WriteConfig(""); }

    // config.ini naming the stand-in as business, MQTT and data server, plus `extra` lines.
    void WriteConfig(const std::string& extra) {
        const std::string port = std::to_string(server_.Port());
        platform::WriteFile(ProgramTree().File("config/config.ini"),
                            "[BusinessServer]\r\nIP=127.0.0.1\r\nPort=" + port +
                                "\r\n[MqttServer]\r\nIP=127.0.0.1\r\nPort=" + port +
                                "\r\n[DataServer]\r\nIP=127.0.0.1\r\nPort=" + port + "\r\n" + extra);
        ASSERT_TRUE(File_Init());
        platform::WriteFile(ProgramTree().File(kLogName), "");
    }

    static std::string File(const std::string& relative) { return ProgramTree().File(relative); }

    // The messages (behind "<tag>:") of the log lines written under `tag`, in order.
    static std::vector<std::string> LogLines(const std::string& tag) {
        return LogMessagesOf(platform::ReadFile(ProgramTree().File(kLogName)), tag);
    }

    static std::string WholeLog() { return platform::ReadFile(ProgramTree().File(kLogName)); }

    standin::StandinServer server_;
    const std::string host_ = standin::StandinServer::Host();
};

} // namespace refdata_test
