/*
 * Runs the crash upload against a scripted local server and checks which requests arrive and which
 * files remain. A pass looks for dumps, packs them, uploads the archive, asks a second page for
 * confirmation and cleans up. The rule behind the tests is that crash files go only after the
 * server has confirmed them, while everything else in the error folder stays and no archive is
 * left in Temp. RunPass makes the whole sequence; one test makes the calls itself to step in
 * between them.
 */
#include "foundation/crash_upload.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crash_child.h"
#include "foundation/server_table.h"
#include "install_tree.h"
#include "refdata/server_transfer_binding.h"
#include "tools/standin/testing/standin.h"
#include "zip_pack_fixture.h"

namespace fs = std::filesystem;
using standin::Rule;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

constexpr const char* kUploadPage = "/UpFile/UpdateFile.ashx";
constexpr const char* kConfirmPage = "/UpFile/UpdateReturn.ashx";

class CrashUploadTest : public InstallTreeTest {
protected:
    // The base class sets up the tree before files are written into it. The two JSON files supply
    // the account and the version that the upload's key must carry.
    void SetUp() override {
        InstallTreeTest::SetUp();
        UseServerPort(server_.Port());
        Data_InstallServerTransfer();
        WriteFile("config/AccountHis.json", "{\"Recent\":\"acct\"}");
        WriteFile("update/Update.json", "{\"ver\":\"2.1.0\"}");
        // What else lives in the error folder and must survive every pass.
        WriteFile("system/error/formula.txt", "log line\r\n");
        WriteFile("system/error/crash.txt", "acct;");
        WriteFile("system/error/notehub.db", "SQLite format 3");
        WriteFile("system/error/FormulaLog/f.txt", "formula log");
        // Has the right extension but lies one level down, so it must be neither packed nor
        // removed, nor count as a dump to send.
        WriteFile("system/error/old/ZEPMAIN_20200101000000.dmp", "older dump in a sub-folder");
    }

    // Rewrites the configuration and reads it in again, so a test can change servers midway.
    void UseServerPort(int port) {
        WriteFile("config/config.ini",
                  "[BusinessServer]\nIP=127.0.0.1\nPort=" + std::to_string(port) +
                      "\n[MqttServer]\nIP=127.0.0.1\nPort=1\n[DataServer]\nIP=127.0.0.1\nPort=2\n");
        // A failure here leaves only this function; the test itself goes on.
        ASSERT_TRUE(File_Init());
    }

    // The upload is judged by its status, the confirmation by the text of its body.
    void Serve(int uploadStatus, const std::string& confirmation) {
        server_.Script({Rule::For(kUploadPage).Method("POST").Status(uploadStatus).Body(""),
                        Rule::For(kConfirmPage).Body(confirmation)});
    }

    // The login's sequence; what Upload answered.
    static bool RunPass() {
        // No dumps and no confirmation both give false; the tests tell them apart by the requests
        // the server received.
        CrashUpload upload;
        if (!upload.HasDumps(upload.ErrorFolder())) return false;
        upload.PackDumps();
        const bool confirmed = upload.Upload();
        // Called whether or not the upload was confirmed, as the archive has to go in both cases.
        EXPECT_TRUE(upload.Cleanup());
        return confirmed;
    }

