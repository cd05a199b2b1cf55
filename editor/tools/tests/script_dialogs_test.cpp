/*
 * Runs the password, name, information, open and import dialogs over test catalogues, with a
 * recording seam in place of the modal loop and the message boxes. A test registers an answer that
 * types and clicks in the shown dialog, then compares DoModal's result, the recorded messages and
 * the stored rows. The modal answers return IDCANCEL, so an IDOK means the dialog accepted by
 * itself. The fixtures build on one another: the base one resets the import store and supplies
 * indicator parameters, and the derived ones add user scripts or a live import page.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "editor/store/import_block.h"
#include "editor/tools/import_info_dlg.h"
#include "editor/tools/name_dlg.h"
#include "editor/tools/open_dlg.h"
#include "editor/tools/password_dlg.h"
#include "editor/tools/script_info_dlg.h"
#include "editor/views/tests/editor_ui_fixture.h"
#include "foundation/text_helpers.h"
#include "refdata/periods.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/tab_ctrl.h"

using namespace Qt::StringLiterals;

namespace {

// Can be called by several tests, as mkpath also succeeds when the folder is already there.
QString Snapshots() {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    QDir().mkpath(folder);
    return folder;
}

class ScriptDialogTest : public EditorUiTest {
protected:
    void SetUp() override {
        EditorUiTest::SetUp();
        // The store is one instance shared by the tests. Indicators left by one of them would
        // count as duplicates, or towards the limit of five, in the next.
        ImportIndicatorStore::Instance().Reset();
        // Supplies the parameters the import page asks for: MACD has N and M, other names get none
        // added, and each has the single output DIF.
        Script_SetIndicatorParamSource([](const std::string& name, std::vector<IndicatorParam>& params,
                                          std::vector<std::string>& outputs) {
            if (name == "MACD") params = {{"N", 12}, {"M", 26}};
            outputs = {"DIF"};
            return true;
        });
        Script_SetImportScriptName("S");
    }
    void TearDown() override {
        ImportIndicatorStore::Instance().Reset();
        EditorUiTest::TearDown();
    }

    // One modal run: `fill` types into the shown dialog, then 确定 is pressed once. The run's
    // result: IDOK when the dialog accepted, IDCANCEL when it stayed open.
    int Press(ui::Dialog& dialog, const std::function<void(ui::Dialog&)>& fill) {
        // `fill` is captured by value, because the answer runs later, inside DoModal.
        seam_.AnswerModal([fill](ui::Dialog& shown) {
            fill(shown);
            shown.ClickButton(ui::IDOK);
            return ui::IDCANCEL;
        });
        return dialog.DoModal();
    }
    // The messages shown since the last call.
    QStringList TakeMessages() {
        // The texts are copied before Clear drops them, so each check sees only the messages of
        // its own step.
        QStringList texts = seam_.MessageTexts();
        seam_.Clear();
        return texts;
    }

    ui::RecordingSeam seam_;
};

TEST_F(ScriptDialogTest, PasswordLengthsAreCheckedInCharactersAndInTheBytesAFileKeeps) {
    struct Case {
        QString password;
        bool accepted;
    };
    // The cases lie on both sides of each limit: 2 and 3 characters, 30 and 31 characters, 30 and
    // 32 bytes.
    const Case cases[] = {
        {u"ab"_s, false},
        {u"abc"_s, true},
        {QString(30, u'x'), true},
        {QString(31, u'x'), false},
        {QString(15, u'密'), true},  // 30 bytes of GBK
        {QString(16, u'密'), false}, // 32 bytes: the file could not keep it
    };
    for (const Case& c : cases) {
        PasswordDlg dialog;
        const int result = Press(
            dialog, [&](ui::Dialog& shown) { shown.SetDlgItemText(PasswordDlg::kIdPassword, c.password); });
        EXPECT_EQ(result, c.accepted ? ui::IDOK : ui::IDCANCEL) << c.password.size();
        EXPECT_EQ(TakeMessages(), c.accepted ? QStringList() : QStringList{u"密码长度必须为3-30位！"_s});
        // Checked only after acceptance, because OnOK stores the text before measuring it and a
        // refused one would be returned too.
        if (c.accepted) {
            EXPECT_EQ(dialog.GetPassword(), c.password);
        }
    }

    // The caption carries the script's name after the resource caption.
    PasswordDlg named;
    // Has to be set before the run, since OnInitDialog builds the caption.
    named.SetTitleSuffix(u"均线"_s);
    QString caption;
    seam_.AnswerModal([&](ui::Dialog& shown) {
        caption = shown.GetWindowText();
        return ui::IDCANCEL;
    });
    EXPECT_EQ(named.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(caption, u"密码----均线"_s);
}

TEST_F(ScriptDialogTest, TheChangeDialogTakesAnEmptyNewPasswordAndRefusesALongOne) {
    ChangePasswordDlg dialog;
    // Only the old password is typed. The new one stays empty, which asks for removal and is
    // accepted.
    EXPECT_EQ(
        Press(dialog,
              [](ui::Dialog& shown) { shown.SetDlgItemText(ChangePasswordDlg::kIdOldPassword, u"old"_s); }),
        ui::IDOK);
    EXPECT_EQ(dialog.GetOldPassword(), u"old"_s);
    EXPECT_TRUE(dialog.GetNewPassword().isEmpty());

    ChangePasswordDlg longer;
    QString oldShown, newShown;
    // Written out instead of calling Press, because the boxes have to be read after the refused
    // click, while the dialog is still shown.
    seam_.AnswerModal([&](ui::Dialog& shown) {
        shown.SetDlgItemText(ChangePasswordDlg::kIdOldPassword, u"old"_s);
        shown.SetDlgItemText(ChangePasswordDlg::kIdNewPassword, QString(31, u'n'));
        shown.ClickButton(ui::IDOK);
        oldShown = shown.GetDlgItemText(ChangePasswordDlg::kIdOldPassword);
        newShown = shown.GetDlgItemText(ChangePasswordDlg::kIdNewPassword);
        return ui::IDCANCEL;
    });
    EXPECT_EQ(longer.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(TakeMessages(), QStringList{u"密码最长长度为30位"_s});
    // A refusal must not wipe what was typed, so that the user can correct it.
    EXPECT_EQ(oldShown, u"old"_s);
    EXPECT_EQ(newShown, QString(31, u'n'));
}

TEST_F(ScriptDialogTest, NewNamesFollowTheRulesInTheirOrder) {
    // A function name the user catalogue holds, invalid in form.
    RunSql("system/user/u1/userformula.db", "insert into Function values('9taken', 3, '9taken.zep', 0, '', "
                                            "'', 4, 'Taken', '', '', '', 5, 1, '');");
    const QString rule = u"名称不符合规则(首字母不能为数字)."_s;
    struct Case {
        QString name;
        QString message; // empty: accepted
    };
    // Some names break two rules, and the message shows which check comes first: 31 digits get the
    // length message, not the one about a leading digit, and "9taken" is reported as existing
    // although its form is invalid too. Code 128 is refused because only characters above it
    // count.
    const Case cases[] = {
        {u"MA5"_s, {}},
        {u"均线_1"_s, {}},
        {QString(30, u'a'), {}},
        {u"5MA"_s, rule},
        {u"a-b"_s, rule},
        {u"a b"_s, rule},
        {QString(QChar(128)) + u"a"_s, rule},
        {QString(31, u'5'), u"名称不能超过30个字符"_s},
        {QString(), u"名称不能为空！"_s},
        {u"9taken"_s, u"该名称已存在，请更改重试"_s},
    };
    for (const Case& c : cases) {
        NameDlg dialog;
        QString display;
        const int result = Press(dialog, [&](ui::Dialog& shown) {
            shown.SetDlgItemText(NameDlg::kIdName, c.name);
            // Nothing picks an entry here, so each run also checks that the main chart is the
            // default.
            display = shown.GetItem<ui::ComboBox>(NameDlg::kIdDisplay)->GetWindowText();
        });
        EXPECT_EQ(result, c.message.isEmpty() ? ui::IDOK : ui::IDCANCEL) << c.name.toStdString();
        EXPECT_EQ(TakeMessages(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.name.toStdString();
        EXPECT_EQ(display, u"显示在主图"_s);
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialog.GetName(), c.name);
            EXPECT_EQ(dialog.GetScriptType(), 3);
        }
    }
    NameDlg strategy;
    // The type follows from the kind alone, without a run: kind 0 gives 3, as above, and kind 1
    // gives 4.
    strategy.SetKindChoice(1);
    EXPECT_EQ(strategy.GetScriptType(), 4);
}

TEST_F(ScriptDialogTest, TheInformationPageShowsSavesAndClearsAScript) {
    // The last column holds author, telephone and description joined by "|||". They must appear in
    // three separate boxes and be joined again on saving.
    RunSql("system/user/u1/userformula.db",
           Fun_GbkToUtf8(
               "insert into Function values('junxian_1', 3, 'junxian_1.zep', 0, '', '', 4, '均线', '', "
               "'', '', 5, 1, '张三|||123|||快慢线');"));
    CDlgScriptInfo page;
    // A modeless page returns at once, so the test can call its methods and read its controls
    // directly.
    ASSERT_TRUE(page.CreateModeless());
    // Fresh: every field and both buttons are off.
    for (const int id : {CDlgScriptInfo::kIdName, CDlgScriptInfo::kIdAuthor, CDlgScriptInfo::kIdSave,
                         CDlgScriptInfo::kIdPassword})
        EXPECT_FALSE(page.IsItemEnabled(id)) << id;

    page.ShowScript(L"均线");
    EXPECT_EQ(page.GetDlgItemText(CDlgScriptInfo::kIdName), u"均线"_s);
    EXPECT_FALSE(page.IsItemEnabled(CDlgScriptInfo::kIdName));
    EXPECT_TRUE(page.IsItemEnabled(CDlgScriptInfo::kIdAuthor));
    EXPECT_TRUE(page.IsItemEnabled(CDlgScriptInfo::kIdSave));
    EXPECT_EQ(page.GetDlgItemText(CDlgScriptInfo::kIdAuthor), u"张三"_s);
    EXPECT_EQ(page.GetDlgItemText(CDlgScriptInfo::kIdPhone), u"123"_s);
    EXPECT_EQ(page.GetDlgItemText(CDlgScriptInfo::kIdDescription), u"快慢线"_s);
    EXPECT_EQ(page.GetItem<ui::ComboBox>(CDlgScriptInfo::kIdDisplay)->GetWindowText(), u"显示在主图"_s);
    // The hidden combo is checked too, because its text goes into the saved record.
    EXPECT_EQ(page.GetItem<ui::ComboBox>(CDlgScriptInfo::kIdKind)->GetWindowText(), u"策略指标"_s);

    // 副图 and a new author go into the row; the hidden kind keeps the type.
    page.GetItem<ui::ComboBox>(CDlgScriptInfo::kIdDisplay)->SetCurSel(1);
    page.SetDlgItemText(CDlgScriptInfo::kIdAuthor, u"李四"_s);
    page.ClickButton(CDlgScriptInfo::kIdSave);
    // isMain falls from 1 to 0 because the second entry was chosen. The telephone and description,
    // which were not touched, must come back unchanged.
    EXPECT_EQ(QueryRows("system/user/u1/userformula.db",
                        "select type, isMain, detailInfo from Function where funcname = 'junxian_1'"),
              (std::vector<std::string>{Fun_GbkToUtf8("3|0|李四|||123|||快慢线")}));
    EXPECT_TRUE(TakeMessages().isEmpty());

    page.ClearFields();
    EXPECT_TRUE(page.GetDlgItemText(CDlgScriptInfo::kIdAuthor).isEmpty());
    for (const int id : {CDlgScriptInfo::kIdName, CDlgScriptInfo::kIdDisplay, CDlgScriptInfo::kIdDescription,
                         CDlgScriptInfo::kIdSave, CDlgScriptInfo::kIdPassword})
        EXPECT_FALSE(page.IsItemEnabled(id)) << id;
}

// Adds four user rows in the order A, B, Hidden, C. B is not compiled, and Hidden has sub type 4,
// which UpdateDisplay leaves out, so the page shows three.
class OpenDialogTest : public ScriptDialogTest {
protected:
    void SetUp() override {
        ScriptDialogTest::SetUp();
        RunSql("system/user/u1/userformula.db",
               "insert into Function values('a_1', 3, 'a_1.zep', 1, '', '', 4, 'A', '', '', '', 5, 1, ''), "
               "('b_1', 3, 'b_1.zep', 0, '', '', 4, 'B', '', '', '', 5, 1, ''), "
               "('hidden_1', 3, 'hidden_1.zep', 1, '', '', 4, 'Hidden', '', '', '', 4, 1, ''), "
               "('c_1', 3, 'c_1.zep', 1, '', '', 4, 'C', '', '', '', 5, 1, '');");
    }
    // Joins each row as name|type|mark, so that a whole page can be compared at once.
    static QStringList Rows(const ChildListDlg& page) {
        QStringList rows;
        const ui::ListCtrl& list = page.List();
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows << list.GetItemText(i, 0) + u'|' + list.GetItemText(i, 1) + u'|' + list.GetItemText(i, 2);
        return rows;
    }
};

TEST_F(OpenDialogTest, PagesListTheUsersScriptsNewestFirstAndKLineOnTopOfTheSystems) {
    OpenDlg dialog;
    QStringList own, system;
    int tab = -1;
    seam_.AnswerModal([&](ui::Dialog&) {
        // The pages are made in OnInitDialog, so Page may be called only once the dialog is
        // running.
        own = Rows(dialog.Page(0));
        system = Rows(dialog.Page(1));
        tab = dialog.GetItem<ui::TabCtrl>(OpenDlg::kIdTab)->GetCurSel();
        ui::Window_SavePng(dialog, Snapshots() + u"/editor_open_dialog.png"_s);
        // Nothing chosen on this page: the dialog stays.
        dialog.ClickButton(ui::IDOK);
        // Row 1 is B, as the page reads C, B, A. The click after it ends the dialog with IDOK.
        dialog.Page(0).List().SetSelectedItem(1);
        dialog.ClickButton(ui::IDOK);
        return ui::IDCANCEL;
    });
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(own, (QStringList{u"C|用户公式|√"_s, u"B|用户公式|×"_s, u"A|用户公式|√"_s}));
    // Stops the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(system.isEmpty());
    EXPECT_EQ(system.front(), u"K线|系统公式|√"_s);
    EXPECT_EQ(tab, 0);
    EXPECT_EQ(TakeMessages(), QStringList{u"尚未选择任何项, 请先选择列表框中某一项后再操作."_s});
    EXPECT_EQ(dialog.GetSelectedName(), u"B"_s);
    // B was accepted without the compiled mark; only the import mode insists on it.
    EXPECT_FALSE(dialog.IsSelectedCompiled());
}

TEST_F(OpenDialogTest, AUserScriptIsDeletedAfterTheQuestion) {
    // Gives the script a file, so the test can see that deleting the row removes the file as well.
    WriteFile("system/user/u1/a_1.zep", "script");
    OpenDlg dialog;
    QStringList before, after;
    seam_.AnswerModal([&](ui::Dialog&) {
        ui::ListCtrl& list = dialog.Page(0).List();
        before = Rows(dialog.Page(0));
        list.SetSelectedItem(2); // A
        // The first question is refused and the second accepted. A refusal leaves the list alone,
        // so A is still selected for the second click.
        seam_.AnswerMessageBox(ui::IDCANCEL);
        dialog.ClickButton(OpenDlg::kIdDelete);
        seam_.AnswerMessageBox(ui::IDOK);
        dialog.ClickButton(OpenDlg::kIdDelete);
        after = Rows(dialog.Page(0));
        return ui::IDCANCEL;
    });
    dialog.DoModal();
    EXPECT_EQ(TakeMessages(), (QStringList{u"确定删除？"_s, u"确定删除？"_s}));
    EXPECT_EQ(before.size(), 3);
    EXPECT_EQ(after, (QStringList{u"C|用户公式|√"_s, u"B|用户公式|×"_s}));
    EXPECT_FALSE(Exists("system/user/u1/a_1.zep"));
}

TEST_F(OpenDialogTest, TheImportModeTakesCompiledIndicatorsOnceAndFiveAtMost) {
    CDlgImportInfo target;
    ASSERT_TRUE(target.CreateModeless());
    // Counts the save requests. Eight choices are made below and three of them refused, so five
    // must remain.
    int saves = 0;
    target.onSaveScript = [&saves] { ++saves; };
    // Chooses the row of that name on the system page and presses 打开.
    auto choose = [&](const QString& name) {
        // Each choice gets a new dialog, while `target` lives on and collects the indicators.
        OpenDlg dialog(nullptr, OpenDlg::kModeImport, &target);
        bool deleteShown = true;
        seam_.AnswerModal([&](ui::Dialog&) {
            deleteShown = dialog.IsItemVisible(OpenDlg::kIdDelete);
            ui::ListCtrl& list = dialog.Page(1).List();
            // A name that is not in the list selects nothing, and the run then ends in IDCANCEL.
            for (int i = 0; i < list.GetItemCount(); ++i)
                if (list.GetItemText(i, 0) == name) list.SetSelectedItem(i);
            dialog.ClickButton(ui::IDOK);
            return ui::IDCANCEL;
        });
        const int result = dialog.DoModal();
        EXPECT_FALSE(deleteShown);
        return result;
    };
    // Indicators of the installed catalogue: compiled ones and a row marked not compiled.
    RunSql("system/formula/lib/formula.db", "update Function set compiled = 0 where displayname = (select "
                                            "displayname from Function where type = 3 "
                                            "order by displayname limit 1);");
    // The catalogue was changed by direct SQL, so the databases are opened again before the dialog
    // reads them.
    Script_CloseDatabases();
    ASSERT_TRUE(Script_OpenDatabases());
    // Five indicators fill the page and the sixth has to be refused.
    const std::vector<std::string> compiled =
        QueryRows("system/formula/lib/formula.db",
                  "select displayname from Function where type = 3 and compiled = 1 limit 6");
    const std::vector<std::string> raw =
        QueryRows("system/formula/lib/formula.db",
                  "select displayname from Function where type = 3 and compiled = 0 limit 1");
    ASSERT_EQ(compiled.size(), 6u);
    ASSERT_EQ(raw.size(), 1u);
    auto name = [](const std::string& utf8) { return QString::fromUtf8(utf8); };

    EXPECT_EQ(choose(name(raw[0])), ui::IDCANCEL);
    EXPECT_EQ(TakeMessages(), QStringList{u"没有编译，不能选择！"_s});
    EXPECT_EQ(choose(name(compiled[0])), ui::IDOK);
    // The duplicate is tried while the page holds one row. On a full page the limit is checked
    // first, and its message would appear instead.
    EXPECT_EQ(choose(name(compiled[0])), ui::IDCANCEL);
    EXPECT_EQ(TakeMessages(), QStringList{u"不能重复插入。"_s});
    // Brings the page from one row to five.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(choose(name(compiled[i])), ui::IDOK) << i;
    EXPECT_EQ(choose(name(compiled[5])), ui::IDCANCEL);
    EXPECT_EQ(TakeMessages(), QStringList{u"导入数不允许超过5个。"_s});
    EXPECT_EQ(saves, 5);
    std::vector<ImportIndicatorRecord> list;
    ASSERT_TRUE(Script_GetImportIndicators(list));
    ASSERT_EQ(list.size(), 5u);
    // The query returns UTF-8 while the record keeps GBK, so the name is converted before
    // comparing.
    EXPECT_EQ(list[0].name, Fun_Utf8ToGbk(compiled[0]));
    // The reference names are numbered in the order of the choices, from Ref_1 to Ref_5.
    EXPECT_EQ(list[0].refName, "Ref_1");
    EXPECT_EQ(list[4].refName, "Ref_5");
    // A new indicator starts with a period of 60 seconds, one minute.
    EXPECT_EQ(list[0].period, 60);
}

// Keeps one import page open through the test and counts how often it asks for the script to be
// saved.
class ImportPageTest : public ScriptDialogTest {
protected:
    void SetUp() override {
        ScriptDialogTest::SetUp();
        ASSERT_TRUE(page_.CreateModeless());
        page_.onSaveScript = [this] { ++saves_; };
    }
    void Type(int id, const QString& text) { page_.SetDlgItemText(id, text); }
    void Unit(const QString& unit) {
        auto& combo = *page_.GetItem<ui::ComboBox>(CDlgImportInfo::kIdUnit);
        for (int i = 0; i < combo.GetCount(); ++i)
            if (combo.GetLBText(i) == unit) combo.SetCurSel(i);
        // Called by hand in place of the notification that a user's choice in the combo would
        // bring.
        page_.OnUnitChanged();
    }
    CDlgImportInfo page_;
    int saves_ = 0;
};

TEST_F(ImportPageTest, PeriodsReadAsTheirCountAndUnit) {
    // The largest fitting unit is used: 300 seconds are 5 minutes, 7200 are 2 hours and 86400 are
    // 1 day. A week yields its count with no unit behind it.
    const std::pair<int, std::string> cases[] = {
        {5, "5秒"}, {300, "5分钟"}, {7200, "2小时"}, {86400, "1日"}, {Data_GetPeriodSeconds(1, 'w'), "1"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Script_PeriodText(seconds), text) << seconds;
    // The way back multiplies the count by the unit, so 3 hours give 10800. Weeks and a text
    // without a count give 0.
    for (const auto& [text, seconds] : std::vector<std::pair<std::string, int>>{
             {"5秒", 5}, {"1分钟", 60}, {"3小时", 10800}, {"1日", 86400}, {"5周", 0}, {"分钟", 0}})
        EXPECT_EQ(Script_PeriodSeconds(text), seconds) << text;

    Script_SetImportIndicators({{"MACD", 300, "Ref_1", "(12,26)"}, {"KDJ", 86400, "Ref_2", ""}});
    page_.Refresh();
    const ui::GridCtrl& grid = page_.Grid();
    // Row 0 is the header, so two records make three rows, and the selected row 1 is the first
    // record.
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetItemText(1, 1), u"5分钟"_s);
    EXPECT_EQ(grid.GetItemText(2, 1), u"1日"_s);
    EXPECT_EQ(grid.GetSelectedRows(), std::vector<int>{1});
}

TEST_F(ImportPageTest, CountsAreClampedToTheirUnitAndSecondsTakeFourValues) {
    // Each entry holds unit, typed count and kept count. Minutes run from 1 to 120, seconds end at
    // 60 and hours at 3; 15 minutes lie inside the range and stay.
    const std::tuple<QString, QString, QString> clamps[] = {{u"分钟"_s, u"0"_s, u"1"_s},
                                                            {u"分钟"_s, u"200"_s, u"120"_s},
                                                            {u"秒"_s, u"70"_s, u"60"_s},
                                                            {u"小时"_s, u"4"_s, u"3"_s},
                                                            {u"分钟"_s, u"15"_s, u"15"_s}};
    for (const auto& [unit, typed, kept] : clamps) {
        // The unit is chosen first, because it decides the limit applied to the count.
        Unit(unit);
        Type(CDlgImportInfo::kIdCount, typed); // EN_CHANGE follows the text
        EXPECT_EQ(page_.GetDlgItemText(CDlgImportInfo::kIdCount), kept) << typed.toStdString();
    }

    // The new row takes its own default of one minute, not the 15 still standing in the count box.
    ASSERT_TRUE(page_.AddIndicator({0, "MACD", "", "", "(12,26)", ""}));
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(page_.Grid().GetItemText(1, 1), u"1分钟"_s);
    EXPECT_EQ(page_.Grid().GetItemText(1, 2), u"Ref_1"_s);

    // Seconds other than 5, 10, 15 and 30 are refused, compared as texts.
    Unit(u"秒"_s);
    // 20 lies within the range for seconds, and "05" equals 5 as a number, yet both are refused.
    for (const QString& count : {u"20"_s, u"05"_s}) {
        Type(CDlgImportInfo::kIdCount, count);
        page_.SaveSettings();
        EXPECT_EQ(TakeMessages(), QStringList{u"单位为秒的时候，数值应该为5,10,15,30"_s});
    }
    // Still the one save from AddIndicator; the refused settings must not ask for another.
    EXPECT_EQ(saves_, 1);
    Type(CDlgImportInfo::kIdCount, u"10"_s);
    Type(CDlgImportInfo::kIdRefName, u"Fast"_s);
    // One parameter on each line as name=value. The record keeps only the values, in the same
    // order, as "(5,10)".
    Type(CDlgImportInfo::kIdParams, u"N=5\r\nM=10"_s);
    page_.SaveSettings();
    EXPECT_EQ(saves_, 2);
    std::vector<ImportIndicatorRecord> list;
    ASSERT_TRUE(Script_GetImportIndicators(list));
    EXPECT_EQ(list, (std::vector<ImportIndicatorRecord>{{"MACD", 10, "Fast", "(5,10)"}}));
    ui::Window_SavePng(page_, Snapshots() + u"/editor_import_page.png"_s);

    // Deleting saves at once, so the script's block follows the grid.
    page_.DeleteSelected();
    EXPECT_EQ(saves_, 3);
    // The only indicator has been deleted, so there is no list to read and the call returns false.
    EXPECT_FALSE(Script_GetImportIndicators(list));
    // With the grid empty nothing can be selected, and a second delete only brings the message.
    page_.DeleteSelected();
    EXPECT_EQ(TakeMessages(), QStringList{u"还未选中！"_s});
}

} // namespace
