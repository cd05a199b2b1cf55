// The named configurations' dialogs over a real evaluationdb.db made from the shipped template:
// the name rule, saving (refusals, a taken name, a closed store), the list with its numbering,
// deleting one and all, and the choice handed to the parent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "editor/backtest/evaluation_store.h"
#include "evaluation/settings/config_name.h"
#include "evaluation/settings/input_config_name_dlg.h"
#include "evaluation/settings/load_model_config_dlg.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

// Reads one number through a separate read-only connection, so it checks what reached the file and
// not what the store believes. A failed open, prepare or step gives -1, which no count can equal.
// Both handles are released on every path: SQLite wants a close even after a failed open, and
// accepts null in both calls.
long long Count(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// The table sets near misses side by side: a space, an underscore, a hyphen or a dot refuses a
// name, while Chinese, Japanese and full-width letters pass because only ASCII and the listed
// marks are restricted.
TEST(ConfigNameTest, NamesFollowTheRule) {
    struct Case {
        const char16_t* name;
        ConfigNameCheck check;
    };
    const Case cases[] = {
        {u"", ConfigNameCheck::Empty},
        {u"均线 组合", ConfigNameCheck::HasSymbol},
        {u"ma_20", ConfigNameCheck::HasSymbol},
        {u"ma-20", ConfigNameCheck::HasSymbol},
        {u"组合。", ConfigNameCheck::HasSymbol},
        {u"a.b", ConfigNameCheck::HasSymbol},
        {u"均线组合MaCross20", ConfigNameCheck::Valid},
        {u"Ｆｕｌｌ", ConfigNameCheck::Valid}, // full-width letters are no mark
        {u"日本語テスト", ConfigNameCheck::Valid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluationConfig_CheckName(QString::fromUtf16(c.name)), c.check) << QString::fromUtf16(c.name).toStdString();
    // Each of the twenty marks, "、" twice among them, inside a name otherwise valid.
    const QString marks = u"￥…—（）！；：’“、|《，。》、？【】"_s;
    // The marks are written out again here and not shared with the checker, so one dropped there
    // makes a case fail. The size check keeps a shortened literal from quietly testing fewer
    // marks.
    ASSERT_EQ(marks.size(), 20);
    for (const QChar mark : marks)
        EXPECT_EQ(EvaluationConfig_CheckName(u"组合"_s + mark + u"1"_s), ConfigNameCheck::HasSymbol) << int(mark.unicode());
}

// Gives each test its own copy of the template database, an open store on it and a seam that
// answers modal dialogs and records message boxes. Dialogs are driven through their controls, and
// Names and Options then count the rows in the file.
class ConfigDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/evaluationdb.db", path_);
        // The copy and the program directory must both be in place before Open, which gets a bare
        // file name.
        platform::SetProgramDirForTesting(tree_.Path());
        ASSERT_TRUE(db_.Open(L"evaluationdb.db"));
    }

    static trading::AutoTradeModel Settings(const std::string& strategy) {
        trading::AutoTradeModel s;
        s.strCode = "rbZL";
        s.strPolicyModel = strategy;
        return s;
    }
    // The name dialog with `name` typed and 确定 pressed; whether it ended with OK.
    bool SaveAs(EvaluationStore& store, const QString& name, int strategies = 2) {
        std::vector<trading::AutoTradeModel> list;
        for (int i = 0; i < strategies; ++i)
            list.push_back(Settings("s" + std::to_string(i)));
        CInputConfigNameDlg dialog(store, list);
        bool stayedOpen = false;
        // The callback plays the user while DoModal runs. It must end a refused dialog itself,
        // hence IDCANCEL; after a successful save the dialog has already ended with IDOK, and that
        // is the result DoModal gives.
        seam_.AnswerModal([&](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), u"保存配置"_s);
            d.SetDlgItemText(CInputConfigNameDlg::kIdName, name);
            d.ClickButton(CInputConfigNameDlg::kIdConfirm);
            // Read straight after the click, since once DoModal returns a refused dialog has ended
            // too.
            stayedOpen = !d.HasEnded();
            return ui::IDCANCEL;
        });
        const int end = dialog.DoModal();
        return end == ui::IDOK && !stayedOpen;
    }
    long long Names() const { return Count(path_, "select count(*) from EvaluationOptionName"); }
    long long Options() const { return Count(path_, "select count(*) from EvaluationOption"); }
    static std::vector<QString> GridColumn(CNoteListEx& grid, int col) {
        std::vector<QString> texts;
        // Starts at 1 to leave out the title row.
        for (int r = 1; r < grid.GetRowCount(); ++r)
            texts.push_back(grid.GetItemText(r, col));
        return texts;
    }

    // The order of these members matters: path_ is made from tree_, and store_ from db_.
    // Destruction runs backwards, so the store and the database go before the directory that holds
    // the file.
    platform::TempDir tree_{"config-dialogs-"};
    std::string path_ = tree_.File("evaluationdb.db");
    SQLite db_;
    EvaluationStore store_{db_};
    ui::RecordingSeam seam_;
};