    static std::vector<std::string> Names(const std::string& relativeFolder) {
        std::vector<std::string> names;
        // Iterating a missing folder would throw; here it counts as empty, so Temp need not exist.
        if (!Exists(relativeFolder)) return names;
        for (const auto& entry : fs::directory_iterator(PathOf(relativeFolder)))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The crash list is a parameter because a real child run adds its own entry to it.
    static void ExpectOtherFilesKept(const std::string& crashList = "acct;") {
        EXPECT_EQ(ReadFile("system/error/crash.txt"), crashList);
        EXPECT_EQ(ReadFile("system/error/notehub.db"), "SQLite format 3");
        EXPECT_TRUE(Exists("system/error/formula.txt"));
        EXPECT_TRUE(Exists("system/error/FormulaLog/f.txt"));
        EXPECT_TRUE(Exists("system/error/old/ZEPMAIN_20200101000000.dmp"));
        EXPECT_EQ(Names("Temp"), std::vector<std::string>()) << "no archive is left behind";
    }

    standin::StandinServer server_;
};

// The archive inside a multipart body of the upload.
std::string ArchiveOf(const std::string& body) {
    // The first blank line ends the part's headers. The closing boundary is searched from the
    // back, so that similar bytes inside the archive cannot cut it short.
    const std::size_t start = body.find("\r\n\r\n");
    const std::size_t end = body.rfind("\r\n-----------------------------");
    if (start == std::string::npos || end == std::string::npos || end < start) return {};
    // The 4 skips the two line ends that were searched for.
    return body.substr(start + 4, end - start - 4);
}

TEST_F(CrashUploadTest, TheDumpsOfACrashAreSentConfirmedAndOnlyTheyAreRemoved) {
    // A real crash supplies the files, so the names are those the handler itself gives.
    ASSERT_EQ(crash_test::RunCrashChild(PathOf(""), "null", "acct"), 128 + SIGSEGV);
    std::vector<std::string> crashFiles;
    for (const std::string& name : Names("system/error"))
        if (name.rfind("ZEPMAIN_", 0) == 0) crashFiles.push_back(name);
    ASSERT_EQ(crashFiles.size(), 2u) << "a dump and a report";
    // Longer than a bare "ok": more text after it must not spoil the confirmation.
    Serve(200, "ok, received");

    EXPECT_TRUE(RunPass());

    const auto uploads = server_.RequestsTo(kUploadPage);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].method, "POST");
    EXPECT_EQ(uploads[0].query, "appKey=000|acct|2.1.0|000|err");
    const std::string disposition = uploads[0].body.substr(0, uploads[0].body.find("\r\n\r\n"));
    const std::size_t name = disposition.find("filename=\"Dump");
    ASSERT_NE(name, std::string::npos) << disposition;
    // The searched text, filename="Dump, has 14 characters and a 14-character stamp follows it, so
    // the extension and the closing quote start at 28.
    EXPECT_EQ(disposition.substr(name + 14 + 14, 5), ".zip\"") << disposition;
    const std::string archive = ArchiveOf(uploads[0].body);
    // Written to disk because the entries are read from a file's path.
    WriteFile("received.zip", archive);
    // The order of entries follows no rule, so only the set of names is compared.
    EXPECT_THAT(zip_fixture::EntryNames(PathOf("received.zip")),
                UnorderedElementsAre(crashFiles[0], crashFiles[1]));

    const auto confirmations = server_.RequestsTo(kConfirmPage);
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].query, "appKey=acct|err");
    EXPECT_LT(uploads[0].index, confirmations[0].index);

    for (const std::string& crashFile : crashFiles)
        EXPECT_FALSE(Exists("system/error/" + crashFile)) << crashFile;
    // SetUp wrote the first entry and the child's crash appended the second.
    ExpectOtherFilesKept("acct;acct;");
    fs::remove(PathOf("received.zip"));
}

