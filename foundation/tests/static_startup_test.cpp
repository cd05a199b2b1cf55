/*
 * Checks which cached files a program start deletes, and that the settings start-up loads servers
 * and edition. The fixture fills an install tree with small cached files; each removal test then
 * prepares the old page list, hands UI_NeedToUpdateFile a fetch that replaces or deletes that same
 * file, and looks at what is left on disk. Old and new list share update/FileUpdateTime.json, so
 * the old one has to be read before the fetch runs.
 */
#include "foundation/static_startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/program_files.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "install_tree.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class UpdateFilesTest : public InstallTreeTest {
protected:
    // Tests also call this by hand between rounds, because the round before may have deleted the
    // files written here.
    void SetUp() override {
        InstallTreeTest::SetUp();
        File_AttachProgramFiles();
        for (const char* file :
             {"update/Instrument.json", "update/holiday.json", "update/ServerData.json",
              "update/OneYearGoods.json", "update/code/cu-f.json", "update/code/allzl.json",
              "update/Update.json", "hisdata/d/cu-d.dat", "hisdata/t/cu-t.dat", "hisdata/f/sub/kept.dat"})
            WriteFile(file, "cached");
    }

    // Joins the pages in the order given; an empty list yields "data":[]. Nothing is escaped, so a
    // page or time must not contain quotes or backslashes.
    static std::string List(std::initializer_list<std::pair<const char*, const char*>> pages) {
        std::string text = "{\"code\":0,\"data\":[";
        bool first = true;
        for (const auto& [page, time] : pages) {
            if (!first) text += ",";
            first = false;
            text += std::string("{\"page\":\"") + page + "\",\"update\":\"" + time + "\"}";
        }
        return text + "]}";
    }

    // Runs the removal with a server whose list is `served` (nullptr: the fetch leaves no file).
    static void RunWithServerList(const char* served) {
        // The lambda copies only the pointer, so the text behind it must stay alive until the
        // fetch has run. The delete for nullptr matters: an old list left in place would look like
        // a freshly fetched one without changes.
        UI_NeedToUpdateFile([served] {
            if (served)
                WriteFile("update/FileUpdateTime.json", served);
            else
                std::remove(PathOf("update/FileUpdateTime.json").c_str());
        });
    }

    static bool Kept(const char* file) { return Exists(file); }
};

// The caches that depend on page times. The last two entries stand for the folder update/code/;
// Update.json and the hisdata files follow other rules and are left out.
const char* const kCached[] = {"update/Instrument.json",   "update/holiday.json",   "update/ServerData.json",
                               "update/OneYearGoods.json", "update/code/cu-f.json", "update/code/allzl.json"};

TEST_F(UpdateFilesTest, OnlyTheCachesWhosePageTimeGrewAreRemoved) {
    WriteFile("update/FileUpdateTime.json", List({{"RecGoods.ashx", "2024-01-02 10:00:00"},
                                                  {"RecWorkList.ashx", "2024-01-02 10:00:00"},
                                                  {"RecContractDay.ashx", "2024-01-02 10:00:00"},
                                                  {"Domainlist.ashx", "2024-01-05 10:00:00"}}));
    // One second more already counts as growth, as RecContractDay shows, while a time that went
    // back deletes nothing. Notice is missing from the old list, so it is handled as new and gives
    // a log line with an empty path.
    const std::string served = List({{"RecGoods.ashx", "2024-01-03 09:00:00"},       // grew
                                     {"RecWorkList.ashx", "2024-01-02 10:00:00"},    // unchanged
                                     {"RecContractDay.ashx", "2024-01-02 10:00:01"}, // grew
                                     {"Domainlist.ashx", "2024-01-04 10:00:00"},     // went back
                                     {"Notice.ashx", "2024-01-01 00:00:00"}});       // caches nothing
    RunWithServerList(served.c_str());

    EXPECT_FALSE(Kept("update/Instrument.json"));
    EXPECT_TRUE(Kept("update/holiday.json"));
    EXPECT_FALSE(Kept("update/OneYearGoods.json"));
    EXPECT_FALSE(Kept("update/code/cu-f.json"));
    EXPECT_FALSE(Kept("update/code/allzl.json"));
    EXPECT_TRUE(Kept("update/ServerData.json"));
    EXPECT_TRUE(Kept("update/Update.json"));
    // The served list stays on disk unaltered, ready to be the old list of the next start.
    EXPECT_EQ(ReadFile("update/FileUpdateTime.json"), served);

    // The code folder is logged by its own path with a trailing slash, although two files in it
    // were deleted.
    const std::string log = LogText();
    EXPECT_THAT(log, HasSubstr(" <UI_NeedToUpdateFile>:删除update 文件update/Instrument.json\r\n"));
    EXPECT_THAT(log, HasSubstr(" <UI_NeedToUpdateFile>:删除update 文件update/code/\r\n"));
    EXPECT_THAT(log, HasSubstr(" <UI_NeedToUpdateFile>:删除update 文件\r\n")) << "the page without a cache";
    EXPECT_THAT(log, Not(HasSubstr("文件update/holiday.json")));
    EXPECT_THAT(log, Not(HasSubstr("文件update/ServerData.json")));
}

