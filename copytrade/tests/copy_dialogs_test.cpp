// The copy-trading dialogs offscreen on the engine, the simulated exchange server and the
// stand-in business server: the followed-account dialog's checks, presets and change, the copy
// settings, the company picker and the main-account login.
#include <gmock/gmock.h>

#include <QDir>

#include "copy_fixture.h"
#include "copytrade/dialogs/add_user_dlg.h"
#include "copytrade/dialogs/company_picker_dlg.h"
#include "copytrade/dialogs/dtary_set_dlg.h"
#include "copytrade/dialogs/main_account_login.h"
#include "copytrade/dtary_set_file.h"
#include "foundation/file_helpers.h"
#include "foundation/text_helpers.h"
#include "tools/testing/test_deadline.h"
#include "ui/controls.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"
#include "ui/text.h"
#include "ui/tree_ctrl.h"

namespace copytest {
namespace {

using namespace Qt::StringLiterals;
using ui::SeamRecord;

// Lets the tables below hold plain char16_t pointers; the text must end in a zero character.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

void SavePng(ui::Wnd& wnd, const QString& name) {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    QDir().mkpath(folder);
    // Pending events are handled first, so that the picture shows the finished layout and not a
    // half-painted window.
    ui::test::ProcessEvents();
    EXPECT_TRUE(ui::Window_SavePng(wnd, folder + u"/"_s + name));
}

// Base of the dialog tests: a running copy engine, scripted answers of the business server and a
// seam that records message boxes instead of showing them. Dialogs are opened modeless, so the
// test keeps control and presses the buttons itself.
class CopyDialogsTest : public CopyEngineTest {
protected:
    void SetUp() override {
        // Qt needs its application object before any widget is made.
        ui::test::EnsureApplication();
        CopyEngineTest::SetUp();
        // The rule for u1 stands before the general one for the same path. It gives user u1 the
        // broker user id m1, which the main-login tests expect; other users get f2.
        standin_.Script({standin::Rule::For("/login/firmLogin.ashx").Query("appKey=u1").Body("银河期货|m1|1"),
                         standin::Rule::For("/login/firmLogin.ashx").Body("银河期货|f2|1"),
                         standin::Rule::For("/market/get_lastest_tick_data").Body(LatestTicks()),
                         standin::Rule::For("/user/RecFuturescompany.ashx").Body("1")});
        // Started after the script is set, so that the engine's first requests already find their
        // answers.
        Qry_StartCopyEngine();
    }

    template <class D> std::unique_ptr<D> Open(std::unique_ptr<D> dlg) {
        dlg->CreateModeless();
        // Forgets what was recorded while the dialog was being created, so TakeMessage sees only
        // what the test itself causes.
        seam_.Clear();
        return dlg;
    }
    std::unique_ptr<CAddUserDlg> OpenAdd(const std::string& modifyKey = {}) {
        auto dlg = std::make_unique<CAddUserDlg>();
        // The mode is set before Open creates the window, so the dialog comes up with the
        // account's values already in it.
        if (!modifyKey.empty()) dlg->SetModifyMode(modifyKey);
        return Open(std::move(dlg));
    }
    static void Fill(CAddUserDlg& d, const char16_t* company, const char16_t* account, const char16_t* password) {
        d.SetDlgItemText(CAddUserDlg::kIdCompany, U(company));
        d.SetDlgItemText(CAddUserDlg::kIdAccount, U(account));
        d.SetDlgItemText(CAddUserDlg::kIdPassword, U(password));
    }
    // Sel and Choose work with list positions, not with stored values: direction position 1, for
    // example, is stored as 17.
    static int Sel(ui::Dialog& d, int id) { return d.GetItem<ui::ComboBox>(id)->GetCurSel(); }
    static void Choose(ui::Dialog& d, int id, int index) { d.GetItem<ui::ComboBox>(id)->SetCurSel(index); }
    // The last message and its caption, then forgotten.
    std::pair<QString, QString> TakeMessage() {
        // Taken as a copy, because Clear on the next line empties the seam's records.
        const auto boxes = seam_.RecordsOf(SeamRecord::Kind::MessageBox);
        seam_.Clear();
        // Without a message the result is a pair of empty strings, which fails a comparison with
        // an expected text instead of crashing on back().
        if (boxes.empty()) return {};
        return {boxes.back().text, boxes.back().caption};
    }