TEST_F(CrashUploadTest, NothingIsRemovedWhenTheUploadIsNotConfirmed) {
    struct Case {
        const char* what;
        int uploadStatus;
        const char* confirmation;
        bool confirmationAsked;
    };
    // A refused upload must stop before the confirmation page is asked. The second row shows that
    // the reply is compared with regard to case.
    const Case cases[] = {
        {"upload refused", 503, "ok", false},
        {"upper-case reply", 200, "OK", true},
        {"other reply", 200, "error", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the requests of the case before, otherwise the count of confirmations below
        // would add up.
        server_.Reset();
        // Another program's prefix than the child's: dumps are not picked by the name ZEPMAIN.
        WriteFile("system/error/NOTEHUB_20240101000000.dmp", "dump");
        WriteFile("system/error/NOTEHUB_20240101000000.RPT", "report");
        Serve(c.uploadStatus, c.confirmation);
        EXPECT_FALSE(RunPass());
        EXPECT_EQ(server_.RequestsTo(kConfirmPage).size(), c.confirmationAsked ? 1u : 0u);
        EXPECT_TRUE(Exists("system/error/NOTEHUB_20240101000000.dmp"));
        EXPECT_TRUE(Exists("system/error/NOTEHUB_20240101000000.RPT"));
        ExpectOtherFilesKept();
    }

    // A dead server: nothing removed either; the next pass with a live one sends the dumps.
    UseServerPort(standin::DeadPort());
    EXPECT_FALSE(RunPass());
    EXPECT_TRUE(Exists("system/error/NOTEHUB_20240101000000.dmp"));
    ExpectOtherFilesKept();
    UseServerPort(server_.Port());
    server_.Reset();
    Serve(200, "ok");
    // These are the same two files the failed passes left, so a failure delays the sending and
    // loses nothing.
    EXPECT_TRUE(RunPass());
    EXPECT_FALSE(Exists("system/error/NOTEHUB_20240101000000.dmp"));
    EXPECT_FALSE(Exists("system/error/NOTEHUB_20240101000000.RPT"));
}

// A report alone does not start a pass, and neither does the dump in the sub-folder that SetUp
// wrote. RunPass returns before packing, so the server sees no request at all.
TEST_F(CrashUploadTest, WithoutADumpAtTheTopOfTheErrorFolderNothingHappens) {
    WriteFile("system/error/ZEPMAIN_20240101000000.RPT", "report only");
    Serve(200, "ok");
    EXPECT_FALSE(RunPass());
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_TRUE(Exists("system/error/ZEPMAIN_20240101000000.RPT"));
    ExpectOtherFilesKept();
}

// Makes the calls one by one instead of through RunPass, because the second dump must appear
// between packing and upload.
TEST_F(CrashUploadTest, ADumpWrittenAfterThePackingStaysForTheNextPass) {
    WriteFile("system/error/ZEPMAIN_20240101000000.dmp", "packed");
    Serve(200, "ok");
    CrashUpload upload;
    ASSERT_TRUE(upload.HasDumps(upload.ErrorFolder()));
    ASSERT_TRUE(upload.PackDumps());
    WriteFile("system/error/SCRIPTEDITOR_20240101000001.dmp", "written meanwhile");
    EXPECT_TRUE(upload.Upload());
    EXPECT_TRUE(upload.Cleanup());
    // Cleanup has to go by what was packed and not by what the folder holds now: the later dump is
    // not in the archive, so removing it would lose it unsent.
    EXPECT_FALSE(Exists("system/error/ZEPMAIN_20240101000000.dmp"));
    EXPECT_TRUE(Exists("system/error/SCRIPTEDITOR_20240101000001.dmp"));
    ExpectOtherFilesKept();
}

TEST_F(CrashUploadTest, WithoutAnAccountHistoryTheKeyCarriesAnEmptyAccount) {
    fs::remove(PathOf("config/AccountHis.json"));
    WriteFile("system/error/ZEPMAIN_20240101000000.dmp", "dump");
    Serve(200, "ok");
    EXPECT_TRUE(RunPass());
    ASSERT_EQ(server_.RequestsTo(kUploadPage).size(), 1u);
    // The field stays in place with nothing in it, so the separators still number four and the
    // version keeps its position.
    EXPECT_EQ(server_.RequestsTo(kUploadPage)[0].query, "appKey=000||2.1.0|000|err");
    ASSERT_EQ(server_.RequestsTo(kConfirmPage).size(), 1u);
    EXPECT_EQ(server_.RequestsTo(kConfirmPage)[0].query, "appKey=|err");
}

} // namespace
