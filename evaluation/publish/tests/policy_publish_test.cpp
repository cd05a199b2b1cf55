// Publishing against the stand-in business server: the package it receives, the upload's
// address and form part, the confirmation's answers and what is refused before anything is sent.

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/store/script_catalogue.h"
#include "evaluation/publish/policy_pub_editor_dlg.h"
#include "evaluation/publish/policy_publish.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/message_box_hook.h"
#include "foundation/program_files.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/zip_pack.h"
#include "tools/standin/testing/standin.h"
#include "tools/testing/test_deadline.h"
#include "ui/controls.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

namespace {

namespace fs = std::filesystem;
using standin::Rule;
using namespace Qt::StringLiterals;

constexpr const char* kUserDb = "system/user/u1/userformula.db";
constexpr const char* kUpload = "/CL/CLUpdateFile.ashx";
constexpr const char* kConfirm = "/UpFile/UpdateReturn.ashx";

class PolicyPublishTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt("system/formula/lib/formula.db");
        CopyBuilt("resource/Template/userformula.db");
        // Limits of one second let the stalled upload fail quickly instead of holding up the run.
        UseServersAt(server_.Port(), "[Limits]\r\nUploadMaxSeconds=1\r\nRequestMaxSeconds=1\r\n");
        File_AttachProgramFiles();
        File_InitSysSet();
        UserIdentity::SetUserId("u1", "pw", "1.0", 0, "");
        Sys_SetMessageBoxHook([this](const std::string& text) { shown_.push_back(text); });
        // Comes before the insert below, which needs the user's own database; the lines above copy
        // only the library and a template.
        ASSERT_TRUE(Script_OpenDatabases());
        // The two rows differ in the fourth value, 1 for mine and 0 for draft. Only mine gets
        // files on disk, and draft is the one whose export is expected to be refused.
        RunSql(kUserDb, "insert into Function values('mine', 3, 'mine.zep', 1, '4', 'N', 4, 'Mine', '', '', '', 5, "
                        "1, 'desc'), ('draft', 3, 'draft.zep', 0, '', '', 4, 'Draft', '', '', '', 5, 1, '');");
        WriteFile("system/user/u1/mine.so", "plug-in");
        WriteFile("system/user/u1/mine.json", R"({"strCode":"HSIZL"})");
        WriteFile("system/user/u1/mine.zep", "script");
        // Runs once the rows and files are in place, so that later lookups do not use a catalogue
        // loaded earlier.
        File_ClearFormulaCatalogue();
    }
    void TearDown() override {
        Script_CloseDatabases();
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        Sys_SetMessageBoxHook(nullptr);
    }
    // Sets the server's replies for one publishing: the given rule for the upload and a body for
    // the confirmation.
    void Answer(Rule upload, const std::string& confirmation) {
        server_.Script({std::move(upload), Rule::For(kConfirm).Body(confirmation)});
    }
    // The name is the display name, "Mine", from which the export finds the function "mine". The
    // other seven texts stay empty unless a test sets them.
    static PolicyOffer Offer(std::wstring name = L"Mine") {
        PolicyOffer offer;
        offer.name = std::move(name);
        return offer;
    }
    // The entries of the one uploaded archive.
    std::vector<std::string> UploadedEntries() {
        const auto uploads = server_.RequestsTo(kUpload);
        // Anything but exactly one upload gives an empty list, which makes the caller's comparison
        // fail.
        if (uploads.size() != 1) return {};
        const std::string& body = uploads[0].body;
        // The file's bytes begin after the blank line that ends the part's headers, hence the 4
        // for two CR LF pairs, and stop before the CR LF of the closing boundary. Searching for
        // that one from the end keeps a similar sequence inside the archive from cutting it short.
        const std::size_t start = body.find("\r\n\r\n") + 4;
        WriteFile("received.cz", body.substr(start, body.rfind("\r\n--") - start));
        if (!Zip_UnPackFiles(PathOf("received.cz"), PathOf("received"))) return {};
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(PathOf("received")))
            entries.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    standin::StandinServer server_;
    std::vector<std::string> shown_;
};

