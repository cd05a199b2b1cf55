// The error information upload against the stand-in business server: what the archive holds,
// the upload and confirmation addresses, and what is removed after which answer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/identity.h"
#include "foundation/tests/install_tree.h"
#include "foundation/zip_pack.h"
#include "terminal/app/error_upload.h"
#include "tools/standin/testing/standin.h"

namespace {

namespace fs = std::filesystem;
using standin::Rule;
using testing::HasSubstr;

class ErrorUploadTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        UseServersAt(server_.Port());
        UserIdentity::SetUserId("M1001", "secret", "", 0, "");
        WriteFile("update/Update.json", R"({"ver": "2.1.7"})");
        WriteFile("system/user/M1001/userSel.json", "{}");
        WriteFile("system/error/crash.RPT", "report");
        // A crash file one folder down, so removal has to reach into subfolders; notes.txt shows
        // that other files stay.
        WriteFile("system/error/dumps/zephdesk.dmp", "dump");
        WriteFile("system/error/notes.txt", "kept");
    }
    void Answer(const std::string& confirmation) {
        server_.Script({Rule::For("/UpFile/UpdateFile.ashx").Method("POST").Body("done"),
                        Rule::For("/UpFile/UpdateReturn.ashx").Body(confirmation)});
    }
    // The archive of the one upload, unpacked; its entries' paths.
    std::vector<std::string> UploadedEntries() {
        const auto uploads = server_.RequestsTo("/UpFile/UpdateFile.ashx");
        // An empty list stands for no upload, several uploads or an archive that does not unpack,
        // so the caller's matcher fails instead of the helper reading a missing request.
        if (uploads.size() != 1) return {};
        const std::string& body = uploads[0].body;
        // The first blank line ends the part's headers, and the 4 skips its CR LF CR LF to reach
        // the archive's first byte. The closing boundary is searched from the back because the
        // archive's own bytes may hold the same sequence.
        const std::size_t start = body.find("\r\n\r\n") + 4;
        const std::size_t end = body.rfind("\r\n--");
        WriteFile("received.zip", body.substr(start, end - start));
        if (!Zip_UnPackFiles(PathOf("received.zip"), PathOf("received"))) return {};
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(PathOf("received")))
            if (entry.is_regular_file())
                entries.push_back(fs::relative(entry.path(), PathOf("received")).string());
        // Directory iteration has no specified order; sorting gives a stable list.
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    standin::StandinServer server_;
};

TEST_F(ErrorUploadTest, AConfirmedUploadSendsBothFoldersAndRemovesTheCrashFiles) {
    Answer("ok");
    EXPECT_TRUE(UI_SendErrorInfo());
    const auto uploads = server_.RequestsTo("/UpFile/UpdateFile.ashx");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].query, "appKey=000|M1001|2.1.7|000|err");
    EXPECT_THAT(uploads[0].body, HasSubstr("name=\"fileupload\"; filename=\"user_err_info_M1001.zip\""));
    EXPECT_THAT(UploadedEntries(), testing::IsSupersetOf({"M1001/userSel.json", "error/crash.RPT",
                                                          "error/dumps/zephdesk.dmp", "error/notes.txt"}));
    ASSERT_EQ(server_.RequestsTo("/UpFile/UpdateReturn.ashx").size(), 1u);
    EXPECT_EQ(server_.RequestsTo("/UpFile/UpdateReturn.ashx")[0].query, "appKey=M1001|err");
    EXPECT_FALSE(Exists("system/error/crash.RPT"));
    EXPECT_FALSE(Exists("system/error/dumps/zephdesk.dmp"));
    EXPECT_TRUE(Exists("system/error/notes.txt"));
    EXPECT_FALSE(Exists("system/temp/user_err_info_M1001.zip"));
    // The folder itself must remain: is_empty throws for a path that does not exist.
    EXPECT_TRUE(fs::is_empty(PathOf("system/temp/user_err_info")));
}

// The confirmation is compared by prefix, with case and leading blanks counting: "okay" passes
// because it starts with "ok", while "OK" and " ok" do not.
TEST_F(ErrorUploadTest, OnlyAnAnswerBeginningWithOkConfirms) {
    const struct {
        const char* answer;
        bool confirmed;
    } cases[] = {{"okay", true}, {"OK", false}, {" ok", false}, {"fail", false}};
    for (const auto& c : cases) {
        Answer(c.answer);
        // The confirmed first round removes this file, so each round writes it again before
        // sending.
        WriteFile("system/error/crash.RPT", "report");
        EXPECT_EQ(UI_SendErrorInfo(), c.confirmed) << c.answer;
        EXPECT_EQ(Exists("system/error/crash.RPT"), !c.confirmed) << c.answer;
        // Whatever the answer, no copy of the user's folder waits in the temporary folder.
        EXPECT_TRUE(fs::is_empty(PathOf("system/temp/user_err_info"))) << c.answer;
        EXPECT_FALSE(Exists("system/temp/user_err_info_M1001.zip")) << c.answer;
    }
}

TEST_F(ErrorUploadTest, WithoutTheInstalledVersionTheKeyHoldsAnEmptyField) {
    fs::remove(PathOf("update/Update.json"));
    Answer("ok");
    EXPECT_TRUE(UI_SendErrorInfo());
    ASSERT_EQ(server_.RequestsTo("/UpFile/UpdateFile.ashx").size(), 1u);
    // The missing version leaves its separators in place, giving "M1001||000", so the later fields
    // keep their positions.
    EXPECT_EQ(server_.RequestsTo("/UpFile/UpdateFile.ashx")[0].query, "appKey=000|M1001||000|err");
}

TEST_F(ErrorUploadTest, AFailedUploadIsNotConfirmedAndKeepsTheCrashFiles) {
    // The confirmation would answer "ok" if asked, so the false result has to come from the
    // upload's status 500.
    server_.Script({Rule::For("/UpFile/UpdateFile.ashx").Status(500).Body("no"),
                    Rule::For("/UpFile/UpdateReturn.ashx").Body("ok")});
    EXPECT_FALSE(UI_SendErrorInfo());
    EXPECT_TRUE(server_.RequestsTo("/UpFile/UpdateReturn.ashx").empty());
    EXPECT_TRUE(Exists("system/error/crash.RPT"));
}

} // namespace