    ui::RecordingSeam seam_;
};

TEST_F(CopyDialogsTest, TheAddDialogChecksItsFieldsInOrderAndAddsTheAccountOnce) {
    auto d = OpenAdd();
    struct Step {
        const char16_t *company, *account, *password;
        int volumeKind; // the radio button checked
        const char16_t *hands, *times;
        const char16_t* message;
    };
    // Each step satisfies the checks of the steps before it and fails the next one, so the
    // sequence of messages proves the order of the checks. The third uses the product user's own
    // id u1; the last has text that is no number in the times field.
    const Step steps[] = {
        {u"", u"", u"", CAddUserDlg::kIdFixed, u"1", u"1", u"请选择期货公司"},
        {u"银河期货", u"", u"", CAddUserDlg::kIdFixed, u"1", u"1", u"请输入账号"},
        {u"银河期货", u"u1", u"x", CAddUserDlg::kIdFixed, u"1", u"1", u"不能添加主账户"},
        {u"银河期货", u"f1", u"", CAddUserDlg::kIdFixed, u"1", u"1", u"请输入交易密码"},
        {u"银河期货", u"f1", u"pw", CAddUserDlg::kIdFixed, u"0", u"1", u"固定手数和倍数手数最少为1"},
        {u"银河期货", u"f1", u"pw", CAddUserDlg::kIdTimes, u"2", u"x", u"固定手数和倍数手数最少为1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QString::fromUtf16(s.message).toStdString());
        Fill(*d, s.company, s.account, s.password);
        d->CheckRadioButton(CAddUserDlg::kIdFixed, CAddUserDlg::kIdTimes, s.volumeKind);
        d->SetDlgItemText(CAddUserDlg::kIdHandnum, U(s.hands));
        d->SetDlgItemText(CAddUserDlg::kIdTimesHandnum, U(s.times));
        d->ClickButton(CAddUserDlg::kIdConfirm);
        EXPECT_EQ(TakeMessage(), std::make_pair(U(s.message), U(u"温馨提示")));
        // A refused confirm must leave the dialog open, since the next step goes on with the same
        // one.
        EXPECT_FALSE(d->HasEnded());
    }
    std::vector<CopyAccountEntry> product, broker;
    Qry_GetAccountLists(product, broker);
    EXPECT_TRUE(broker.empty()) << "nothing registered before every check passed";

    // Escape does nothing; Enter confirms.
    ui::test::SendKey(*d, Qt::Key_Escape);
    EXPECT_FALSE(d->HasEnded());
    Fill(*d, u"银河期货", u"f1", u"pa'ss 1");
    // The field still holds the "x" of the last step; the checked times button and the 2 hands
    // also remain from there and are valid.
    d->SetDlgItemText(CAddUserDlg::kIdTimesHandnum, u"1"_s);
    ui::test::SendKey(*d, Qt::Key_Return);
    ASSERT_TRUE(d->HasEnded());
    EXPECT_EQ(d->GetResult(), ui::IDOK);
    // The database holds UTF-8 while the program's own texts are GBK, hence the conversion of the
    // expected name.
    EXPECT_EQ(QueryRows("user/u1/documentary.db", "select strFutCom, strId, IsPause from User"),
              std::vector<std::string>{Fun_GbkToUtf8("银河期货") + "|f1|0"});
    // Logged in at once, paused until started.
    ASSERT_TRUE(WaitUntil([] { return Qry_IsAccountLogin("f1"); }));
    Qry_GetAccountLists(product, broker);
    ASSERT_EQ(broker.size(), 1u);
    // The row was written with IsPause 0 above, yet the account list reports the account as
    // paused.
    EXPECT_TRUE(broker[0].bPause);

    auto again = OpenAdd();
    Fill(*again, u"银河期货", u"f1", u"pw");
    // The password differs from the first one, so the refusal rests on the account and not on
    // equal data. The single row counted below shows that nothing was added or replaced.
    again->ClickButton(CAddUserDlg::kIdConfirm);
    EXPECT_EQ(TakeMessage(), std::make_pair(U(u"账号已经添加!"), U(u"Mirrordesk")));
    EXPECT_FALSE(again->HasEnded());
    EXPECT_EQ(QueryRows("user/u1/documentary.db", "select count(*) from User"), std::vector<std::string>{"1"});
}

TEST_F(CopyDialogsTest, AnAddsSettingsAreTheNextAddsPresets) {
    // A new user's file: the settings of a new followed account, same-side copying among them.
    auto first = OpenAdd();
    EXPECT_EQ(first->GetWindowText(), U(u"添加用户"));
    EXPECT_EQ(Sel(*first, CAddUserDlg::kIdDirection), 0); // 只跟开仓
    EXPECT_EQ(Sel(*first, CAddUserDlg::kIdOperate), 0);   // 顺跟
    EXPECT_EQ(Sel(*first, CAddUserDlg::kIdPrice), 0);     // 对手价
    EXPECT_EQ(first->IsDlgButtonChecked(CAddUserDlg::kIdFixed), ui::BST_CHECKED);
    EXPECT_EQ(first->GetDlgItemText(CAddUserDlg::kIdHandnum), u"1"_s);
    EXPECT_EQ(first->GetDlgItemText(CAddUserDlg::kIdTimesHandnum), u"1"_s);
    EXPECT_EQ(first->GetDlgItemText(CAddUserDlg::kIdJump), u"0"_s);
    SavePng(*first, u"copytrade_add_user.png"_s);

    Fill(*first, u"银河期货", u"f1", u"pa'ss 1");
    Choose(*first, CAddUserDlg::kIdDirection, 1); // 只跟平仓
    Choose(*first, CAddUserDlg::kIdOperate, 1);   // 反跟
    Choose(*first, CAddUserDlg::kIdPrice, 2);     // 涨停价
    first->SetDlgItemText(CAddUserDlg::kIdJump, u"5"_s);
    // The first two ids give the range of the radio group, the third the button to check; the
    // others in the range are cleared.
    first->CheckRadioButton(CAddUserDlg::kIdFixed, CAddUserDlg::kIdTimes, CAddUserDlg::kIdTimes);
    first->SetDlgItemText(CAddUserDlg::kIdTimesHandnum, u"2"_s);
    first->ClickButton(CAddUserDlg::kIdConfirm);
    ASSERT_TRUE(first->HasEnded());
    // Positions become stored values: direction 1 is 17, price 2 is 14, times volume is 15 and the
    // operate position 1 is 11. Between them stand the jump 5, the untouched 1 hand and the 2
    // times.
    EXPECT_EQ(QueryRows("user/u1/documentary.db",
                        "select emDirection, emDtaryPrice, emType, nJump, nHandnum, nTimesHandnum, emOperate from User"),
              std::vector<std::string>{"17|14|15|5|1|2|11"});

    // A new dialog object, so these values can only have come from what the confirmed add stored.
    auto next = OpenAdd();
    EXPECT_EQ(Sel(*next, CAddUserDlg::kIdDirection), 1);
    EXPECT_EQ(Sel(*next, CAddUserDlg::kIdOperate), 1);
    EXPECT_EQ(Sel(*next, CAddUserDlg::kIdPrice), 2);
    EXPECT_EQ(next->IsDlgButtonChecked(CAddUserDlg::kIdTimes), ui::BST_CHECKED);
    EXPECT_EQ(next->GetDlgItemText(CAddUserDlg::kIdJump), u"5"_s);
    EXPECT_EQ(next->GetDlgItemText(CAddUserDlg::kIdTimesHandnum), u"2"_s);
    EXPECT_EQ(next->GetDlgItemText(CAddUserDlg::kIdCompany), QString()) << "the account itself is no preset";
}

TEST_F(CopyDialogsTest, AChangeRewritesEveryColumnOfItsOwnRowAndKeepsAnUntypedPassword) {
    ASSERT_TRUE(Qry_LoginUser(F1(), true));
    ASSERT_TRUE(Qry_LoginUser(P100(), true));
    // The whole row as text, protected password included, so that any write to the other account's
    // row shows in the later comparison.
    const std::string p100Before =
        QueryRows("user/u1/documentary.db", "select * from User where strId='P100'").at(0);
    {
        DtaryUserInfo withList = F1();
        withList.strCodeList = "rb2505  |rb2510  ";
        // Gives f1 two contracts, so that the dialog has one to delete and one to keep.
        ASSERT_TRUE(Qry_ModifyUser(withList));
    }

    auto d = OpenAdd("f1");
    EXPECT_EQ(d->GetWindowText(), U(u"修改数据"));
    EXPECT_EQ(d->GetDlgItemText(CAddUserDlg::kIdConfirm), U(u"修改"));
    EXPECT_EQ(d->GetDlgItemText(CAddUserDlg::kIdCompany), U(u"银河期货"));
    EXPECT_EQ(d->GetDlgItemText(CAddUserDlg::kIdAccount), u"f1"_s);
    EXPECT_EQ(d->GetDlgItemText(CAddUserDlg::kIdPassword), QString()) << "a stored password is never shown";
    // Company and account identify the row being changed, so neither can be edited, not even
    // through the picker.
    for (int id : {CAddUserDlg::kIdCompany, CAddUserDlg::kIdCompanyPicker, CAddUserDlg::kIdAccount})
        EXPECT_FALSE(d->IsItemEnabled(id)) << id;
    // The list is split at the bars and the padding spaces stay part of each code.
    EXPECT_EQ(d->ContractItems(), (std::vector<std::string>{"rb2505  ", "rb2510  "}));
    EXPECT_EQ(Sel(*d, CAddUserDlg::kIdDirection), 2); // F1's 开平全跟
    EXPECT_EQ(d->GetDlgItemText(CAddUserDlg::kIdJump), u"2"_s);
    SavePng(*d, u"copytrade_modify_user.png"_s);

    Choose(*d, CAddUserDlg::kIdDirection, 0);
    Choose(*d, CAddUserDlg::kIdOperate, 1);
    Choose(*d, CAddUserDlg::kIdPrice, 1);
    d->SetDlgItemText(CAddUserDlg::kIdJump, u"7"_s);
    d->CheckRadioButton(CAddUserDlg::kIdFixed, CAddUserDlg::kIdTimes, CAddUserDlg::kIdTimes);
    d->SetDlgItemText(CAddUserDlg::kIdHandnum, u"4"_s);
    d->SetDlgItemText(CAddUserDlg::kIdTimesHandnum, u"6"_s);
    // The delete button works on the selected entry: position 0 is rb2505, so rb2510 is left.
    d->GetItem<ui::ListBox>(CAddUserDlg::kIdContracts)->SetCurSel(0);
    d->ClickButton(CAddUserDlg::kIdDeleteContract);
    d->ClickButton(CAddUserDlg::kIdConfirm);
    ASSERT_TRUE(d->HasEnded());

    // Read in column order: direction 16, price 13, times volume 15, jump 7, 4 hands, still
    // paused, an empty status, the remaining contract, 6 times and operate 11. The password is
    // left out here and checked through Qry_ReadUserRows.
    EXPECT_EQ(QueryRows("user/u1/documentary.db",
                        "select strFutCom, strId, emDirection, emDtaryPrice, emType, nJump, nHandnum, IsPause, "
                        "strStatus, strCodeList, nTimesHandnum, emOperate from User where strId='f1'"),
              std::vector<std::string>{Fun_GbkToUtf8("银河期货") + "|f1|16|13|15|7|4|1||rb2510  |6|11"});
    EXPECT_EQ(QueryRows("user/u1/documentary.db", "select * from User where strId='P100'").at(0), p100Before);
    std::vector<DtaryUserRow> rows;
    Qry_ReadUserRows(rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].user.strPwd, kF1Password) << "an empty field keeps the password";
    DtaryUserInfo engine;
    // The engine keeps its own copy of the account; the change has to arrive there as well as in
    // the database.
    ASSERT_TRUE(Qry_GetUserInfo("f1", engine));
    EXPECT_EQ(engine.emOperate, kDtaryOppositeSide);
    EXPECT_EQ(engine.strCodeList, "rb2510  ");
}

TEST_F(CopyDialogsTest, TheCopySettingsRefuseTwoSecondsAndKeepTheAccountPresets) {
    {
        // Account presets beside zeros for the three settings of this dialog.
        CDtarySetFileToJson file;
        DtarySetting presets;
        file.Load(presets);
        // The three zeros that belong to this dialog are the resend choice, the cancel seconds and
        // the repeat count; the other values are account presets that must survive. The assignment
        // fills the object given to Load, which is the one Update writes.
        presets = {kDtaryCloseOnly, kDtaryOppositeSide, kDtaryLimitPrice, kDtaryTimesVolume, 0, 3, 4, 0, 6, 0};
        ASSERT_TRUE(file.Update());
    }
    auto d = Open(std::make_unique<CDtarySetDlg>());
    // Zeros in the file: at least 3 seconds, 不重发 and 0.
    EXPECT_EQ(d->GetDlgItemText(CDtarySetDlg::kIdCancelSeconds), u"3"_s);
    // Position 0 is resend and 1 is no resend; the stored 0 is neither value and falls back to no
    // resend.
    EXPECT_EQ(Sel(*d, CDtarySetDlg::kIdRepeat), 1);
    EXPECT_EQ(d->GetDlgItemText(CDtarySetDlg::kIdRepeatNum), u"0"_s);
    SavePng(*d, u"copytrade_copy_settings.png"_s);

    // 2 is just below the limit and is refused; the 3 entered further down is exactly the limit
    // and is accepted.
    d->SetDlgItemText(CDtarySetDlg::kIdCancelSeconds, u"2"_s);
    d->ClickButton(CDtarySetDlg::kIdSet);
    EXPECT_EQ(TakeMessage(), std::make_pair(U(u"撤单时间最少3秒"), U(u"温馨提示")));
    EXPECT_FALSE(d->HasEnded());

    d->SetDlgItemText(CDtarySetDlg::kIdCancelSeconds, u"3"_s);
    Choose(*d, CDtarySetDlg::kIdRepeat, 0);
    d->SetDlgItemText(CDtarySetDlg::kIdRepeatNum, u"4"_s);
    ui::test::SendKey(*d, Qt::Key_Return);
    ASSERT_TRUE(d->HasEnded());
    EXPECT_EQ(d->GetResult(), ui::IDOK);
    DtarySetting stored;
    CDtarySetFileToJson().Load(stored);
    EXPECT_EQ(stored.nCancel, 3);
    EXPECT_EQ(stored.emRepeat, kDtaryResend);
    EXPECT_EQ(stored.nRepeatNum, 4);
    // Saving writes the whole file, so the fields this dialog does not show must come back with
    // the values stored before it opened.
    EXPECT_EQ(stored.emDirection, kDtaryCloseOnly);
    EXPECT_EQ(stored.emOperate, kDtaryOppositeSide);
    EXPECT_EQ(stored.emDtaryPrice, kDtaryLimitPrice);
    EXPECT_EQ(stored.nTimesHandnum, 4);
    EXPECT_EQ(stored.nJump, 6);
    // The same settings also go to the database, in the row with Id 0: 3 seconds, 4 repeats and
    // resend stored as 3.
    EXPECT_EQ(QueryRows("user/u1/documentary.db", "select nCancel, nRepeatNum, emRepeat from Setting where Id=0"),
              std::vector<std::string>{"3|4|3"});
}

TEST_F(CopyDialogsTest, ThePickerGroupsTheServerListByPinyinAndTakesOnlyAName) {
    WriteFile("update/ServerData.json",
              "{\"CTP\": [{\"name\": \"银河期货\", \"brokerid\": \"9999\", \"jyiplist\": []},"
              "{\"name\": \"中信期货\", \"brokerid\": \"1\", \"jyiplist\": []},"
              "{\"name\": \"国泰君安\", \"brokerid\": \"2\", \"jyiplist\": []},"
              "{\"name\": \"永安期货\", \"brokerid\": \"3\", \"jyiplist\": []}], \"CTP模拟\": []}");
    // The reset follows the writing of the file, so that the list is read from it and not from
    // memory; the user is then set again.
    CFuturesInstrumentInfo::ResetForTesting();
    CFuturesInstrumentInfo::SetUserId("u1", "", "1.88", 0, "");
    auto d = Open(std::make_unique<CAddDlg>());
    auto* tree = d->GetItem<ui::TreeCtrl>(CAddDlg::kIdTree);
    std::vector<QString> shown;
    // Walks the headers as siblings of the root and the names as their children, giving one line
    // per group to compare.
    for (ui::HTREEITEM g = tree->GetRootItem(); g; g = tree->GetNextSiblingItem(g)) {
        QString line = tree->GetItemText(g) + ":";
        for (ui::HTREEITEM c = tree->GetChildItem(g); c; c = tree->GetNextSiblingItem(c))
            line += tree->GetItemText(c) + ",";
        shown.push_back(line);
    }
    // The own-account group comes first because its header starts with a space. Under Y the two
    // names keep the order of the server list.
    EXPECT_THAT(shown, testing::ElementsAre(U(u" 雀弓账号:雀弓账号,"), U(u"G:国泰君安,"), U(u"Y:银河期货,永安期货,"),
                                            U(u"Z:中信期货,")));
    const ui::HTREEITEM own = tree->GetRootItem();
    EXPECT_TRUE(tree->IsItemExpanded(own));
    EXPECT_FALSE(tree->IsItemExpanded(tree->GetNextSiblingItem(own)));
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    SavePng(*d, u"copytrade_company_picker.png"_s);

    // Nothing chosen, a letter header and the own-account header are all refused.
    d->ClickButton(CAddDlg::kIdAdd);
    EXPECT_EQ(TakeMessage().first, U(u"请选择期货公司"));
    // The own-account header differs from its child just by the leading space, so a check by text
    // alone could let it through; a name counts only as a child entry.
    for (ui::HTREEITEM header : {tree->GetNextSiblingItem(own), own}) {
        tree->SelectItem(header);
        ui::test::SendKey(*d, Qt::Key_Return);
        EXPECT_EQ(TakeMessage().first, U(u"请选择期货公司"));
        EXPECT_FALSE(d->HasEnded());
    }
    ui::test::SendKey(*d, Qt::Key_Escape);
    EXPECT_FALSE(d->HasEnded());
    tree->SelectItem(tree->GetChildItem(own));
    d->ClickButton(CAddDlg::kIdAdd);
    ASSERT_TRUE(d->HasEnded());
    EXPECT_EQ(d->GetCompany(), "雀弓账号");

    // From the add dialog: the chosen name lands in its company field.
    auto add = OpenAdd();
    // The handler runs in place of the modal loop, so it must be set before the click that opens
    // the picker. The click inside it already ends the picker, and the name arrives although the
    // handler returns IDCANCEL.
    seam_.AnswerModal([](ui::Dialog& picker) {
        auto* t = picker.GetItem<ui::TreeCtrl>(CAddDlg::kIdTree);
        // Three steps from the root pass the own account, G and Y and end at Z, whose one child is
        // the expected company.
        const ui::HTREEITEM z = t->GetNextSiblingItem(t->GetNextSiblingItem(t->GetNextSiblingItem(t->GetRootItem())));
        t->SelectItem(t->GetChildItem(z));
        picker.ClickButton(CAddDlg::kIdAdd);
        return ui::IDCANCEL;
    });
    add->ClickButton(CAddUserDlg::kIdCompanyPicker);
    EXPECT_EQ(add->GetDlgItemText(CAddUserDlg::kIdCompany), U(u"中信期货"));
}

// Adds the login dialog and an exchange front that can be taken away and brought back, so a test
// decides when a login can succeed.
class MainLoginTest : public CopyDialogsTest {
protected:
    std::unique_ptr<CTradeAccountLoginDlg> OpenLogin() {
        auto d = Open(std::make_unique<CTradeAccountLoginDlg>(nullptr, Copy_MainAccountRoute()));
        d->SetDlgItemText(CTradeAccountLoginDlg::kIdPassword, u"main-pw"_s);
        return d;
    }
    // The exchange stops listening; it comes back on the same port.
    void FrontDown() {
        // The port is read before the server object is destroyed; without it FrontUp could not
        // listen where the engine is trying to reconnect.
        port_ = simServer_->Port();
        simServer_.reset();
    }
    // The exchange object outlives its server, so its login count carries on across the outage.
    void FrontUp() { simServer_ = std::make_unique<simx::SimServer>(exchange_, port_); }
    int port_ = 0;
};

TEST_F(MainLoginTest, ALoginTheBrokerConfirmsAfterThreeSecondsEndsTheDialogWithTheBarFull) {
    auto d = OpenLogin();
    // The broker user id of the firm login is shown and logged in; no logout is offered.
    EXPECT_EQ(d->GetDlgItemText(CTradeAccountLoginDlg::kIdAccount), u"m1"_s);
    EXPECT_EQ(d->GetWindowText(), U(u"实盘登录-m1"));
    EXPECT_FALSE(d->IsItemVisible(CTradeAccountLoginDlg::kIdLogout));
    EXPECT_EQ(d->LoginTicks(), 10);
    SavePng(*d, u"copytrade_main_login.png"_s);

    // With the front down no login can succeed, so the ticks below are sure to find the dialog
    // still waiting.
    FrontDown();
    d->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    EXPECT_FALSE(d->IsItemEnabled(CTradeAccountLoginDlg::kIdLogin));
    for (int tick = 1; tick <= 3; ++tick) {
        // The test calls the timer handler itself, so three seconds of the dialog pass without
        // real waiting and the bar moves one step per call.
        d->OnTimer(CTradeAccountLoginDlg::kLoginTimer);
        EXPECT_EQ(d->Progress().GetPos(), tick);
        EXPECT_FALSE(d->HasEnded());
    }
    FrontUp();
    // Reconnecting runs in the engine and takes real time, so this waits; the dialog itself
    // notices the login only at its next tick.
    ASSERT_TRUE(WaitUntil([] { return Qry_IsUserLogin("m1"); }));
    d->OnTimer(CTradeAccountLoginDlg::kLoginTimer);
    ASSERT_TRUE(d->HasEnded());
    EXPECT_EQ(d->GetResult(), ui::IDOK);
    // Success fills the bar at once: it goes from 3 to 10 in this one tick.
    EXPECT_EQ(d->Progress().GetPos(), 10);
    // The same login is asked for in two ways: above by the broker user id m1, here by the account
    // id u1.
    EXPECT_TRUE(Qry_IsAccountLogin("u1"));
    // The business server hears of the account, never of its password.
    const auto reports = standin_.RequestsTo("/user/RecFuturescompany.ashx");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0].query, testing::HasSubstr("m1"));
    EXPECT_THAT(reports[0].query, testing::Not(testing::HasSubstr("main-pw")));
}

