// The combination dialog offscreen: its two-strategy start, runs from the start button with their
// refusals, the lower tabs, and a close in the middle of a run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "evaluation/combination/policy_group_dlg.h"
#include "evaluation/combination/tests/group_fixture.h"
#include "tools/testing/test_deadline.h"
#include "ui/controls.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

// Qt's own worker pool (the pictures' conversions) hands its tasks over inside the Qt libraries,
// which the thread checker does not see into; the run's threads touch no Qt.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\nrace:libQt6Gui.so\n";
}

namespace {

using namespace group_fixture;
using namespace Qt::StringLiterals;
using D = CPolicyGroupDlg;

// The pictures a person looks at: BUILD/snapshots/<name>.png.
QString Snapshot(const char* name) {
    const std::string folder = std::string(SUITE_OUT_DIR) + "/../snapshots";
    std::filesystem::create_directories(folder);
    return QString::fromStdString(folder) + u"/"_s + QString::fromLatin1(name) + u".png"_s;
}

class PolicyGroupDlgTest : public testing::Test {
protected:
    void SetUp() override { ui::test::EnsureApplication(); }

    void Open(std::vector<BacktestResult> results) {
        dialog_ = std::make_unique<D>();
        dialog_->SetEvaluationData(Input(std::move(results)));
        ASSERT_TRUE(dialog_->CreateModeless());
    }
    void Press(const QString& k) {
        dialog_->SetDlgItemText(D::kIdGroupSize, k);
        dialog_->ClickButton(D::kIdStart);
    }
    bool WaitRunEnd() {
        return ui::test::WaitUntil([this] { return !dialog_->IsRunning(); },
                                   static_cast<int>(suite_testing::Scaled(std::chrono::seconds(30)).count()));
    }
    int ListRows() { return dialog_->GroupList().GetRowCount(); }
    QString StatisticText(int row) { return dialog_->Statistics().GetItemText(row, 1); }

    ui::RecordingSeam seam_;
    std::unique_ptr<D> dialog_;
};

TEST_F(PolicyGroupDlgTest, TwoStrategiesOpenWithTheirOnlyGroupShown) {
    Open({Drawn(1, 20), Drawn(2, 20)});
    EXPECT_FALSE(dialog_->IsItemEnabled(D::kIdStart));
    EXPECT_FALSE(dialog_->IsItemEnabled(D::kIdGroupSize));
    EXPECT_EQ(dialog_->GetDlgItemText(D::kIdGroupSize), u"2"_s);
    ASSERT_EQ(ListRows(), 2);
    EXPECT_EQ(dialog_->GroupList().GetItemText(0, 1), u"组合名称"_s);
    EXPECT_EQ(dialog_->GroupList().GetItemText(1, 1), u"组合1"_s);
    EXPECT_EQ(StatisticText(0), u"组合1"_s);
    EXPECT_EQ(StatisticText(5), u"2000000.00 RMB"_s);
    // 策略列表 is the active lower tab: the header and both strategies.
    ASSERT_EQ(dialog_->BottomGrid(0).GetRowCount(), 3);
    EXPECT_EQ(dialog_->BottomGrid(0).GetItemText(2, 3), u"S2"_s);
    const CCurve* curve = dialog_->Curve().GetCurve(u"Curve"_s);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->points.size(), dialog_->Analysis().Detail().curve.size());
    EXPECT_FALSE(curve->points.empty());
    dialog_->ClickButton(D::kIdStart); // disabled: nothing
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
    EXPECT_TRUE(ui::Window_SavePng(*dialog_, Snapshot("combination-two")));
}

