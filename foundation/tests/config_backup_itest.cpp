#include "foundation/config_backup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/config_modify.h"
#include "foundation/identity.h"
#include "foundation/server_table.h"
#include "install_tree.h"
#include "platform/tests/temp_dir.h"
#include "refdata/server_transfer_binding.h"
#include "tools/standin/testing/standin.h"
#include "zip_pack_fixture.h"

namespace fs = std::filesystem;
using standin::Rule;
using testing::Contains;
using testing::Each;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr const char* kAccount = "acct01";
// Holds "&", a space and "|", which must not reach the query unescaped, "|" being the separator of
// the key's fields.
constexpr const char* kPassword = "p&w d|x";
constexpr const char* kListPage = "/UpFile/UpdateFileList.ashx";
constexpr const char* kDownloadPage = "/UpFile/DownFile.aspx";

// Several entries are passed as one string, already joined by commas.
std::string List(const std::string& entries) {
    return "{\"list\":[" + entries + "]}";
}

std::string Entry(const std::string& uptime, const std::string& name) {
    return "{\"uptime\":\"" + uptime + "\",\"clname\":\"" + name + "\"}";
}

class ConfigBackupTest : public InstallTreeTest {
protected:
    // The order matters: the tree must exist before config.ini is written, and the file must be
    // there before File_Init reads it. The server is a member, so it already has its port by then.
    void SetUp() override {
        InstallTreeTest::SetUp();
        WriteFile("config/config.ini",
                  "[BusinessServer]\nIP=127.0.0.1\nPort=" + std::to_string(server_.Port()) +
                      "\n[MqttServer]\nIP=127.0.0.1\nPort=1\n[DataServer]\nIP=127.0.0.1\nPort=2\n");
        ASSERT_TRUE(File_Init());
        Data_InstallServerTransfer();
        UserIdentity::SetUserId(kAccount, kPassword, "1.0", 0, "");
    }

    // The server's answers: the upload, its confirmation, the list and the backup file.
    void Serve(const std::string& confirmation, const std::string& list) {
        // The download rule names the same file as Backup(), so a test chooses what is restored by
        // writing that archive.
        server_.Script({Rule::For("/UpFile/UpdateFile.ashx").Body(""),
                        Rule::For("/UpFile/UpdateReturn.ashx").Body(confirmation),
                        Rule::For(kListPage).Body(list), Rule::For(kDownloadPage).File("backup.zip")});
    }

    std::string Backup() const { return fixtures_.File("backup.zip"); }

    // The archive of the one upload, cut out of its multipart body.
    std::optional<std::string> UploadedArchive() const {
        const auto uploads = server_.RequestsTo("/UpFile/UpdateFile.ashx");
        // A missing or repeated upload gives nullopt, which the caller's ASSERT_TRUE reports.
        if (uploads.size() != 1) return std::nullopt;
        const std::string& body = uploads[0].body;
        const std::string closing = "\r\n-------------------------------33810676304678--\r\n";
        // The first blank line ends the part's headers, and the archive starts 4 bytes after it.
        // The size check that follows keeps the length from wrapping below zero when the body is
        // too short for the closing boundary.
        const std::size_t start = body.find("\r\n\r\n");
        if (start == std::string::npos || body.size() < start + 4 + closing.size()) return std::nullopt;
        return body.substr(start + 4, body.size() - start - 4 - closing.size());
    }

    std::vector<std::string> DownloadQueries() const {
        std::vector<std::string> queries;
        for (const auto& request : server_.RequestsTo(kDownloadPage))
            queries.push_back(request.query);
        return queries;
    }

    // Must stay declared before server_, which is built from its path; members are constructed in
    // declaration order and destroyed in reverse.
    platform::TempDir fixtures_{"config-backup-fixtures-"};
    standin::StandinServer server_{fixtures_.Path()};
};