TEST_F(PolicyPublishTest, TheServerGetsThePackageWithoutTheSourceAndTheOffer) {
    Answer(Rule::For(kUpload).Method("POST").Body("1"), "ok 已收到");
    PolicyOffer offer = Offer();
    offer.contract = L"恒指";
    offer.holding = L"日内";
    // Holds characters with a meaning of their own in an address, a space and a Chinese character,
    // so the query check below shows each one encoded. The four texts left unset between holding
    // and description appear there as five bars in a row.
    offer.description = L"a&b=c%d+e?f#g 中";
    ASSERT_EQ(Policy_Publish(offer, "u1"), PublishOutcome::Published);

    // The source, mine.zep, is absent although it lies beside the others in the user's folder. The
    // extra mine.txt carries the catalogue row, its values joined by slashes.
    EXPECT_EQ(UploadedEntries(), (std::vector<std::string>{"mine.json", "mine.so", "mine.txt"}));
    EXPECT_EQ(ReadFile("received/mine.so"), "plug-in");
    EXPECT_EQ(ReadFile("received/mine.txt"), "mine/3/mine.zep/1/4/N/4/Mine/5/1/desc");
    const auto uploads = server_.RequestsTo(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    // Each text encoded on its own; the separators stay.
    EXPECT_EQ(uploads[0].query, "appKey=md5|u1|pwd|0|user&data=Mine|%E6%81%92%E6%8C%87|%E6%97%A5%E5%86%85|||||"
                                "a%26b%3Dc%25d%2Be%3Ff%23g%20%E4%B8%AD");
    // The form part names the file after the function, "mine", and not after the display name.
    EXPECT_NE(uploads[0].body.find("Content-Disposition: form-data; name=\"fileupload\"; filename=\"mine.cz\""),
              std::string::npos);
    ASSERT_EQ(server_.RequestsTo(kConfirm).size(), 1u);
    EXPECT_EQ(server_.RequestsTo(kConfirm)[0].query, "appKey=u1|user");
    // The archive stays; the strategy's own files are as they were.
    EXPECT_TRUE(Exists("system/temp/mine.cz"));
    EXPECT_EQ(ReadFile("system/user/u1/mine.json"), R"({"strCode":"HSIZL"})");
    // No work folder of the packing is left beside the strategy's files.
    EXPECT_FALSE(Exists("system/user/u1/mine1"));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PolicyPublishTest, OnlyATwoHundredUploadAndAnOkConfirmationPublish) {
    struct Case {
        const char* what;
        Rule upload;
        std::string confirmation;
        PublishOutcome outcome;
        // How many confirmation requests the server should see: one after an accepted upload, none
        // after a failed one.
        std::size_t confirmations;
    };
    // The refused upload answers 500 with the body "ok", which shows that the status decides and
    // not the text. The stall of 30000 ms is far beyond the limit of one second set in SetUp.
    const Case cases[] = {
        {"ok and more", Rule::For(kUpload).Body("1"), "ok, 已发布", PublishOutcome::Published, 1},
        {"upper case", Rule::For(kUpload).Body("1"), "OK", PublishOutcome::NotConfirmed, 1},
        {"garbage", Rule::For(kUpload).Body("1"), "<html>\xff\xfe</html>", PublishOutcome::NotConfirmed, 1},
        {"refused upload", Rule::For(kUpload).Status(500).Body("ok"), "ok", PublishOutcome::NotUploaded, 0},
        {"stalled upload", Rule::For(kUpload).StallMs(30000).Body("1"), "ok", PublishOutcome::NotUploaded, 0},
    };
    for (const Case& c : cases) {
        // Forgets the requests of the case before; otherwise the counts below would add up from
        // case to case.
        server_.Reset();
        Answer(c.upload, c.confirmation);
        EXPECT_EQ(Policy_Publish(Offer(), "u1"), c.outcome) << c.what;
        EXPECT_EQ(server_.RequestsTo(kConfirm).size(), c.confirmations) << c.what;
    }
}

TEST_F(PolicyPublishTest, RefusedOffersSendNothing) {
    Answer(Rule::For(kUpload).Body("1"), "ok");
    // An archive already lies where Draft's package would go, and the check that no request
    // arrived shows it was not sent in place of a new one.
    WriteFile("system/temp/draft.cz", "an old archive");
    PolicyOffer split = Offer();
    split.description = L"one|two";
    EXPECT_EQ(Policy_Publish(split, "u1"), PublishOutcome::FieldRefused);
    EXPECT_EQ(Policy_Publish(Offer(L"Draft"), "u1"), PublishOutcome::Refused);
    EXPECT_EQ(Policy_Publish(Offer(L"Nowhere"), "u1"), PublishOutcome::Refused);
    // Two messages for three refusals: the offer with the bar is turned away by its return value
    // alone, and the form words that case itself. A strategy that is not in the catalogue gets the
    // same text as an uncompiled one.
    EXPECT_EQ(shown_, (std::vector<std::string>{"请先编译后再导出！", "请先编译后再导出！"}));
    // The offer with the bar stopped before packing, so not even a local archive was made.
    EXPECT_FALSE(Exists("system/temp/mine.cz"));
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(PolicyPublishTest, APackageFolderThatCannotBeMadeUploadsNoOldArchive) {
    // A broken link where the package folder would go: the name is free, the folder cannot be made.
    fs::create_directory_symlink("/nonexistent/mine", PathOf("system/user/u1/mine"));
    WriteFile("system/temp/mine.cz", "an archive of an earlier publishing");
    Answer(Rule::For(kUpload).Body("1"), "ok");
    EXPECT_EQ(Policy_Publish(Offer(), "u1"), PublishOutcome::NotPacked);
    // The old archive is removed before a new one is written, so a failed packing leaves neither
    // of them to upload.
    EXPECT_FALSE(Exists("system/temp/mine.cz"));
    EXPECT_TRUE(server_.Requests().empty());
    // Without the link the same offer goes out.
    fs::remove(PathOf("system/user/u1/mine"));
    EXPECT_EQ(Policy_Publish(Offer(), "u1"), PublishOutcome::Published);
}

// The form as a person fills it: the agreement unlocks the button, the lists hold their items
// sorted, and the answer decides whether the form closes.
TEST_F(PolicyPublishTest, TheFormPublishesOnlyOnceAgreedAndClosesOnSuccess) {
    ui::test::EnsureApplication();
    ui::RecordingSeam seam;
    // The upper-case reply passes the upload but not the confirmation, which the second press
    // below relies on.
    Answer(Rule::For(kUpload).Body("1"), "OK");
    CDlgPolicyPubEditor form("u1");
    // Modeless, so that the call returns and the test can press the buttons itself.
    ASSERT_TRUE(form.CreateModeless());
    EXPECT_FALSE(form.IsItemEnabled(CDlgPolicyPubEditor::kIdPublish));
    form.ClickButton(CDlgPolicyPubEditor::kIdAgree);
    EXPECT_TRUE(form.IsItemEnabled(CDlgPolicyPubEditor::kIdPublish));
    form.ClickButton(CDlgPolicyPubEditor::kIdAgree);
    EXPECT_FALSE(form.IsItemEnabled(CDlgPolicyPubEditor::kIdPublish));
    EXPECT_EQ(form.GetItem<ui::ComboBox>(CDlgPolicyPubEditor::kIdStyle)->GetCount(), 6);
    // Filling the lists must not preselect an entry, so each of the three starts with no text.
    for (const int id : {CDlgPolicyPubEditor::kIdHolding, CDlgPolicyPubEditor::kIdStyle, CDlgPolicyPubEditor::kIdRentOrSale})
        EXPECT_EQ(form.GetDlgItemText(id), QString()) << id;
    EXPECT_TRUE(form.GetDlgItemText(CDlgPolicyPubEditor::kIdRules).startsWith(u"1.发布者务必真实描述"_s));
    EXPECT_EQ(CDlgPolicyPubEditor::PublisherRules().split(u"\r\n"_s).size(), 6);
    EXPECT_TRUE(CDlgPolicyPubEditor::PublisherRules().endsWith(u"）举报。"_s));

    form.SetDlgItemText(CDlgPolicyPubEditor::kIdName, u"Mine"_s);
    form.SetDlgItemText(CDlgPolicyPubEditor::kIdDescription, u"适合恒指 | 日内"_s);
    // The two clicks above left the box cleared, so this one agrees again and unlocks the button.
    form.ClickButton(CDlgPolicyPubEditor::kIdAgree);
    const std::string snapshots = std::string(SUITE_OUT_DIR) + "/../snapshots";
    fs::create_directories(snapshots);
    EXPECT_TRUE(ui::Window_SavePng(form, QString::fromStdString(snapshots) + u"/publish-form.png"_s));
    // Each press waits for the server's answer on a thread of its own.
    const auto publish = [&](int messages) {
        form.ClickButton(CDlgPolicyPubEditor::kIdPublish);
        EXPECT_FALSE(form.IsItemEnabled(CDlgPolicyPubEditor::kIdPublish));
        return ui::test::WaitUntil([&] { return seam.MessageTexts().size() == messages; },
                                   static_cast<int>(suite_testing::Scaled(std::chrono::seconds(20)).count()));
    };
    // The description still holds a bar, so the first press is refused without a request to the
    // server.
    ASSERT_TRUE(publish(1));
    form.SetDlgItemText(CDlgPolicyPubEditor::kIdDescription, u"适合恒指"_s);
    ASSERT_TRUE(publish(2)); // the server answers "OK"
    // A failed confirmation leaves the form open with its button unlocked, ready for the third
    // press.
    EXPECT_TRUE(form.IsWindow());
    EXPECT_TRUE(form.IsItemEnabled(CDlgPolicyPubEditor::kIdPublish));
    // Replaces the server's replies with a lower-case "ok", the only change between the failing
    // press and the one that succeeds.
    Answer(Rule::For(kUpload).Body("1"), "ok");
    ASSERT_TRUE(publish(3));
    EXPECT_EQ(seam.MessageTexts(),
              (QStringList{u"策略信息中不能含有字符“|”！"_s, u"策略发布失败。"_s, u"策略发布成功。"_s}));
    // Passes when the window has been destroyed and also when it is merely hidden, as either
    // counts as closed.
    EXPECT_FALSE(form.IsWindow() && form.IsWindowVisible());
}

} // namespace
