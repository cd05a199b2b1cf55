#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every test runs inside one temporary install tree (the program folder of the test process),
// emptied before each test: config/, update/, user/ and system/error/ exist, the log file is
// system/error/formula.txt.
class InstallTreeTest : public testing::Test {
protected:
    void SetUp() override;

    // Full path of a file of the tree.
    static std::string PathOf(const std::string& relative);
    static void WriteFile(const std::string& relative, const std::string& bytes);
    // config/config.ini naming 127.0.0.1:`port` as the business, MQTT and data server, followed
    // by `more`; the server table read from it.
    static void UseServersAt(int port, const std::string& more = {});
    static std::string ReadFile(const std::string& relative);
    static bool Exists(const std::string& relative);
    // The text of the program's log file.
    static std::string LogText();
};

// GBK bytes of a few texts, independent of the compiler's literal encoding.
inline const std::string kGbkStartTime = "\xC6\xF4\xB6\xAF\xCA\xB1\xBC\xE4"; // 启动时间
inline const std::string kGbkZhong = "\xD6\xD0";                             // 中

// The messages (behind " <tag>:") of the lines of `log` written under `tag`, in order.
inline std::vector<std::string> LogMessagesOf(const std::string& log, const std::string& tag) {
    const std::string marker = " <" + tag + ">:";
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < log.size();) {
        std::size_t end = log.find("\r\n", start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        const auto at = line.find(marker);
        if (at != std::string::npos) lines.push_back(line.substr(at + marker.size()));
        start = end + 2;
    }
    return lines;
}