TEST_F(MainLoginTest, ALoginThatNeverAnswersFailsAfterTenTicksAndStopsTheMainConnection) {
    auto d = OpenLogin();
    d->SetDlgItemText(CTradeAccountLoginDlg::kIdPassword, QString());
    d->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    EXPECT_EQ(TakeMessage().first, U(u"密码不能为空！"));
    // The empty password is refused before the timer starts, so no connection attempt is being
    // waited for.
    EXPECT_FALSE(d->HasTimer(CTradeAccountLoginDlg::kLoginTimer));

    FrontDown();
    d->SetDlgItemText(CTradeAccountLoginDlg::kIdPassword, u"main-pw"_s);
    d->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    // Nine ticks pass without a message; the tenth, called after the check, reports the failure.
    for (int tick = 1; tick < 10; ++tick)
        d->OnTimer(CTradeAccountLoginDlg::kLoginTimer);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
    d->OnTimer(CTradeAccountLoginDlg::kLoginTimer);
    EXPECT_EQ(TakeMessage(), std::make_pair(U(u"登录失败！"), U(u"温馨提示")));
    EXPECT_FALSE(d->HasEnded());
    // The bar and the tick count return to 0 and the button is enabled again, so a second attempt
    // gets its full ten ticks.
    EXPECT_EQ(d->Progress().GetPos(), 0);
    EXPECT_EQ(d->TickCount(), 0);
    EXPECT_TRUE(d->IsItemEnabled(CTradeAccountLoginDlg::kIdLogin));

    // The front comes back: only a session of the account's owner logs in there, the engine's
    // connection stays stopped and nothing is copied.
    FrontUp();
    // Keeps the front's address up to its last colon and puts the port in use behind it; searching
    // from the end skips any earlier colon in the address.
    observer_.LogIn<2>(front_.substr(0, front_.rfind(':') + 1) + std::to_string(port_), "m1", "main-pw");
    // That something does not happen can only be shown by giving it time: a connection still alive
    // would have logged in again by now.
    std::this_thread::sleep_for(suite_testing::Scaled(500ms)); // several reconnect periods of a live link
    // The one login is the observer's; a reconnect of the engine would have made it 2.
    EXPECT_EQ(exchange_->LoginCount(), 1);
    EXPECT_FALSE(Qry_IsUserLogin("m1"));
    EXPECT_TRUE(standin_.RequestsTo("/user/RecFuturescompany.ashx").empty());
}

} // namespace
} // namespace copytest