// Walks one store through each outcome of the name dialog and counts rows after the attempts, so a
// refusal that still wrote something would show.
TEST_F(ConfigDialogsTest, SavingRefusesBadAndTakenNamesWithoutWritingAndTellsAClosedStore) {
    EXPECT_FALSE(SaveAs(store_, u""_s));
    EXPECT_FALSE(SaveAs(store_, u"均线 组合"_s));
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"页面名称不能为空"_s, u"页面名称不能包含符号"_s));
    EXPECT_EQ(Names(), 0);

    // One name row and one settings row for each strategy: three strategies give 1 and 3.
    EXPECT_TRUE(SaveAs(store_, u"均线组合1"_s, 3));
    EXPECT_EQ(Names(), 1);
    EXPECT_EQ(Options(), 3);
    // The same name again, with other strategies: refused, nothing written.
    EXPECT_FALSE(SaveAs(store_, u"均线组合1"_s, 1));
    EXPECT_EQ(seam_.MessageTexts().back(), u"已有同名的配置存在，请输入其他名称"_s);
    EXPECT_EQ(Names(), 1);
    EXPECT_EQ(Options(), 3);

    // Enter saves as 确定 does, never ending the dialog with nothing saved.
    CInputConfigNameDlg enter(store_, {Settings("s")});
    // Presses Enter in place of the button, so this goes through OnOK. Had the base behaviour run,
    // the dialog would also end with IDOK, which is why the name count below is checked as well.
    seam_.AnswerModal([](ui::Dialog& d) {
        d.SetDlgItemText(CInputConfigNameDlg::kIdName, u"回车保存"_s);
        ui::test::SendKey(d, Qt::Key_Return);
        return ui::IDCANCEL;
    });
    EXPECT_EQ(enter.DoModal(), ui::IDOK);
    EXPECT_EQ(Names(), 2);

    // Never opened, so IsOpen fails before any write is tried; the name itself is valid and not
    // the cause.
    SQLite closed;
    EvaluationStore none(closed);
    EXPECT_FALSE(SaveAs(none, u"均线组合2"_s));
    EXPECT_EQ(seam_.MessageTexts().back(), u"评测数据库未打开，配置未保存"_s);
    // Four boxes exist by now: empty name, symbol, taken name and closed store. The save by Enter
    // added none.
    for (const ui::SeamRecord& box : seam_.RecordsOf(ui::SeamRecord::Kind::MessageBox)) {
        EXPECT_EQ(box.caption, u"温馨提示"_s);
        EXPECT_EQ(box.type & ui::MB_ICONMASK, ui::MB_ICONWARNING);
    }
}