TEST_F(ConfigBackupTest, BackupAndRestoreRoundTripTheUserFolder) {
    WriteFile("user/acct01/a.json", "{\"a\":1}");
    WriteFile("user/acct01/sub/b.json", "{\"b\":2}");
    WriteFile("user/acct01/tradeData.db", "trades");
    WriteFile("user/acct01/tradeData.db-journal", "journal");
    WriteFile("user/acct01/.lock", "x");
    // Without this mark UpLoadLocalCfg would send nothing.
    File_SetConfigModify(kAccount, "test");
    Serve("ok, saved", List(Entry("1700000000", "cfg_1.zip")));

    {
        // The inner scope ends this object before the restore, which then starts with a new one
        // and knows the upload only from the files.
        ConfigCloud cloud;
        EXPECT_TRUE(cloud.UpLoadLocalCfg());
    }
    const auto uploads = server_.RequestsTo("/UpFile/UpdateFile.ashx");
    ASSERT_EQ(uploads.size(), 1u);
    // Only the characters inside the password are escaped: "p&w d|x" becomes p%26w%20d%7Cx, while
    // the separators between the fields stay plain "|".
    EXPECT_EQ(uploads[0].query, "appKey=000|acct01|p%26w%20d%7Cx|000|user");
    EXPECT_THAT(uploads[0].body, HasSubstr("filename=\"zep_cfg.zip\""));
    EXPECT_EQ(server_.RequestsTo("/UpFile/UpdateReturn.ashx").at(0).query, "appKey=acct01|user");
    EXPECT_EQ(server_.RequestsTo(kListPage).at(0).query, "appKey=acct01|user");
    EXPECT_FALSE(File_IsConfigModified(kAccount));
    // The time comes from the server's list, fetched after the confirmation, not from the local
    // clock.
    EXPECT_EQ(ReadFile("user/acct01/uploadtime.log"), "1700000000\r\n");
    // The password must not reach the log, neither as typed nor in its escaped form.
    EXPECT_THAT(LogText(), Not(HasSubstr("p&w")));
    EXPECT_THAT(LogText(), Not(HasSubstr("p%26w")));

    // The uploaded bytes become the file the download page serves, so the restore below works on a
    // real upload.
    const std::optional<std::string> archive = UploadedArchive();
    ASSERT_TRUE(archive);
    platform::WriteFile(Backup(), *archive);
    const std::vector<std::string> names = zip_fixture::EntryNames(Backup());
    EXPECT_THAT(names, Contains("user/acct01/a.json"));
    EXPECT_THAT(names, Contains("user/acct01/sub/b.json"));
    // Matching on the substring covers tradeData.db-journal as well.
    EXPECT_THAT(names, Each(Not(HasSubstr("tradeData.db"))));
    EXPECT_THAT(names, Each(Not(HasSubstr(".lock"))));

    // Another machine uploaded later; this one has changed a file meanwhile and lost another.
    WriteFile("user/acct01/a.json", "local edit");
    fs::remove_all(PathOf("user/acct01/sub"));
    WriteFile("user/acct01/tradeData.db", "local trades");
    server_.Reset();
    // The list now offers 1800000000 against the local 1700000000, and the older entry stands
    // first, so taking the first one would fail. The space in the name must arrive as %20.
    Serve("ok", List(Entry("1600000000", "old.zip") + "," + Entry("1800000000", "cfg 2.zip")));
    {
        ConfigCloud cloud;
        EXPECT_TRUE(cloud.DownLoadCfg());
    }
    EXPECT_EQ(DownloadQueries(), std::vector<std::string>{"appKey=cfg%202.zip|acct01|user"});
    EXPECT_EQ(ReadFile("user/acct01/a.json"), "{\"a\":1}");
    EXPECT_EQ(ReadFile("user/acct01/sub/b.json"), "{\"b\":2}");
    // The database was left out of the archive, so the restore has nothing to put over the local
    // one.
    EXPECT_EQ(ReadFile("user/acct01/tradeData.db"), "local trades");
    // The file that the restore replaced is kept under system/FileSnap with its relative path.
    EXPECT_EQ(ReadFile("system/FileSnap/user/acct01/a.json"), "local edit");
    EXPECT_EQ(ReadFile("user/acct01/uploadtime.log"), "1800000000\r\n");
    EXPECT_TRUE(fs::is_empty(PathOf("system/temp")));

    // The next login knows that backup: nothing is downloaded.
    {
        ConfigCloud cloud;
        EXPECT_TRUE(cloud.DownLoadCfg());
    }
    // The server was not reset since the previous restore, so the count stays at that one
    // download.
    EXPECT_EQ(DownloadQueries().size(), 1u);
}

// Entries outside user/acct01/ are skipped one by one, and the restore still succeeds with the
// rest.
TEST_F(ConfigBackupTest, RestoreTakesOnlyTheAccountsOwnFolder) {
    WriteFile("config/extra.ini", "mine");
    ASSERT_TRUE(zip_fixture::WriteArchive(Backup(), {{"user/acct01/ok.json", "restored"},
                                                     {"user/other/x.json", "foreign"},
                                                     {"config/extra.ini", "evil"},
                                                     {"Zephdesk", "evil program"}}));
    Serve("ok", List(Entry("5", "b.zip")));
    ConfigCloud cloud;
    EXPECT_TRUE(cloud.DownLoadCfg());
    EXPECT_EQ(ReadFile("user/acct01/ok.json"), "restored");
    EXPECT_FALSE(Exists("user/other"));
    EXPECT_EQ(ReadFile("config/extra.ini"), "mine");
    EXPECT_FALSE(Exists("Zephdesk"));
}

// Unlike a merely foreign path, an entry climbing out with ".." rejects the whole archive, so even
// ok.json is not restored. No upload time is written, so the second login downloads again, which
// makes two requests.
TEST_F(ConfigBackupTest, HostileBackupIsRefusedWholeAndTriedAgainAtTheNextLogin) {
    ASSERT_TRUE(zip_fixture::WriteArchive(Backup(), {{"user/acct01/ok.json", "restored"},
                                                     {"../../escape.txt", "evil"},
                                                     {"../../../escape.txt", "evil"}}));
    Serve("ok", List(Entry("5", "b.zip")));
    for (int login = 0; login < 2; ++login) {
        ConfigCloud cloud;
        EXPECT_FALSE(cloud.DownLoadCfg());
    }
    EXPECT_EQ(DownloadQueries().size(), 2u);
    EXPECT_FALSE(Exists("user/acct01/ok.json"));
    EXPECT_FALSE(Exists("escape.txt"));
    // Looks above the install tree too, where the climbing entries would land.
    EXPECT_FALSE(fs::exists(fs::path(PathOf("")).parent_path().parent_path() / "escape.txt"));
    EXPECT_FALSE(Exists("user/acct01/uploadtime.log"));
}

