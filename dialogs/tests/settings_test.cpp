/*
 * Runs the settings dialog and its pages inside the fixture's folder and checks the files, globals
 * and messages they leave. A test opens the dialog through Run, which hands it to a lambda while
 * it is open; the lambda reaches a page by clicking its tree item, works the controls and ends the
 * dialog. Saved results are read back after Run has returned, in some tests also through a second
 * dialog that loads them again. The last test instead goes through the main window's command
 * hooks, which it installs and releases itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalogue_fixture.h"
#include "dialogs/interface_dlg.h"
#include "dialogs/main_command_hooks.h"
#include "dialogs/quotation_page.h"
#include "dialogs/settings_dlg.h"
#include "dialogs/settings_pages.h"
#include "dialogs_fixture.h"
#include "foundation/json_files.h"
#include "foundation/message_box_hook.h"
#include "foundation/order_sound.h"
#include "foundation/user_settings.h"
#include "terminal/account/playback_capital.h"
#include "terminal/app/main_hooks.h"
#include "ui/controls.h"
#include "ui/sound.h"

using namespace Qt::StringLiterals;

namespace dialogs_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Searches the roots and their direct children in tree order, a root before its own children, and
// returns the first item with exactly that text. Deeper levels are not searched. The result is
// nullptr when nothing matches, also for an empty tree.
ui::HTREEITEM FindItem(ui::TreeCtrl& tree, const QString& text) {
    for (ui::HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root)) {
        if (tree.GetItemText(root) == text) return root;
        for (ui::HTREEITEM child = tree.GetChildItem(root); child; child = tree.GetNextSiblingItem(child))
            if (tree.GetItemText(child) == text) return child;
    }
    return nullptr;
}

// Fixture for the settings dialog with user folder u1 in place. Messages arrive by two routes:
// those of the system hook land in tells_, those the dialogs show as boxes are read from seam_.
class SettingsTest : public CatalogueUiTest {
protected:
    void SetUp() override {
        CatalogueUiTest::SetUp();
        std::filesystem::create_directories(File("system/user/u1"));
        // The hook captures this fixture, so TearDown has to remove it before the object goes
        // away; a later message would otherwise write into a dead vector.
        Sys_SetMessageBoxHook([this](const std::string& text) { tells_.push_back(text); });
    }
    void TearDown() override {
        Sys_SetMessageBoxHook(nullptr);
        CatalogueUiTest::TearDown();
    }
    // Clicks the item of that text; false when the tree has none.
    static bool ClickItem(CDlgSettingMain& d, const char16_t* text) {
        ui::HTREEITEM item = FindItem(d.Tree(), QString::fromUtf16(text));
        if (!item) return false;
        // Selecting and clicking are two steps here: no mouse event is sent, so the click handler
        // is called directly after the selection is set.
        d.Tree().SelectItem(item);
        d.OnTreeClick(item);
        return true;
    }
    // Shows the dialog modally and calls act while it is open; the result is the dialog's own,
    // such as IDOK. An ASSERT that fails inside act returns from the lambda only, so the code
    // after Run still executes and must cope with a page that was never reached.
    int Run(CDlgSettingMain& dialog, std::function<void(CDlgSettingMain&)> act) {
        return RunThroughSeam<CDlgSettingMain>(seam_, dialog, act);
    }
    std::vector<std::string> tells_;
};

TEST_F(SettingsTest, TheTreeOpensOnTheAboutPageAndEachPageIsMadeOnce) {
    CDlgSettingMain dialog;
    Run(dialog, [&](CDlgSettingMain& d) {
        std::vector<QString> roots;
        for (ui::HTREEITEM root = d.Tree().GetRootItem(); root; root = d.Tree().GetNextSiblingItem(root))
            roots.push_back(d.Tree().GetItemText(root));
        // Only the top level is compared. Children such as 账单查询 do not appear in this list, though
        // ClickItem finds them.
        EXPECT_THAT(roots, ElementsAre(u"关于"_s, u"银期管理"_s, u"行情设置"_s, u"声音设置"_s, u"资金管理"_s,
                                       u"系统密码"_s, u"网络状态"_s, u"发送报告"_s, u"邮件监控"_s,
                                       u"回滚版本"_s, u"历史数据清理"_s, u"帮助"_s));
        EXPECT_EQ(d.GetWindowText(), u"关于"_s);
        ui::Dialog* about = d.Pages().GetPage("CDlgAboutSystem");
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->IsWindowVisible());
        EXPECT_EQ(about->GetDlgItemText(CDlgAboutSystem::kIdAccount), u"u1"_s);
        EXPECT_EQ(about->GetDlgItemText(CDlgAboutSystem::kIdMarket), u"国内期货"_s);
        SaveSnapshot(d, "settings_about.png");

        ASSERT_TRUE(ClickItem(d, u"邮件监控"));
        ui::Dialog* mail = d.Pages().GetPage("CDlgSendEmail");
        ASSERT_NE(mail, nullptr);
        // The second click on the same item must give back the same page object, so whatever was
        // typed into it is not lost to a new one. CreatePage on an existing name reports false for
        // the same reason.
        ASSERT_TRUE(ClickItem(d, u"邮件监控"));
        EXPECT_EQ(d.Pages().GetPage("CDlgSendEmail"), mail);
        EXPECT_FALSE(d.Pages().CreatePage("CDlgSendEmail"));
        EXPECT_TRUE(mail->IsWindowVisible());
        EXPECT_FALSE(about->IsWindowVisible());
        EXPECT_EQ(d.GetWindowText(), u"邮件监控"_s);

        // Items without a page change nothing; the bank pages ask for the real account first.
        for (const char16_t* text : {u"账单查询", u"银期管理", u"期银转账"}) {
            // An answer is queued in every round, but only one question is expected over the three
            // items. Since the answer is no, the mail page stays in front and the transfer page is
            // never made.
            seam_.AnswerMessageBox(ui::IDNO);
            ASSERT_TRUE(ClickItem(d, text));
            EXPECT_EQ(d.GetWindowText(), u"邮件监控"_s);
            EXPECT_TRUE(mail->IsWindowVisible());
        }
        EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"请先登录实盘，是否现在登录？"_s));
        EXPECT_EQ(d.Pages().GetPage("CTransferDlg"), nullptr);
        d.ClickButton(ui::IDCANCEL);
    });
}

TEST_F(SettingsTest, RollBackStartsRevertorWithTheVersionAndTheDialogStaysOpen) {
    const std::string args = File("revertor-args.txt");
    const std::string program = File("Revertor");
    // A shell script stands in for the program and writes its arguments to a file. The temporary
    // stream is closed at the end of this statement, so the script is complete before it is made
    // executable and started.
    std::ofstream(program) << "#!/bin/sh\necho \"$@\" > " << args << "\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    CDlgSettingMain dialog;
    Run(dialog, [&](CDlgSettingMain& d) {
        ASSERT_TRUE(ClickItem(d, u"回滚版本"));
        EXPECT_FALSE(d.HasEnded());
        // The script runs as a process of its own, and the shell creates the output file before
        // echo fills it. Waiting for content, and not just for the file, avoids reading it too
        // early.
        ASSERT_TRUE(ui::test::WaitUntil([&] { return !platform::ReadFile(args).empty(); }));
        // The newline at the end comes from echo.
        EXPECT_EQ(platform::ReadFile(args), "-R " + UserIdentity::GetSoftVersion() + "\n");
        // With the program gone the second click cannot start it, and the failure is told through
        // the system hook. The title still reads 关于 because this item has no page to switch to.
        std::filesystem::remove(program);
        ASSERT_TRUE(ClickItem(d, u"回滚版本"));
        EXPECT_THAT(tells_, ElementsAre("版本回退程序启动失败"));
        EXPECT_EQ(d.GetWindowText(), u"关于"_s);
        d.ClickButton(ui::IDCANCEL);
    });
}

// The file is one JSON object with a key per account, here u1 for the user logged in. Saving may
// touch that key alone.
TEST_F(SettingsTest, TheMailListKeepsTheOtherAccountsKeys) {
    const std::string path = CDlgSendEmail::ListPath();
    EXPECT_EQ(path, File("user/u1/NotehubNotifyList.json"));
    CDlgSettingMain dialog;
    Run(dialog, [&](CDlgSettingMain& d) {
        ASSERT_TRUE(ClickItem(d, u"邮件监控"));
        ui::Dialog* mail = d.Pages().GetPage("CDlgSendEmail");
        EXPECT_EQ(mail->GetDlgItemText(CDlgSendEmail::kIdList), u""_s);
        Json::Value root;
        ASSERT_TRUE(JsonDocFile::Load(path, root));
        EXPECT_TRUE(root.isObject() && root.empty());
        // Another account's list written meanwhile stays.
        root["u7"] = "seven@example.com";
        ASSERT_TRUE(JsonDocFile::Save(path, root));
        mail->SetDlgItemText(CDlgSendEmail::kIdList, u"a@example.com;交易员@example.cn"_s);
        mail->ClickButton(CDlgSendEmail::kIdSave);
        SaveSnapshot(d, "settings_mail.png");
        d.ClickButton(ui::IDCANCEL);
    });
    Json::Value root;
    ASSERT_TRUE(JsonDocFile::Load(path, root));
    EXPECT_EQ(root["u7"].asString(), "seven@example.com");
    EXPECT_EQ(root["u1"].asString(), "a@example.com;交易员@example.cn"); // GBK, as stored
    // Two keys, u1 and u7: saving neither dropped the foreign one nor added any other.
    EXPECT_EQ(root.size(), 2u);

    CDlgSettingMain again;
    Run(again, [&](CDlgSettingMain& d) {
        ASSERT_TRUE(ClickItem(d, u"邮件监控"));
        ui::Dialog* mail = d.Pages().GetPage("CDlgSendEmail");
        EXPECT_EQ(mail->GetDlgItemText(CDlgSendEmail::kIdList), u"a@example.com;交易员@example.cn"_s);
        // Saving an empty list keeps the key u1 with an empty string. It does not remove the
        // member, as the check on isMember shows.
        mail->SetDlgItemText(CDlgSendEmail::kIdList, u""_s);
        mail->ClickButton(CDlgSendEmail::kIdSave);
        d.ClickButton(ui::IDCANCEL);
    });
    ASSERT_TRUE(JsonDocFile::Load(path, root));
    EXPECT_TRUE(root.isMember("u1"));
    EXPECT_EQ(root["u1"].asString(), "");
}

TEST_F(SettingsTest, TheCapitalIsCheckedByOkWithinItsLimits) {
    // Gives the global a known start, so that a refused value can be shown to leave it alone.
    g_playbackInitCapital = 100000000;
    struct Case {
        const char16_t* typed;
        bool accepted;
    };
    // The limits are inclusive: 99999 and 1000000001 lie one outside them, 100000 and 1000000000
    // right on them. The order matters, because the stored file and the global carry over from
    // case to case. The refused cases expect a stored 0 and an untouched global, so they must come
    // before the accepted ones.
    for (const Case& c : {Case{u"99999", false}, Case{u"1000000001", false}, Case{u"100000", true},
                          Case{u"1000000000", true}}) {
        seam_.Clear();
        CDlgSettingMain dialog;
        bool shownDefault = false;
        const int result = Run(dialog, [&](CDlgSettingMain& d) {
            ASSERT_TRUE(ClickItem(d, u"资金管理"));
            ui::Dialog* page = d.Pages().GetPage("CCapitalManageDlg");
            ASSERT_NE(page, nullptr);
            // Read here before typing replaces it, but checked only for the refused cases. In the
            // last case the file already holds the 100000 accepted just before.
            shownDefault = page->GetDlgItemText(CCapitalManageDlg::kIdCapital) == u"100000000"_s;
            page->SetDlgItemText(CCapitalManageDlg::kIdCapital, QString::fromUtf16(c.typed));
            d.ClickButton(ui::IDOK);
            // OK with a value outside the limits shows the message and leaves the dialog open;
            // only an accepted value ends it.
            EXPECT_EQ(d.HasEnded(), c.accepted);
            if (!c.accepted) SaveSnapshot(d, "settings_capital.png");
        });
        const long long typed = QString::fromUtf16(c.typed).toLongLong();
        std::int32_t stored = 0;
        CCapitalManageFileToJson().Load(stored);
        if (c.accepted) {
            EXPECT_EQ(result, ui::IDOK);
            EXPECT_THAT(seam_.MessageTexts(), IsEmpty());
            EXPECT_EQ(stored, typed);
            EXPECT_EQ(g_playbackInitCapital, typed);
        } else {
            EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"回放初始资金设置范围（100000 - 1000000000）!"_s));
            EXPECT_TRUE(shownDefault) << "the stored 0 shows as 100000000";
            EXPECT_EQ(stored, 0);
            EXPECT_EQ(g_playbackInitCapital, 100000000);
        }
    }
}

TEST_F(SettingsTest, ClearingHistoryEmptiesOnlyTheListedFoldersInsideTheProgramFolder) {
    // The first four files lie directly in the folders that get emptied: hisdata/d, hisdata/m,
    // hisdata/y and update/code. The other three must survive: one sits in a subfolder of
    // hisdata/d, one in a folder that is not listed, one in the parent of update/code.
    for (const char* name :
         {"hisdata/d/rb2405.day", "hisdata/m/rb2405.min", "hisdata/y/a.year", "update/code/allzl.json",
          "hisdata/d/keep/inner.day", "hisdata/x/other.day", "update/Instrument.json"}) {
        // Writing a file needs its folder, so the parents are made first; folders that exist
        // already are no error.
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
        platform::WriteFile(File(name), "x");
    }
    CDlgSettingMain dialog;
    Run(dialog, [&](CDlgSettingMain& d) {
        ASSERT_TRUE(ClickItem(d, u"历史数据清理"));
        ui::Dialog* page = d.Pages().GetPage("CDlgClearHisData");
        ASSERT_NE(page, nullptr);
        page->ClickButton(CDlgClearHisData::kIdClear);
        page->ClickButton(CDlgClearHisData::kIdClear); // again: nothing left, the same answer
        d.ClickButton(ui::IDCANCEL);
    });
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"历史数据已清理。"_s, u"历史数据已清理。"_s));
    for (const char* gone :
         {"hisdata/d/rb2405.day", "hisdata/m/rb2405.min", "hisdata/y/a.year", "update/code/allzl.json"})
        EXPECT_FALSE(std::filesystem::exists(File(gone))) << gone;
    for (const char* kept : {"hisdata/d/keep/inner.day", "hisdata/x/other.day", "update/Instrument.json"})
        EXPECT_TRUE(std::filesystem::exists(File(kept))) << kept;
}

TEST_F(SettingsTest, TheSoundPageSavesTheChosenFilesIntoTheFileAndTheSoundTable) {
    // Keeps the played file names, so the preview can be checked by its path.
    ui::RecordingSoundSink sink;
    // The combos have consecutive control ids, so event n is at kFirstCombo + n. The check boxes
    // follow the same rule from kFirstCheck.
    const auto combo = [](ui::Dialog* page, int event) {
        return page->GetItem<ui::ComboBox>(CLikeSetDlg::kFirstCombo + event);
    };
    CDlgSettingMain dialog;
    Run(dialog, [&](CDlgSettingMain& d) {
        ASSERT_TRUE(ClickItem(d, u"声音设置"));
        ui::Dialog* page = d.Pages().GetPage("CLikeSetDlg");
        ASSERT_NE(page, nullptr);
        // No file yet: every box ticked, each event on its own sound, 警告 on 警告.
        for (int n = 0; n < CLikeSetDlg::kEvents; ++n)
            EXPECT_EQ(page->IsDlgButtonChecked(CLikeSetDlg::kFirstCheck + n), ui::BST_CHECKED) << n;
        EXPECT_EQ(combo(page, 0)->GetWindowText(), u"下单"_s);
        EXPECT_EQ(combo(page, 12)->GetWindowText(), u"警告"_s);
        EXPECT_EQ(combo(page, 0)->GetCount(), 15);
        SaveSnapshot(d, "settings_sounds.png");

        page->ClickButton(12); // preview 反手女
        EXPECT_THAT(sink.Played(),
                    ElementsAre(QString::fromStdString(File("resource/sound/")) + u"反手.wav"_s));
        // Event numbers and list positions are separate. Event 3 is unticked, event 11 takes list
        // entry 11 and event 5 takes list entry 12, so the files to expect are none, 反手.wav and
        // 做多.wav.
        page->CheckDlgButton(CLikeSetDlg::kFirstCheck + 3, ui::BST_UNCHECKED); // 成交: silent
        combo(page, 11)->SetCurSel(11);                                        // 反空: 反手女
        combo(page, 5)->SetCurSel(12);                                         // 止盈: 做多
        d.ClickButton(ui::IDOK);
    });
    OrderSoundSetting saved;
    CSetOrderSoundFileToJson().Load(saved);
    // The list shows a short name and the file stores the wave file: 下单 becomes 下单声音.wav.
    EXPECT_EQ(saved.texts[0], "下单声音.wav");
    // An unticked event is stored as an empty name, not left out.
    EXPECT_EQ(saved.texts[3], "");
    EXPECT_EQ(saved.texts[5], "做多.wav");
    EXPECT_EQ(saved.texts[11], "反手.wav");
    EXPECT_EQ(saved.texts[12], "警告.wav");
    // OK also updates the table in memory, so the new choice counts without a restart.
    EXPECT_EQ(UI_GetOrderSoundName(3), ""); // fills are silent at once
    EXPECT_EQ(UI_GetOrderSoundName(5), "做多.wav");

    CDlgSettingMain again;
    Run(again, [&](CDlgSettingMain& d) {
        ASSERT_TRUE(ClickItem(d, u"声音设置"));
        ui::Dialog* page = d.Pages().GetPage("CLikeSetDlg");
        // A stored empty name opens again as a ticked box on the event's own sound. The dialog is
        // cancelled below, so this view is not written back.
        EXPECT_EQ(page->IsDlgButtonChecked(CLikeSetDlg::kFirstCheck + 3), ui::BST_CHECKED);
        EXPECT_EQ(combo(page, 3)->GetWindowText(), u"成交"_s);
        EXPECT_EQ(combo(page, 5)->GetWindowText(), u"做多"_s);
        d.ClickButton(ui::IDCANCEL);
    });
}

TEST_F(SettingsTest, TheQuotationPageWritesEveryKeyAndKeepsTextsThatAreNoOption) {
    {
        // Update takes no argument and still writes the text changed after Load, so the file
        // object keeps hold of stored between the two calls. Both have to stay alive until Update
        // is done.
        SettingQuotationToJson file;
        QuotationSetting stored;
        file.Load(stored);        // written with the defaults
        stored.texts[0] = "中间"; // no option of its combo
        file.Update();
    }
    // Goes from the key's position in the saved texts to its combo, so the tests below use the
    // same numbers as saved.texts.
    const auto combo = [](ui::Dialog* page, int key) {
        return page->GetItem<ui::ComboBox>(CDlgSettingQuotations::ControlOfKey(key));
    };
    CDlgSettingMain dialog;
    Run(dialog, [&](CDlgSettingMain& d) {
        ASSERT_TRUE(ClickItem(d, u"行情设置"));
        ui::Dialog* page = d.Pages().GetPage("CDlgSettingQuotations");
        ASSERT_NE(page, nullptr);
        // A stored text that matches no option leaves the combo without a selection but still
        // shows in it. This is what lets the page save it back unchanged.
        EXPECT_EQ(combo(page, 0)->GetCurSel(), -1);
        EXPECT_EQ(combo(page, 0)->GetWindowText(), u"中间"_s);
        EXPECT_EQ(combo(page, 1)->GetWindowText(), u"只考虑K线图"_s);
        EXPECT_EQ(combo(page, 17)->GetCurSel(), -1); // "默认" is not its option "默认宽度"
        EXPECT_EQ(combo(page, 17)->GetWindowText(), u"默认"_s);
        EXPECT_EQ(combo(page, 18)->GetWindowText(), u"下方"_s);
        EXPECT_EQ(page->GetDlgItemText(277), u"8"_s);
        EXPECT_EQ(page->GetDlgItemText(279), u"5"_s);
        EXPECT_EQ(page->IsDlgButtonChecked(1034), ui::BST_CHECKED);
        EXPECT_EQ(page->IsDlgButtonChecked(258), ui::BST_UNCHECKED);
        SaveSnapshot(d, "settings_quotations.png");
        combo(page, 1)->SetWindowText(u"自定义范围"_s); // typed text is saved too
        combo(page, 15)->SetCurSel(0);
        page->SetDlgItemText(277, u"10"_s);
        page->CheckDlgButton(256, ui::BST_UNCHECKED);
        page->CheckDlgButton(1035, ui::BST_CHECKED);
        // The page's own button writes the file, so cancelling the dialog afterwards does not take
        // the changes back.
        page->ClickButton(CDlgSettingQuotations::kIdSave);
        d.ClickButton(ui::IDCANCEL);
    });
    QuotationSetting saved;
    SettingQuotationToJson().Load(saved);
    // Key 0 was never touched on the page, and its unknown text came through the save intact. Key
    // 17 shows the same for a default that is no option.
    EXPECT_EQ(saved.texts[0], "中间");
    EXPECT_EQ(saved.texts[1], "自定义范围");
    // Selecting position 0 of this combo saves the option's text, not its position.
    EXPECT_EQ(saved.texts[15], "图形平移");
    EXPECT_EQ(saved.texts[17], "默认");
    // This is edit control 277, changed from 8 to 10. The 5 two entries on is control 279, which
    // kept its value.
    EXPECT_EQ(saved.texts[21], "10");
    EXPECT_EQ(saved.texts[22], "8");
    EXPECT_EQ(saved.texts[23], "5");
    // Check boxes are stored as the texts 1 and 0.
    EXPECT_EQ(saved.texts[24], "1"); // 1034
    EXPECT_EQ(saved.texts[25], "0"); // 256
    EXPECT_EQ(saved.texts[26], "1"); // 257
    EXPECT_EQ(saved.texts[27], "0");
    EXPECT_EQ(saved.texts[41], "1"); // 1035
}

TEST_F(SettingsTest, TheReportPageTellsWhetherTheServerConfirmedTheUpload) {
    std::filesystem::create_directories(File("system/error"));
    platform::WriteFile(File("system/error/formula.txt"), "log");
    // The upload itself is answered with the same text in both rounds. Only the reply to the
    // second request differs, so the message must depend on that reply and not on the upload
    // having gone through.
    for (const auto& [confirmation, told] :
         {std::pair{"ok", u"发送成功！"}, std::pair{"no", u"发送失败！"}}) {
        // Starts each round with an empty request log; otherwise the count of uploads below would
        // add up over the rounds.
        server_.Reset();
        server_.Script({standin::Rule::For("/UpFile/UpdateFile.ashx").Method("POST").Body("done"),
                        standin::Rule::For("/UpFile/UpdateReturn.ashx").Body(confirmation)});
        seam_.Clear();
        CDlgSettingMain dialog;
        Run(dialog, [&](CDlgSettingMain& d) {
            ASSERT_TRUE(ClickItem(d, u"发送报告"));
            ui::Dialog* page = d.Pages().GetPage("CDlgSendErrInfo");
            ASSERT_NE(page, nullptr);
            page->ClickButton(CDlgSendErrInfo::kIdSend);
            d.ClickButton(ui::IDCANCEL);
        });
        EXPECT_THAT(seam_.MessageTexts(), ElementsAre(QString::fromUtf16(told))) << confirmation;
        // Exactly one upload per click, also when the confirmation is negative: the page does not
        // try again by itself.
        EXPECT_EQ(server_.RequestsTo("/UpFile/UpdateFile.ashx").size(), 1u) << confirmation;
    }
}

TEST_F(SettingsTest, TheMainWindowsCommandsOpenTheChoicePanelsAndTheSettings) {
    ui::Wnd owner;
    owner.Create({}, ui::WS_VISIBLE, QRect(0, 0, 400, 300), nullptr);
    Dialogs_InstallMainCommandHooks();
    // This is a copy of the installed hooks. After the release at the end the hooks are therefore
    // fetched anew, since this copy would not show the change.
    const MainCommandHooks hooks = MainCommands_GetHooks();
    ASSERT_TRUE(hooks.showSettings && hooks.showChoicePanel);

    // The layouts' four choices, then the seconds cycles' four in a panel of its own, which
    // hides the first; each command shows its one panel again.
    CInterfaceDlg* made[2] = {};
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 2; ++k) {
            hooks.showChoicePanel(owner, k == 0 ? 3003 : 3011);
            CInterfaceDlg* panel = Dialogs_ChoicePanel();
            ASSERT_NE(panel, nullptr);
            if (round == 0) made[k] = panel;
            EXPECT_EQ(panel, made[k]);
            EXPECT_EQ(panel->GetEntryCount(), 4u);
            EXPECT_TRUE(panel->IsWindowVisible());
            EXPECT_FALSE(made[1 - k] != nullptr && made[1 - k]->IsWindowVisible());
        }
    EXPECT_NE(made[0], made[1]);
    // A choice takes the panel away, and so does a press outside it.
    made[1]->ClickButton(1000);
    EXPECT_FALSE(made[1]->IsWindowVisible());
    hooks.showChoicePanel(owner, 3003);
    ASSERT_TRUE(made[0]->IsWindowVisible());
    // The press goes to the owner window and hits no button of the panel, yet it must hide the
    // panel too.
    ui::test::SendMouse(owner, ui::test::Mouse::LeftDown, QPoint(5, 5));
    EXPECT_FALSE(made[0]->IsWindowVisible());
    bool settingsShown = false;
    // The lambda runs inside showSettings, so the flag is already set when that call returns. The
    // cast tells the settings dialog from any other modal one.
    seam_.AnswerModal([&](ui::Dialog& d) {
        settingsShown = dynamic_cast<CDlgSettingMain*>(&d) != nullptr;
        return ui::IDCANCEL;
    });
    hooks.showSettings(owner);
    EXPECT_TRUE(settingsShown);

    // Releasing drops the panels as well as the hooks, so the pointers in made must not be used
    // from here on.
    Dialogs_ReleaseMainCommandHooks();
    EXPECT_EQ(Dialogs_ChoicePanel(), nullptr);
    EXPECT_FALSE(MainCommands_GetHooks().showSettings || MainCommands_GetHooks().showChoicePanel);
}

} // namespace
} // namespace dialogs_test
