// Strategy packages: the download by link against the stand-in business server, and the import
// of fixture packages into the account's userformula.db made from the shipped template.

#include <minizip/zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/message_box_hook.h"
#include "foundation/server_table.h"
#include "foundation/tests/install_tree.h"
#include "foundation/user_databases.h"
#include "terminal/trading/policy_import.h"
#include "terminal/trading/policy_manager_dlg.h"
#include "tools/standin/testing/standin.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"
#include "ui/text.h"

namespace {

namespace fs = std::filesystem;
using standin::Rule;
using testing::ElementsAre;

// The import takes the text up to the first blank, so " of the breakout" is dropped, and the part
// before the first slash, "Brk", is the name it checks.
constexpr char kDescription[] = "Brk/3/Brk.zep/1/4,4/N,M/0/突破/5/1/说明 of the breakout";

// Gives each test an installed tree with the account M1001 logged in, its database in place and
// message box texts collected in `messages_`, where a test can compare them in order.
class PolicyImportTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        fs::create_directories(PathOf("resource/Template"));
        // The template has to be in place before File_InitUserDb, which makes the account's
        // database from it.
        fs::copy(fs::path(SUITE_OUT_DIR) / "resource/Template", PathOf("resource/Template"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        UserIdentity::SetUserId("M1001", "secret", "", 0, "");
        File_InitUserDb("M1001");
        ASSERT_TRUE(Exists("system/user/M1001/userformula.db"));
        Sys_SetMessageBoxHook([this](const std::string& text) { messages_.push_back(text); });
    }
    // The hook holds `this`, so it must be cleared before the fixture is destroyed.
    void TearDown() override { Sys_SetMessageBoxHook(nullptr); }

    // A package of the given entries (names as the archive holds them) under system/temp/.
    static std::string Package(const std::string& file, const std::map<std::string, std::string>& entries) {
        // zipOpen64 creates the file but not its folders.
        fs::create_directories(PathOf("system/temp"));
        const std::string relative = "system/temp/" + file;
        // APPEND_STATUS_CREATE starts a new archive over an existing one, so a file name can be
        // used again.
        zipFile archive = zipOpen64(PathOf(relative).c_str(), APPEND_STATUS_CREATE);
        // The map hands out names in byte order, so "../../evil.so" and "/tmp/evil.so" are stored
        // ahead of "Evil.txt".
        for (const auto& [name, bytes] : entries) {
            zipOpenNewFileInZip64(archive, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0);
            zipWriteInFileInZip(archive, bytes.data(), static_cast<unsigned>(bytes.size()));
            zipCloseFileInZip(archive);
        }
        zipClose(archive, nullptr);
        return relative;
    }
    static std::string GoodPackage() {
        return Package("brk.cz",
                       {{"Brk.txt", kDescription}, {"Brk.zep", "script"}, {"formula/Brk.so", "plug-in"}});
    }

    std::vector<std::string> messages_;
};

TEST_F(PolicyImportTest, APackageIsUnpackedIntoTheUsersFolderAndRegisteredOnce) {
    // Takes the first two trial names, which forces the import on to "111".
    fs::create_directories(PathOf("system/user/M1001/1"));
    fs::create_directories(PathOf("system/user/M1001/11"));
    const std::string package = GoodPackage();
    EXPECT_TRUE(Policy_ImportPackage(package, "突破", 1));
    EXPECT_THAT(messages_, ElementsAre("策略导入成功!"));
    EXPECT_EQ(ReadFile("system/user/M1001/Brk.zep"), "script");
    EXPECT_EQ(ReadFile("system/user/M1001/formula/Brk.so"), "plug-in");
    EXPECT_TRUE(File_UserFormulaExists("Brk", "M1001"));
    EXPECT_EQ(ReadFile("system/user/M1001/UpdatePolicy"), "1");
    // The trial folder \111 is gone, the leftovers stay.
    EXPECT_FALSE(Exists("system/user/M1001/111"));
    EXPECT_TRUE(Exists("system/user/M1001/1") && Exists("system/user/M1001/11"));

    // The edit makes an overwrite visible: had the second import unpacked, the file would read
    // "script" again.
    WriteFile("system/user/M1001/Brk.zep", "edited");
    messages_.clear();
    EXPECT_FALSE(Policy_ImportPackage(package, "突破", 1));
    EXPECT_THAT(messages_, ElementsAre("策略已存在！"));
    EXPECT_EQ(ReadFile("system/user/M1001/Brk.zep"), "edited");
    EXPECT_FALSE(Policy_ImportPackage(package, "突破", 2));
    // The one message is from the mode 1 call before; the silent call added none.
    EXPECT_EQ(messages_.size(), 1u) << "mode 2 is silent";
}

TEST_F(PolicyImportTest, HostileOrBrokenPackagesAreRefusedAndTouchNothing) {
    // The description and f0 to f255 make 257 entries, one over the limit of 256.
    std::map<std::string, std::string> many = {{"Many.txt", "Many/3/Many.zep/1/4/N/0/Many/5/1/d"}};
    for (int i = 0; i < 256; ++i)
        many.emplace(std::string("f").append(std::to_string(i)), "x");
    // The bytes from before the imports, compared at the end: a refusal must leave the database as
    // it was, even when an entry bears its name.
    const std::string db = ReadFile("system/user/M1001/userformula.db");
    // The cases stop at different steps. Too many entries fail before the trial unpack, and a
    // missing description right after it. "../Evil/3" is cut at its first slash, so the name
    // checked is "..". The "userformula.db" package has a valid name and is stopped by the search
    // for files that already exist.
    const struct {
        const char* why;
        std::map<std::string, std::string> entries;
    } cases[] = {
        {"an entry outside its folder",
         {{"Evil.txt", "Evil/3/Evil.zep/1/4/N/0/Evil/5/1/d"}, {"../../evil.so", "x"}}},
        {"an absolute entry", {{"Evil.txt", "Evil/3/Evil.zep/1/4/N/0/Evil/5/1/d"}, {"/tmp/evil.so", "x"}}},
        {"a database replaced",
         {{"Evil.txt", "Evil/3/Evil.zep/1/4/N/0/Evil/5/1/d"}, {"userformula.db", "x"}}},
        {"too many entries", many},
        {"no description", {{"Brk.zep", "script"}}},
        {"a name that leaves the folder", {{"Evil.txt", "../Evil/3/Evil.zep/1/4/N/0/Evil/5/1/d"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(Policy_ImportPackage(Package("bad.cz", c.entries), "x", 2));
        EXPECT_FALSE(File_UserFormulaExists("Evil", "M1001"));
        EXPECT_FALSE(File_UserFormulaExists("Many", "M1001"));
        fs::remove(PathOf("system/temp/bad.cz"));
    }
    EXPECT_FALSE(Exists("evil.so"));
    EXPECT_FALSE(fs::exists("/tmp/evil.so"));
    // One file stands for the batch: f0 would be here if the oversized package had been unpacked.
    EXPECT_FALSE(Exists("system/user/M1001/f0"));
    EXPECT_EQ(ReadFile("system/user/M1001/userformula.db"), db);
    // No leftover folders exist in this test, so "1" is the trial name each time; its absence
    // shows that refusals clean up too.
    EXPECT_FALSE(Exists("system/user/M1001/1"));
}

TEST_F(PolicyImportTest, TheLinkGivesThePathAndTheNameAndAFailedDownloadSaysSo) {
    standin::StandinServer server;
    UseServersAt(server.Port(), "[Defaults]\r\nPolicyLinkPrefix=http://m.example/\r\n");
    server.Script({Rule::For("/CL/down.ashx").Body("package bytes")});
    std::string name;
    EXPECT_EQ(Policy_DownloadByLink("http://m.example/CL/down.ashx?id=5&name=MA&x=1", name),
              "system/temp/PolicyImport.cz");
    EXPECT_EQ(name, "MA&x=1") << "everything after name=";
    EXPECT_EQ(ReadFile("system/temp/PolicyImport.cz"), "package bytes");
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(server.RequestsTo("/CL/down.ashx").size(), 1u);
    // Taking the name out of the link does not shorten the request: the server still gets the
    // whole query.
    EXPECT_EQ(server.RequestsTo("/CL/down.ashx")[0].query, "id=5&name=MA&x=1");

    // The package of the first download is still on disk here, so this also shows that it is
    // deleted before the new request; otherwise the 404 would pass for a success.
    server.Script({Rule::For("/CL/down.ashx").Status(404).Body("gone")});
    EXPECT_EQ(Policy_DownloadByLink("http://m.example/CL/down.ashx?name=MA", name), "");
    EXPECT_FALSE(Exists("system/temp/PolicyImport.cz"));
    // Two downloads, one message: the successful one says nothing.
    EXPECT_THAT(messages_, ElementsAre("下载策略失败！"));
}

TEST_F(PolicyImportTest, TheManagerListsImportedStrategiesAndDeletesTheChosenOne) {
    ui::test::EnsureApplication();
    fs::create_directories(PathOf("system/formula/lib"));
    fs::copy(fs::path(SUITE_OUT_DIR) / "system/formula/lib", PathOf("system/formula/lib"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_TRUE(Policy_ImportPackage(GoodPackage(), "突破", 2));
    // Comes between the import and the dialog, so that the dialog does not work from a catalogue
    // read before the strategy existed.
    File_ClearFormulaCatalogue();
    ui::RecordingSeam seam;
    // Plays the user while DoModal runs, and therefore has to be set before the dialog is opened.
    // The value it returns is the dialog's answer.
    seam.AnswerModal([](ui::Dialog& dialog) {
        auto& manager = static_cast<CPolicyManager2Dlg&>(dialog);
        ui::TreeCtrl& tree = manager.Tree();
        ui::HTREEITEM downloaded = tree.GetRootItem();
        if (downloaded == nullptr) {
            // The ASSERT macros return without a value, which a lambda with a result cannot do, so
            // the failure is added by hand.
            ADD_FAILURE() << "no tree";
            return ui::IDCANCEL;
        }
        EXPECT_EQ(tree.GetItemText(downloaded), QString::fromUtf16(u"下载的策略"));
        EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(downloaded)), QString::fromUtf16(u"自编的策略"));
        ui::HTREEITEM strategy = tree.GetChildItem(downloaded);
        EXPECT_NE(strategy, nullptr);
        EXPECT_EQ(ui::Text_ToGbk(tree.GetItemText(strategy)), "突破");
        tree.SelectItem(downloaded);
        manager.ClickButton(CPolicyManager2Dlg::kIdDelete); // a group: nothing
        // The same child as before proves that the click on the heading removed nothing.
        EXPECT_EQ(tree.GetChildItem(downloaded), strategy);
        tree.SelectItem(strategy);
        manager.ClickButton(CPolicyManager2Dlg::kIdDelete);
        // The imported strategy was the group's one child, so its heading is now empty.
        EXPECT_EQ(tree.GetChildItem(downloaded), nullptr);
        return ui::IDCANCEL;
    });
    CPolicyManager2Dlg manager;
    manager.DoModal();
    // Two clicks on "删除" but one message, since the click on the heading ends before any deletion.
    EXPECT_EQ(seam.MessageTexts(), QStringList{QString::fromUtf16(u"删除成功！")});
    // The tree deletes by the display name "突破", while the database is asked for "Brk": both
    // belong to the same strategy.
    EXPECT_FALSE(File_UserFormulaExists("Brk", "M1001"));
}

} // namespace
