/*
 * Runs the parameter dialog against a chart with real indicators, and the two pickers against the
 * formula catalogue, with the steps of each dialog given as a callback that seam_ runs while the
 * dialog is modal. The parameter tests compare the moving average computed by the formula with a
 * mean taken straight from the bars, so a change is proved in the result and not just in the edit
 * field. Dialog objects outlive their modal runs, and the checks after a run read what is left in
 * them, in the chart or in the recorded messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "charts/container/tests/container_fixture.h"
#include "charts/dialogs/indicator_param_dlg.h"
#include "charts/dialogs/indicator_pick_dlgs.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/text.h"
#include "ui/tree_ctrl.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;

namespace container_test {
namespace {

using Dlg = CIndicatorParamaterModifyDlg;

class ParameterDialogTest : public ContainerTest {
protected:
    // A one-minute chart of rb2405 with its bars and the moving averages (5, 10, 20, 30, 60).
    CZEPCustomGraph& Chart() {
        CZEPCustomGraph& chart = NewChart();
        chart.ApplyLayout(FixtureJson("empty_lists.json"), "rb2405");
        chart.IndicatorSettings().ReloadCatalogue();
        // The order matters: it puts the moving averages at index 1 of the indicator list, where
        // LastMa1 and the tests look for them.
        for (const char* name : {"K线", "MA 移动平均线组合", "Intline 持仓量指标"}) {
            IndicatorInfo* info = chart.CreateChiefIndicator(CZEPCustomGraph::kKindLive, 0, name, "rb2405");
            Pm_SetVar(info->view, info->index);
            Pm_ModifyIndicator(info->view, info->index, 60, 3, 100000000, "rb2405");
        }
        LoadBars(chart, CZEPCustomGraph::kKindLive);
        Paint(chart);
        return chart;
    }
    // One row as name, value and "on" or "off" for the value field, so a single comparison covers
    // all three.
    static std::vector<QString> Row(Dlg& d, int row) {
        return {d.GetDlgItemText(Dlg::kNameIds[row]), d.GetDlgItemText(Dlg::kValueIds[row]),
                d.IsItemEnabled(Dlg::kValueIds[row]) ? u"on"_s : u"off"_s};
    }
    // The last value of the chart's first moving average, as the formula computed it.
    static double LastMa1(const CZEPCustomGraph& chart) {
        // Gives 0 when the first line has no values yet. The cast is there because the list is
        // reached through a const chart.
        strategy::IndicatorSnapshot snapshot;
        Pm_SnapshotIndicator(chart.View(), const_cast<CZEPCustomGraph&>(chart).IndicatorList()[1]->index,
                             snapshot);
        return snapshot.lines.at(0).empty() ? 0 : snapshot.lines[0].back().value;
    }
    // The mean of the last n closes of the store's walk.
    static double MeanOfLastCloses(int n) {
        // For n = 5 this adds the closes of the last five bars and divides by 5. It expects n to
        // be at least 1 and no larger than the number of bars.
        const auto bars = WalkStore::Walk("rb2405", 60);
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += bars[bars.size() - 1 - static_cast<std::size_t>(i)].close;
        return sum / n;
    }
};

TEST_F(ParameterDialogTest, RowsShowTheSelectedIndicatorsParameters) {
    CZEPCustomGraph& chart = Chart();
    Dlg dialog(chart, "MA 移动平均线组合");
    RunThroughSeam<Dlg>(seam_, dialog, [&](Dlg& d) {
        auto* list = d.GetItem<ui::ListBox>(Dlg::kIdList);
        ASSERT_EQ(list->GetCount(), 3);
        EXPECT_EQ(list->GetText(list->GetCurSel()), u"MA 移动平均线组合"_s);
        const char16_t* names[] = {u"MA1", u"MA2", u"MA3", u"MA4", u"MA5"};
        const char16_t* values[] = {u"5", u"10", u"20", u"30", u"60"};
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(Row(d, row), (std::vector<QString>{QString::fromUtf16(names[row]),
                                                         QString::fromUtf16(values[row]), u"on"_s}));
        // The averages have five parameters, so the sixth row must be blank and disabled.
        EXPECT_EQ(Row(d, 5), (std::vector<QString>{u""_s, u""_s, u"off"_s}));
        // Names are for display and stay disabled even in rows that are in use.
        EXPECT_FALSE(d.IsItemEnabled(Dlg::kNameIds[0]));
        SaveSnapshot(d, "indicator_parameter_dlg.png");

        list->SetCurSel(2); // Intline: no parameters
        // Selecting by code sends no notification, so the test sends it to make the rows refill.
        d.OnCommand(Dlg::kIdList, ui::LBN_SELCHANGE);
        for (int row = 0; row < 6; ++row)
            EXPECT_EQ(Row(d, row), (std::vector<QString>{u""_s, u""_s, u"off"_s})) << row;
    });
}

TEST_F(ParameterDialogTest, EveryChangeGoesToTheFormulaAndRecalculatesAtOnce) {
    CZEPCustomGraph& chart = Chart();
    // Checks that formula and plain mean agree for 5 before anything is changed; otherwise the
    // comparison for 6 would prove nothing.
    ASSERT_NEAR(LastMa1(chart), MeanOfLastCloses(5), 1e-9);
    Dlg dialog(chart, "MA 移动平均线组合");
    RunThroughSeam<Dlg>(seam_, dialog, [&](Dlg& d) {
        // One step up takes the first parameter from 5 to 6, and the chart must already show the
        // new average while the dialog is open.
        d.GetItem<ui::SpinButton>(Dlg::kSpinIds[0])->Step(1);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kValueIds[0]), u"6"_s);
        EXPECT_NEAR(LastMa1(chart), MeanOfLastCloses(6), 1e-9);

        d.SetDlgItemText(Dlg::kValueIds[1], u"-5"_s);
        // Typed values are taken over when the field loses the focus, which the test has to
        // announce itself. A negative number is raised to 0.
        d.OnCommand(Dlg::kValueIds[1], ui::EN_KILLFOCUS);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kValueIds[1]), u"0"_s);

        d.SetDlgItemText(Dlg::kValueIds[2], u"20000"_s);
        d.OnCommand(Dlg::kValueIds[2], ui::EN_KILLFOCUS);
        // A large value is kept as typed and not cut to a smaller limit.
        EXPECT_EQ(d.GetDlgItemText(Dlg::kValueIds[2]), u"20000"_s);

        d.SetDlgItemText(Dlg::kValueIds[3], u"2.5"_s); // fractions are kept, not cut
        d.OnCommand(Dlg::kValueIds[3], ui::EN_KILLFOCUS);
        d.ClickButton(ui::IDCANCEL);
    });
    // Cancel undoes nothing: the formula runs with the changed parameters.
    strategy::IndicatorSnapshot snapshot;
    ASSERT_TRUE(Pm_SnapshotIndicator(chart.View(), chart.IndicatorList()[1]->index, snapshot));
    std::vector<double> values;
    for (const auto& p : snapshot.parameters)
        values.push_back(p.second);
    // In order: stepped from 5 to 6, raised from -5 to 0, the large value, the fraction, and the
    // fifth one that was left alone.
    EXPECT_THAT(values, ElementsAre(6, 0, 20000, 2.5, 60));
}

TEST_F(ParameterDialogTest, TheDescriptionComesFromTheCatalogue) {
    CZEPCustomGraph& chart = Chart();
    Dlg dialog(chart, "MA 移动平均线组合");
    QString shown;
    // Answers are used in the order the boxes open. This one is for the parameter dialog, whose
    // description button opens the second box while the first is still running.
    seam_.AnswerModal([](ui::Dialog& d) {
        d.ClickButton(Dlg::kIdDescription);
        d.ClickButton(Dlg::kIdEditFormula);
        return ui::IDCANCEL;
    });
    seam_.AnswerModal([&](ui::Dialog& d) {
        shown = d.GetDlgItemText(CFormulaDescriptionDlg::kIdText);
        SaveSnapshot(d, "formula_description_dlg.png");
        return ui::IDCANCEL;
    });
    dialog.DoModal();
    // The text is made of the indicator's name, a colon and its description.
    EXPECT_EQ(shown, u"移动平均线组合: 五条简单移动平均线"_s);
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"打开策略编辑器失败 !"_s));
}

class PickerTest : public ContainerTest {
protected:
    // Looks through two levels, groups and their direct children, and returns null when the group
    // or the name is not found. Callers therefore have to check the result before selecting it.
    static ui::HTREEITEM Child(ui::TreeCtrl& tree, const QString& group, const QString& name) {
        for (ui::HTREEITEM root = tree.GetRootItem(); root != nullptr; root = tree.GetNextSiblingItem(root)) {
            if (tree.GetItemText(root) != group) continue;
            for (ui::HTREEITEM item = tree.GetChildItem(root); item != nullptr;
                 item = tree.GetNextSiblingItem(item))
                if (tree.GetItemText(item) == name) return item;
        }
        return nullptr;
    }
    // Takes the first column from top to bottom, so comparing two results also compares the order.
    static std::vector<QString> ListTexts(ui::Dialog& d) {
        auto* list = d.GetItem<ui::ListCtrl>(CSetUserIndicatorDlg::kIdList);
        std::vector<QString> texts;
        for (int i = 0; i < list->GetItemCount(); ++i)
            texts.push_back(list->GetItemText(i, 0));
        return texts;
    }
};

TEST_F(PickerTest, CommonIndicatorsAreChosenOnceMovedWithinTheEndsAndCommittedByOk) {
    // The same object is shown twice, since the test is about what survives between two showings.
    CSetUserIndicatorDlg dialog;
    const auto select = [](ui::Dialog& d, const char16_t* name) {
        auto& tree = *d.GetItem<ui::TreeCtrl>(CSetUserIndicatorDlg::kIdTree);
        const ui::HTREEITEM item = Child(tree, u"趋势指标"_s, QString::fromUtf16(name));
        ASSERT_NE(item, nullptr);
        tree.SelectItem(item);
    };
    // The common lists start as the catalogue's groups.
    std::vector<QString> trend;
    // Index 1 is the group that the select helper finds in the tree as 趋势指标, so both speak of the
    // same list.
    for (const FormulaInfo& info : dialog.Catalogue()[1].list)
        trend.push_back(ui::Text_FromGbk(info.displayName));
    ASSERT_EQ(trend.front(), u"Avgline"_s);
    // For a list A, B, C this gives B, C and then B, A, C. It needs at least two entries, because
    // the insertion point is in front of the last one.
    std::vector<QString> moved(trend.begin() + 1, trend.end());
    moved.insert(moved.end() - 1, trend.front()); // removed, added again at the end, moved up once

    RunThroughSeam<CSetUserIndicatorDlg>(seam_, dialog, [&](CSetUserIndicatorDlg& d) {
        d.ClickButton(CSetUserIndicatorDlg::kIdAdd); // nothing selected
        select(d, u"Avgline");
        EXPECT_EQ(ListTexts(d), trend);
        d.ClickButton(CSetUserIndicatorDlg::kIdAdd); // already in the list
        auto* list = d.GetItem<ui::ListCtrl>(CSetUserIndicatorDlg::kIdList);
        // Removing the first entry and adding it again puts it at the end; the second add right
        // after is refused as a repeat.
        list->SetSelectedItem(0);
        d.ClickButton(CSetUserIndicatorDlg::kIdRemove);
        d.ClickButton(CSetUserIndicatorDlg::kIdAdd);
        d.ClickButton(CSetUserIndicatorDlg::kIdAdd);
        const auto before = ListTexts(d);
        EXPECT_EQ(before.back(), u"Avgline"_s);
        // The first entry cannot go up nor the last go down, so the list must equal the one taken
        // before these clicks.
        list->SetSelectedItem(0);
        d.ClickButton(CSetUserIndicatorDlg::kIdUp);
        list->SetSelectedItem(static_cast<int>(before.size()) - 1);
        d.ClickButton(CSetUserIndicatorDlg::kIdDown);
        EXPECT_EQ(ListTexts(d), before);
        d.ClickButton(CSetUserIndicatorDlg::kIdUp);
        EXPECT_EQ(ListTexts(d), moved);
        // The selection moves with the entry, so it now stands on the last but one.
        EXPECT_EQ(list->GetSelectedItem(), static_cast<int>(moved.size()) - 2);
        d.ClickButton(CSetUserIndicatorDlg::kIdNew);
        SaveSnapshot(d, "set_user_indicator_dlg.png");
        d.ClickButton(CSetUserIndicatorDlg::kIdCancel);
    });
    // One message per refused click, in order: nothing selected, two repeats, and the New button.
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"请选择指标"_s, u"选择指标重复！"_s, u"选择指标重复！"_s,
                                                  u"暂未实现,敬请期待！"_s));
    // Cancel keeps the edits for the next showing, uncommitted; OK commits them.
    EXPECT_NE(dialog.Edited(), dialog.Committed());
    EXPECT_EQ(dialog.Committed(), dialog.Catalogue());
    RunThroughSeam<CSetUserIndicatorDlg>(seam_, dialog, [&](CSetUserIndicatorDlg& d) {
        select(d, u"Avgline");
        // The second showing starts from the edits left by the cancelled one, not from the
        // catalogue.
        EXPECT_EQ(ListTexts(d), moved);
        d.ClickButton(CSetUserIndicatorDlg::kIdOk);
    });
    EXPECT_EQ(dialog.Committed(), dialog.Edited());
}

TEST_F(PickerTest, TheStrategyPickerListsTheUsersStrategiesAndRefusesAGroup) {
    // One self-written strategy of user "u1".
    const std::string db = File("system/user/u1/userformula.db");
    std::filesystem::create_directories(File("system/user/u1"));
    // Starts from a fresh copy of the template, so rows left by an earlier run cannot affect the
    // result.
    std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/userformula.db", db,
                               std::filesystem::copy_options::overwrite_existing);
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    // SQLite expects UTF-8 statements, so the GBK text is converted first. The row's name,
    // MyCross, differs from its display text, which lets the test tell which of them is shown.
    const std::string insert =
        Fun_GbkToUtf8("INSERT INTO Function VALUES ('MyCross', 3, 'MyCross.zep', 1, '', '', 0, "
                      "'均线交叉策略', '', '', '', 5, 1, '')");
    sqlite3_exec(handle, insert.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    // Drops the catalogue held in memory so that the picker sees the row just inserted.
    File_ClearFormulaCatalogue();

    CSelectIndexDlg dialog;
    std::vector<QString> roots;
    const int result = RunThroughSeam<CSelectIndexDlg>(seam_, dialog, [&](CSelectIndexDlg& d) {
        auto& tree = *d.GetItem<ui::TreeCtrl>(CSelectIndexDlg::kIdTree);
        for (ui::HTREEITEM root = tree.GetRootItem(); root != nullptr; root = tree.GetNextSiblingItem(root))
            roots.push_back(tree.GetItemText(root));
        // The first root is a group and not a strategy, so OK must leave the dialog open.
        tree.SelectItem(tree.GetRootItem());
        d.ClickButton(CSelectIndexDlg::kIdOk);
        EXPECT_FALSE(d.HasEnded());
        const ui::HTREEITEM own = Child(tree, u"自编的策略"_s, u"均线交叉策略"_s);
        ASSERT_NE(own, nullptr);
        tree.SelectItem(own);
        SaveSnapshot(d, "select_index_dlg.png");
        d.ClickButton(CSelectIndexDlg::kIdOk);
    });
    EXPECT_THAT(roots, ElementsAre(u"下载的策略"_s, u"自编的策略"_s));
    EXPECT_EQ(result, ui::IDOK);
    // The result is the display text of the chosen item, not the name MyCross.
    EXPECT_EQ(dialog.GetResult(), "均线交叉策略");
}

} // namespace
} // namespace container_test