TEST_F(UpdateFilesTest, AFirstStartRemovesEveryCacheAndAnUnchangedListNone) {
    const std::string served = List({{"RecGoods.ashx", "2024-01-02 10:00:00"},
                                     {"RecWorkList.ashx", "2024-01-02 10:00:00"},
                                     {"RecContractDay.ashx", "2024-01-02 10:00:00"},
                                     {"Domainlist.ashx", "2024-01-02 10:00:00"}});
    // A missing old list and an unreadable one have the same effect: there is no earlier time to
    // compare with, so each served page counts as new.
    for (const char* oldList : {static_cast<const char*>(nullptr), "{ broken"}) {
        SCOPED_TRACE(oldList ? oldList : "no list");
        SetUp();
        if (oldList) WriteFile("update/FileUpdateTime.json", oldList);
        RunWithServerList(served.c_str());
        for (const char* file : kCached)
            EXPECT_FALSE(Kept(file)) << file;
    }

    // The second start with the same list: the caches stay, the history caches never do.
    SetUp();
    WriteFile("update/FileUpdateTime.json", served);
    RunWithServerList(served.c_str());
    for (const char* file : kCached)
        EXPECT_TRUE(Kept(file)) << file;
    EXPECT_FALSE(Kept("hisdata/d/cu-d.dat"));
    EXPECT_TRUE(Kept("hisdata/f/sub/kept.dat")) << "sub-folders of a history folder stay";
    EXPECT_TRUE(Kept("hisdata/t/cu-t.dat")) << "today's ticks are not a history cache";
}

// An unreadable new list is treated the opposite way to an unreadable old one: without new times
// nothing can have grown, so the page caches stay.
TEST_F(UpdateFilesTest, AFailedFetchRemovesNothing) {
    for (const char* served : {static_cast<const char*>(nullptr), "<html>502</html>"}) {
        SCOPED_TRACE(served ? served : "no file");
        SetUp();
        // Both rounds start from a valid old list, so the outcome depends on the fetch alone.
        WriteFile("update/FileUpdateTime.json", List({{"RecGoods.ashx", "2024-01-02 10:00:00"}}));
        RunWithServerList(served);
        for (const char* file : kCached)
            EXPECT_TRUE(Kept(file)) << file;
    }
}

TEST_F(UpdateFilesTest, TheSettingsStartUpReadsTheServersAndSetsTheEdition) {
    // The two literals split after Port= join into the single line Port=1883. Each section has its
    // own host and port, so a mix-up of sections would show in the checks below.
    WriteFile("config/config.ini", "[BusinessServer]\nIP=10.0.0.1\nPort=80\n[MqttServer]\nIP=10.0.0.2\nPort="
                                   "1883\n[DataServer]\nIP=10.0.0.3\nPort=81\n");
    for (int edition : {0, 1}) {
        // The second round shows that a repeated call replaces the edition set by the first.
        UI_FileSettingInit(edition);
        EXPECT_EQ(Data_GetMarketEdition(), edition);
        EXPECT_NE(Data_GetRequestPath(kPathGoods), "");
    }
    EXPECT_THAT(LogText(), HasSubstr(" <UI_FileSettingInit>:UI_FileSettingInit\r\n"));
    std::string host;
    int port = 0;
    EXPECT_TRUE(File_GetSeverValue(host, port, kBusinessServer));
    EXPECT_EQ(host, "10.0.0.1");
    EXPECT_EQ(port, 80);
    UI_FileSettingInit();
    EXPECT_EQ(Data_GetMarketEdition(), 1) << "the terminal's edition";
}

} // namespace