// Runs the whole life of the list inside one modal session, so each step starts from the grid the
// step before it left.
TEST_F(ConfigDialogsTest, TheListNumbersItsRowsAnewAfterADeleteAndDeletesAll) {
    // Each save uses the default two strategies, so the test starts with 3 names and 6 settings
    // rows.
    for (const char16_t* name : {u"zeta", u"alpha", u"均线"})
        ASSERT_TRUE(SaveAs(store_, QString::fromUtf16(name)));
    CLoadModelConfigDlg dialog(store_);
    seam_.AnswerModal([&](ui::Dialog& d) {
        auto& list = static_cast<CLoadModelConfigDlg&>(d);
        CNoteListEx& grid = list.Grid();
        EXPECT_EQ(d.GetWindowText(), u"加载配置"_s);
        EXPECT_EQ(grid.GetItemText(0, 1), u"配置名称"_s);
        // optionId order, whatever the names.
        EXPECT_THAT(GridColumn(grid, 0), ElementsAre(u"1"_s, u"2"_s, u"3"_s));
        EXPECT_THAT(GridColumn(grid, 1), ElementsAre(u"zeta"_s, u"alpha"_s, u"均线"_s));
        EXPECT_EQ(GridColumn(grid, 2).front().size(), 19); // yyyy-MM-dd hh:mm:ss

        // Nothing is selected after the first fill, so both buttons only warn, each with its own
        // text, and the dialog stays open.
        d.ClickButton(CLoadModelConfigDlg::kIdDelete);
        d.ClickButton(CLoadModelConfigDlg::kIdConfirm);
        EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"请先选择一列配置"_s, u"请先选择一列配置，或双击一列完成加载"_s));
        EXPECT_FALSE(d.HasEnded());

        // Grid row 1 is the first entry, "zeta". Deleting it moves "alpha" up to number 1 and
        // leaves 6 - 2 = 4 settings rows.
        ui::test::Click(grid, grid.GetCellRect(1, 1).center());
        d.ClickButton(CLoadModelConfigDlg::kIdDelete);
        EXPECT_THAT(GridColumn(grid, 0), ElementsAre(u"1"_s, u"2"_s));
        EXPECT_THAT(GridColumn(grid, 1), ElementsAre(u"alpha"_s, u"均线"_s));
        EXPECT_EQ(Names(), 2);
        EXPECT_EQ(Options(), 4); // the deleted one's two settings rows went with it

        d.ClickButton(CLoadModelConfigDlg::kIdDeleteAll);
        // Only the title row is left.
        EXPECT_EQ(grid.GetRowCount(), 1);
        EXPECT_EQ(Names(), 0);
        EXPECT_EQ(Options(), 0);
        d.ClickButton(CLoadModelConfigDlg::kIdDeleteAll); // nothing left: nothing happens
        // 确定 on an empty list closes without a choice.
        d.ClickButton(CLoadModelConfigDlg::kIdConfirm);
        EXPECT_TRUE(d.HasEnded());
        return ui::IDCANCEL;
    });
    // IDOK comes from confirming the empty list, not from the IDCANCEL the callback returns;
    // Chosen() stays -1 to mark the difference.
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.Chosen(), -1);
    // Still the two warnings from the start: the deletes and both clicks on the empty list showed
    // no box.
    EXPECT_EQ(seam_.MessageTexts().size(), 2);
}

// The window that opened the list: it hears the configuration chosen.
class ConfigParent : public ui::Dialog {
public:
    ConfigParent() : Dialog(kTemplate) {
        MapMessage(kCtlConfigChosen, [this](std::int32_t id) { chosen.push_back(id); });
    }
    // Keeps every id received, so a message sent twice would show as a second element.
    std::vector<std::int32_t> chosen;

private:
    static constexpr ui::DialogTemplate kTemplate{1, u"", {200, 100}, {}};
};

// Covers the path from a double-clicked cell through Choose to the parent's message handler, with
// no button pressed.
TEST_F(ConfigDialogsTest, ADoubleClickOnARowHandsItsIdToTheParentAndCloses) {
    for (const char16_t* name : {u"c1", u"c2"})
        ASSERT_TRUE(SaveAs(store_, QString::fromUtf16(name)));
    std::vector<EvaluationConfigName> names;
    store_.ReadEvaluationOptionName(names);
    // Stops the test here if a save is missing, because names[1] is read further down.
    ASSERT_EQ(names.size(), 2u);
    ConfigParent parent;
    ASSERT_TRUE(parent.CreateModeless());
    CLoadModelConfigDlg dialog(store_, &parent);
    seam_.AnswerModal([&](ui::Dialog& d) {
        CNoteListEx& grid = static_cast<CLoadModelConfigDlg&>(d).Grid();
        ui::test::DoubleClick(grid, grid.GetCellRect(0, 1).center()); // the header: nothing
        EXPECT_FALSE(d.HasEnded());
        // Grid row 2 is entry 1 of the list, so the parent must receive names[1].optionId; an
        // error of one in the row mapping would deliver another id or none.
        ui::test::DoubleClick(grid, grid.GetCellRect(2, 1).center());
        EXPECT_TRUE(d.HasEnded());
        return ui::IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    // Exactly one id arrived, so the double-click on the header sent nothing.
    EXPECT_THAT(parent.chosen, ElementsAre(names[1].optionId));
    EXPECT_THAT(seam_.MessageTexts(), IsEmpty());
}

} // namespace