TEST_F(PolicyGroupDlgTest, RunsFromTheButtonKeepTheirRowsAndTheGroupsCapital) {
    Open({Drawn(1, 25), Drawn(2, 25), Drawn(3, 25), BacktestResult{}});
    EXPECT_EQ(dialog_->GetDlgItemText(D::kIdTotalText), u"一共有4条策略评测纪录，请在里面选择"_s);
    EXPECT_EQ(dialog_->GetDlgItemText(D::kIdRangeText), u"(2~4)条纪录进行优化"_s);
    EXPECT_EQ(ListRows(), 1); // the header only

    Press(u"2"_s);
    EXPECT_TRUE(dialog_->IsCueShown() || dialog_->IsRunning() || ListRows() == 7);
    EXPECT_TRUE(ui::Window_SavePng(*dialog_, Snapshot("combination-running")));
    ASSERT_TRUE(WaitRunEnd());
    EXPECT_FALSE(dialog_->IsCueShown());
    ASSERT_EQ(ListRows(), 7);
    EXPECT_TRUE(dialog_->IsItemEnabled(D::kIdStart));
    Press(u"2"_s); // the same size again: nothing
    EXPECT_FALSE(dialog_->IsRunning());

    Press(u"3"_s);
    ASSERT_TRUE(WaitRunEnd());
    ASSERT_EQ(ListRows(), 5);
    for (const QString& refused : {u"1"_s, u""_s, u"5"_s}) {
        Press(refused);
        EXPECT_EQ(ListRows(), 5) << refused.toStdString();
    }
    EXPECT_EQ(seam_.MessageTexts(), QStringList(3, u"请选择(2~4)条纪录进行优化"_s));
    // A row's detail after the refusals: its curve starts from three strategies' capital.
    dialog_->ShowRowDetail(1);
    ASSERT_TRUE(dialog_->Analysis().HasDetail());
    EXPECT_EQ(StatisticText(5), u"3000000.00 RMB"_s);
    const auto& detail = dialog_->Analysis().Detail();
    const CCurve* curve = dialog_->Curve().GetCurve(u"Curve"_s);
    ASSERT_NE(curve, nullptr);
    ASSERT_FALSE(curve->points.empty());
    EXPECT_DOUBLE_EQ(curve->points.front().value, 3.0 * kCapital + detail.curve.front().first);
    dialog_->ShowRowDetail(5); // beyond the rows shown: nothing
    EXPECT_EQ(StatisticText(5), u"3000000.00 RMB"_s);

    // 盈亏统计: one row per close in time order with the running total.
    dialog_->LowerTabs().SetActiveTab(1);
    ui::test::ProcessEvents();
    CNoteListEx& trades = dialog_->BottomGrid(1);
    ASSERT_EQ(trades.GetRowCount(), static_cast<int>(detail.trades.size()) + 1);
    double total = 0;
    for (std::size_t i = 0; i < detail.trades.size(); ++i)
        total += detail.trades[i].net;
    EXPECT_EQ(trades.GetItemText(trades.GetRowCount() - 1, 3), QString::number(total, 'f', 2));
    EXPECT_TRUE(ui::Window_SavePng(*dialog_, Snapshot("combination-detail")));

    // 按年化: the rows by their annual return, the detail gone.
    dialog_->SortResults(2);
    EXPECT_FALSE(dialog_->Analysis().HasDetail());
    EXPECT_EQ(StatisticText(5), QString());
    for (int r = 2; r < ListRows(); ++r)
        EXPECT_GE(Group_LeadingNumber(dialog_->Analysis().Shown()[static_cast<std::size_t>(r - 2)].texts[5]),
                  Group_LeadingNumber(dialog_->Analysis().Shown()[static_cast<std::size_t>(r - 1)].texts[5]));
    EXPECT_EQ(dialog_->GroupList().GetItemText(1, 0), u"1"_s);
}

// The process's threads of combination runs (named "GroupControl", "GroupWorker1", ...).
std::size_t RunThreads() {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("Group", 0) == 0) ++count;
    }
    return count;
}

TEST_F(PolicyGroupDlgTest, ClosingDuringARunEndsItsThreads) {
    std::vector<BacktestResult> results;
    for (unsigned s = 0; s < 20; ++s)
        results.push_back(Drawn(s, 200));
    dialog_ = std::make_unique<D>(nullptr, 4);
    dialog_->SetEvaluationData(Input(std::move(results)));
    ASSERT_TRUE(dialog_->CreateModeless());
    dialog_->ShowWindow(ui::SW_SHOW);
    // The control thread and four workers, each of which names itself once it runs.
    EXPECT_TRUE(ui::test::WaitUntil([] { return RunThreads() == 5u; },
                                    static_cast<int>(suite_testing::Scaled(std::chrono::seconds(10)).count())));
    EXPECT_EQ(RunThreads(), 5u);
    Press(u"10"_s);                        // 184,756 groups
    ASSERT_TRUE(dialog_->IsRunning());
    ASSERT_TRUE(ui::test::WaitUntil([this] { return dialog_->Analysis().Progress() > 0; },
                                    static_cast<int>(suite_testing::Scaled(std::chrono::seconds(10)).count())));
    ui::SendMessage(dialog_.get(), ui::kWmClose);
    // The close has joined them: no thread of the run is left.
    EXPECT_FALSE(dialog_->IsRunning());
    EXPECT_EQ(RunThreads(), 0u);
    EXPECT_TRUE(ui::test::WaitUntil([this] { return !dialog_->IsWindow(); }, 5000));
    dialog_.reset();
}

} // namespace