// The entry with the greatest uptime is chosen and downloaded when its time differs from the local
// one, not only when it is later: 50 against a local 100 is still fetched. Among equal times the
// first entry wins. A list without usable entries downloads nothing and still counts as success.
TEST_F(ConfigBackupTest, ListDecidesWhetherAndWhichBackupIsRestored) {
    ASSERT_TRUE(zip_fixture::WriteArchive(Backup(), {{"user/acct01/ok.json", "restored"}}));
    const struct {
        const char* what;
        std::string list;
        const char* localTime; // nullptr: no upload-time file
        std::vector<std::string> downloads;
    } cases[] = {
        {"same time", List(Entry("100", "a.zip")), "100", {}},
        {"newer",
         List(Entry("100", "a.zip") + "," + Entry("200", "b.zip")),
         "100",
         {"appKey=b.zip|acct01|user"}},
        {"older", List(Entry("50", "a.zip")), "100", {"appKey=a.zip|acct01|user"}},
        {"first login", List(Entry("7", "a.zip")), nullptr, {"appKey=a.zip|acct01|user"}},
        {"equal greatest",
         List(Entry("9", "first.zip") + "," + Entry("9", "second.zip")),
         "1",
         {"appKey=first.zip|acct01|user"}},
        {"empty list", List(""), "100", {}},
        {"no list member", "{}", "100", {}},
        {"not JSON", "<html>busy</html>", "100", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the ok.json and upload time of the previous case, which would otherwise decide
        // this one.
        fs::remove_all(PathOf("user/acct01"));
        if (c.localTime) WriteFile("user/acct01/uploadtime.log", std::string(c.localTime) + "\r\n");
        // Drops the requests recorded so far, so DownloadQueries holds this case's alone.
        server_.Reset();
        Serve("ok", c.list);
        ConfigCloud cloud;
        EXPECT_TRUE(cloud.DownLoadCfg());
        EXPECT_EQ(DownloadQueries(), c.downloads);
        EXPECT_EQ(Exists("user/acct01/ok.json"), !c.downloads.empty());
        // With nothing downloaded, the local time must stay as it was.
        if (c.downloads.empty() && c.localTime) {
            EXPECT_EQ(ReadFile("user/acct01/uploadtime.log"), std::string(c.localTime) + "\r\n");
        }
    }
}

// A reply other than "ok" ends the upload before the list is asked for. The mark stays set, so a
// later upload still finds something to send.
TEST_F(ConfigBackupTest, UnconfirmedUploadIsLoggedAndKeepsTheMark) {
    WriteFile("user/acct01/a.json", "{}");
    File_SetConfigModify(kAccount, "test");
    Serve("refused", List(Entry("1", "a.zip")));
    ConfigCloud cloud;
    EXPECT_FALSE(cloud.UpLoadLocalCfg());
    EXPECT_THAT(LogText(),
                HasSubstr("<ConfigCloud::UpLoadLocalCfg>:*************上传配置文件失败************"));
    EXPECT_TRUE(File_IsConfigModified(kAccount));
    EXPECT_TRUE(server_.RequestsTo(kListPage).empty());
}

// Having nothing to upload counts as success, and leftovers in system/temp are removed even then.
TEST_F(ConfigBackupTest, WithoutTheMarkNothingIsSentAndStagingIsEmptied) {
    WriteFile("user/acct01/a.json", "{}");
    WriteFile("system/temp/left.txt", "x");
    Serve("ok", List(""));
    ConfigCloud cloud;
    EXPECT_TRUE(cloud.UpLoadLocalCfg());
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_FALSE(Exists("system/temp/left.txt"));
}

TEST_F(ConfigBackupTest, ConfirmationMustBeginWithLowerCaseOk) {
    ConfigCloud cloud;
    // The confirmation is called directly here, without UpLoadLocalCfg before it, so the key parts
    // are set by hand.
    cloud.SetKeyParts(kAccount, kPassword, "000", "000", "user");
    // The test is on the first two characters with case kept: "okay" passes, "OK" does not, and
    // "o" is too short.
    const std::pair<const char*, bool> cases[] = {{"ok", true}, {"okay", true}, {"OK", false}, {"o", false}};
    for (const auto& [reply, confirmed] : cases) {
        server_.Script({Rule::For("/UpFile/UpdateReturn.ashx").Body(reply)});
        EXPECT_EQ(cloud.ConfirmUpload(), confirmed) << reply;
    }
}

} // namespace
