// The preview over a quick strategy that the generator's main window writes and builds with the
// real relay and g++: five MA calls (25 parameters), 5000 bars of each period from a K-line store
// of the test's own, the dialog offscreen with the dialog seam answering.

#include "generator/preview/strategy_preview_dlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numeric>

#include "editor/evaluation/bench/bench_history_store.h"
#include "foundation/user_settings.h"
#include "foundation/program_files.h"
#include "foundation/time_helpers.h"
#include "generator/app/func_param_dlg.h"
#include "generator/app/tests/generator_window_fixture.h"
#include "generator/panes/set_condition_dlg.h"
#include "generator/preview/strategy_preview.h"
#include "strategy/view_manager.h"
#include "ui/snapshot.h"
#include "ui/text.h"

namespace {

using namespace generator_test;
using D = CDlgStrategyPreview;

constexpr char kCode[] = "rb2410";
constexpr int kBars = 5000;
const std::vector<BarRecord> kNoBars;

double PriceAt(int i, int period) {
    return 3500 + 40 * std::sin(i * 0.21 + period) + 0.05 * i;
}

// 5000 bars of each period, ending yesterday; the series of a period read whole.
class PeriodStore : public BenchHistoryStore {
public:
    PeriodStore() : BenchHistoryStore(kNoBars) {}
    bool CopyKLine(DataSourceRecord& record) override {
        record.bars = Bars(record.kind);
        return true;
    }
    bool ReadKLine(DataSourceRecord&, const std::function<void(const BarRecord*, std::size_t, std::size_t)>&) override {
        return false; // the engine copies
    }

    static std::vector<BarRecord> Bars(int period) {
        std::vector<BarRecord> bars(kBars);
        const double last = static_cast<double>(Fun_GetTodayStart() - 86400);
        for (int i = 0; i < kBars; ++i) {
            BarRecord& b = bars[static_cast<std::size_t>(i)];
            BarRecord_SetCode(b, kCode);
            b.time = last - static_cast<double>(kBars - 1 - i) * period;
            b.open = b.close = PriceAt(i, period);
            b.high = b.close + 2;
            b.low = b.close - 2;
            b.volume = 10;
        }
        return bars;
    }
};

class StrategyPreviewTest : public GeneratorWindowTest {
protected:
    void SetUp() override {
        GeneratorWindowTest::SetUp();
        WriteFile("config/sysset.json", std::string("{\"ScriptDefCode\":\"rb/") + kCode + "\"}");
        File_AttachProgramFiles(); // as the generator starts
        File_InitSysSet();
        Pm_SetKlineStore(std::make_shared<PeriodStore>());
    }
    void TearDown() override {
        preview_.Close();
        Pm_SetKlineStore(nullptr);
        GeneratorWindowTest::TearDown();
    }

    // Five MA calls: the first's crossings open and close long, the others' MA1 above 0 joins the opening.
    void BuildFiveMaStrategy() {
        NewStrategy(QStringLiteral("五均线"));
        for (int k = 0; k < 5; ++k) {
            ASSERT_EQ(Command(kCmdChooseIndicator, kMaGroup + u'|' + kMa), 0);
            CDlgFuncParam& pane = window_->FuncParam();
            ASSERT_EQ(pane.RowCount(), 5);
            for (int i = 0; i < 5; ++i)
                pane.ValueEdit(i)->SetWindowText(QString::number(values_[k][i]));
            // The first call's crossing opens; the others only hold (their MA1 above 0).
            if (k == 0)
                Pick(u"MA1", u"上穿", u"MA2");
            else
                Pick(u"MA1", u">", u"0");
            ASSERT_EQ(Command(kCmdAddOpenLong), 0);
            if (k == 0) {
                Pick(u"MA1", u"下穿", u"MA2");
                ASSERT_EQ(Command(kCmdAddCloseLong), 0);
            }
        }
        seam_.Clear();
        ASSERT_EQ(Command(kCmdSaveCompile), 0);
        ASSERT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("策略编译成功!")});
        seam_.Clear();
    }
    void Pick(const char16_t* one, const char16_t* word, const char16_t* two) {
        CDlgSetPolicyCondition& pane = window_->SetCondition();
        const auto select = [](ui::ComboBox& box, const char16_t* text) {
            for (int i = 0; i < box.GetCount(); ++i)
                if (box.GetLBText(i) == QString::fromUtf16(text)) box.SetCurSel(i);
        };
        select(pane.Condition1Box(), one);
        select(pane.OperatorBox(), word);
        pane.OnCommand(CDlgSetPolicyCondition::kIdOperator, ui::CBN_SELCHANGE);
        pane.Condition2Box().SetWindowText(QString::fromUtf16(two));
    }
    D& Open() {
        preview_.Show(ui::Text_ToGbk(window_->OpenName()), window_->Engine().GetUsedIndicators(), true, window_.get());
        return *preview_.Dialog();
    }
    static const IndicatorInfo* Entry(D& d, const char* name) {
        for (const IndicatorInfo* info : d.Chart().Graph().klineIndicators)
            if (std::string(info->name) == name) return info;
        return nullptr;
    }
    static const std::vector<BarRecord>& Bars(D& d) {
        const IndicatorInfo* bars = Entry(d, kKlineEntry);
        EXPECT_NE(bars, nullptr);
        return *bars->outputs[0].kline;
    }
    static std::size_t Closes(const std::vector<ModalTradeInfo>& trades) {
        return static_cast<std::size_t>(std::count_if(trades.begin(), trades.end(), [](const ModalTradeInfo& t) {
            return t.type == 2 || t.type == 4;
        }));
    }
    void Type(D& d, int row, const QString& text) { d.SetDlgItemText(D::kIdParamValue + row, text); }

    const int values_[5][5] = {
        {5, 10, 20, 30, 60}, {6, 12, 20, 30, 60}, {7, 14, 20, 30, 60}, {8, 16, 20, 30, 60}, {9, 18, 20, 30, 60}};
    GeneratorPreview preview_;
};

TEST_F(StrategyPreviewTest, ShowsTheStrategyWithItsIndicatorsOverFiveThousandBars) {
    ASSERT_NO_FATAL_FAILURE(BuildFiveMaStrategy());
    D& d = Open();
    ASSERT_NE(d.Strategy(), nullptr);
    EXPECT_EQ(d.GetWindowText(), QStringLiteral("预览"));
    EXPECT_EQ(d.GetDlgItemText(D::kIdCode), QString::fromLatin1(kCode));
    // The bars, the five MA calls and the strategy last.
    const auto& entries = d.Chart().Graph().klineIndicators;
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries.back(), d.Strategy());
    EXPECT_EQ(Bars(d).size(), static_cast<std::size_t>(kBars));
    EXPECT_EQ(Bars(d).back().time - Bars(d)[Bars(d).size() - 2].time, 60);
    // The repaint timer runs, no history is asked for, no quote panel.
    EXPECT_FALSE(d.Chart().AutoHistory());
    EXPECT_TRUE(d.Chart().HasTimer(2));
    EXPECT_FALSE(d.Chart().Graph().showQuotation);

    // The swinging market trades: one curve point per close.
    ASSERT_GT(Closes(d.Trades()), 0u);
    EXPECT_EQ(d.MoneyPoints().size(), Closes(d.Trades()));
    ASSERT_NE(d.Curve().GetCurve(QStringLiteral("Curve")), nullptr);
    EXPECT_EQ(d.Curve().GetCurve(QStringLiteral("Curve"))->points.size(), d.MoneyPoints().size());
    // Each point is drawn at its close's time with its money.
    const auto& drawn = d.Curve().GetCurve(QStringLiteral("Curve"))->points;
    for (std::size_t i = 0; i < drawn.size() && i < d.MoneyPoints().size(); ++i) {
        EXPECT_EQ(drawn[i].time, d.MoneyPoints()[i].time) << i;
        EXPECT_EQ(drawn[i].value, d.MoneyPoints()[i].value) << i;
    }

    // 25 parameters, 20 rows filled and the rest empty and disabled.
    EXPECT_EQ(d.Strategy()->parameterCount, 25);
    EXPECT_EQ(d.GetDlgItemText(D::kIdParamName + 19), QStringLiteral("MA4_MA5"));
    EXPECT_EQ(d.GetDlgItemText(D::kIdParamValue + 19), QStringLiteral("60"));
    EXPECT_EQ(d.GetDlgItemText(D::kIdParamName), QStringLiteral("MA1_MA1"));
    for (int row = 0; row < D::kParamRows; ++row)
        EXPECT_TRUE(d.GetDlgItem(D::kIdParamValue + row)->IsWindowEnabled()) << row;
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + QStringLiteral("/../snapshots");
    std::filesystem::create_directories(folder.toStdString());
    EXPECT_TRUE(ui::Window_SavePng(d, folder + QStringLiteral("/generator-preview.png")));
}

TEST_F(StrategyPreviewTest, AParameterMovesItsIndicatorAndTheStrategyAndOutOfRangeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(BuildFiveMaStrategy());
    D& d = Open();
    ASSERT_NE(d.Strategy(), nullptr);
    const IndicatorInfo* first = d.Indicator("5,10,20,30,60");
    ASSERT_NE(first, nullptr);
    const IndicatorInfo* second = d.Indicator("6,12,20,30,60");
    ASSERT_NE(second, nullptr);

    Type(d, 0, QStringLiteral("7"));
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
    EXPECT_EQ(first->parameters[0].value, 7);
    EXPECT_EQ(d.Strategy()->parameters[0].value, 7);
    EXPECT_EQ(second->parameters[0].value, 6); // another group's indicator stays
    // The indicator's first line is now the 7-bar average of the closes.
    const std::vector<BarRecord> bars = PeriodStore::Bars(60);
    double sum = 0;
    for (std::size_t i = bars.size() - 7; i < bars.size(); ++i)
        sum += bars[i].close;
    ASSERT_NE(first->outputs[0].line, nullptr);
    ASSERT_FALSE(first->outputs[0].line->empty());
    EXPECT_NEAR(first->outputs[0].line->back().value, sum / 7, 1e-6);

    // 1001 and -1 are refused and change nothing; an emptied edit or no number reads as 0.
    const std::pair<const char*, double> cases[] = {{"1001", 7}, {"-1", 7}, {"1000", 1000}, {"", 0}, {"x", 0}};
    for (const auto& [text, kept] : cases) {
        SCOPED_TRACE(text);
        seam_.Clear();
        Type(d, 0, QString::fromLatin1(text));
        const bool refused = std::string(text) == "1001" || std::string(text) == "-1";
        EXPECT_EQ(seam_.MessageTexts(), refused ? QStringList{QStringLiteral("请输入0到1000间的整数值！")} : QStringList{});
        EXPECT_EQ(d.Strategy()->parameters[0].value, kept);
    }
}

TEST_F(StrategyPreviewTest, APeriodButtonRebindsAndRecomputes) {
    ASSERT_NO_FATAL_FAILURE(BuildFiveMaStrategy());
    D& d = Open();
    ASSERT_NE(d.Strategy(), nullptr);
    const std::vector<ModalTradeInfo> minuteTrades = d.Trades();
    d.Chart().Graph().lastVisible = 10; // the view left on old bars
    d.Chart().Graph().followLatest = false;
    d.ClickButton(13107); // 5 minutes
    EXPECT_EQ(d.PeriodCount(), 5);
    EXPECT_EQ(d.PeriodUnit(), 60);
    ASSERT_EQ(Bars(d).size(), static_cast<std::size_t>(kBars));
    EXPECT_EQ(Bars(d).back().time - Bars(d)[Bars(d).size() - 2].time, 300);
    const std::vector<PlotPoint>* line = d.Indicator("5,10,20,30,60")->outputs[0].line;
    ASSERT_TRUE(line != nullptr && line->size() >= 2);
    EXPECT_EQ(line->back().time - (*line)[line->size() - 2].time, 300); // the indicator too
    EXPECT_EQ(d.Chart().Graph().lastVisible, -1); // the view reset to the newest bar
    // The trades come from the five-minute market now.
    ASSERT_FALSE(d.Trades().empty());
    EXPECT_NE(d.Trades().front().time, minuteTrades.front().time);
    d.ClickButton(13102); // 1 hour
    EXPECT_EQ(d.PeriodCount() * d.PeriodUnit(), 3600);
}

TEST_F(StrategyPreviewTest, EndDateSettingsFileAndMoneyCurveWindow) {
    ASSERT_NO_FATAL_FAILURE(BuildFiveMaStrategy());
    D& d = Open();
    ASSERT_NE(d.Strategy(), nullptr);
    auto& picker = *d.GetItem<ui::DateTimeCtrl>(D::kIdEndDate);
    const std::time_t before = picker.GetTime();
    picker.SetTime(before + 86400);
    d.OnNotify(D::kIdEndDate, ui::DTN_DATETIMECHANGE, ui::Payload(std::time_t{}));
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("日期不能大于今天！")});
    EXPECT_EQ(picker.GetTime(), before);
    EXPECT_EQ(d.EndTime(), before);
    // While the calendar is open a pick waits for it to close.
    seam_.Clear();
    d.OnNotify(D::kIdEndDate, ui::DTN_DROPDOWN, ui::Payload());
    picker.SetTime(before + 86400);
    d.OnNotify(D::kIdEndDate, ui::DTN_DATETIMECHANGE, ui::Payload(std::time_t{}));
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
    d.OnNotify(D::kIdEndDate, ui::DTN_CLOSEUP, ui::Payload());
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("日期不能大于今天！")});

    // Save writes the period and parameters; delete removes the file, a second delete says nothing.
    const std::string path = d.SettingsPath();
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(std::filesystem::exists(path)); // deleted before the first load
    d.ClickButton(13109); // 15 minutes
    seam_.Clear();
    d.ClickButton(D::kIdSaveConfig);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("保存配置成功")});
    PreviewKlineParam saved;
    ASSERT_TRUE(CPreviewKlineFileToJson().Load(File_GetFormulaJsonPath(ui::Text_ToGbk(window_->OpenName())), saved));
    EXPECT_EQ(saved.strCode, kCode);
    EXPECT_EQ(saved.nCycle, 15);
    EXPECT_EQ(saved.emCycleType, 60);
    EXPECT_EQ(saved.strParam, "5/10/20/30/60/6/12/20/30/60/7/14/20/30/60/8/16/20/30/60/9/18/20/30/60");
    seam_.Clear();
    d.ClickButton(D::kIdDeleteConfig);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("已删除")});
    EXPECT_FALSE(std::filesystem::exists(path));
    seam_.Clear();
    d.ClickButton(D::kIdDeleteConfig);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());

    // The tree has no Panekit.so: the picker says so and the contract stays.
    seam_.Clear();
    d.ClickButton(D::kIdPickContract);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("Panekit.so 加载失败！")});
    EXPECT_EQ(d.ShownCode(), kCode);

    // A garbage settings file reads as the defaults at the next reload.
    WriteFile(std::filesystem::relative(path, PathOf("")).string(), "{not json");
    d.Reload();
    EXPECT_EQ(d.PeriodCount() * d.PeriodUnit(), 900); // the period is kept
    EXPECT_EQ(d.GetDlgItemText(D::kIdCode), QString::fromLatin1(kCode));

    // A double click on the small curve opens the larger window, which follows every redraw.
    EXPECT_EQ(d.MoneyCurveWindow(), nullptr);
    ui::SendMessage(&d, kCtlCurveDblClk, std::optional<CurvePointValue>{});
    ASSERT_NE(d.MoneyCurveWindow(), nullptr);
    PreviewMoneyCurveDlg& window = *d.MoneyCurveWindow();
    EXPECT_EQ(window.GetWindowText(), QStringLiteral("实时资金曲线"));
    ASSERT_NE(window.Curve().GetCurve(QStringLiteral("Curve")), nullptr);
    EXPECT_EQ(window.Curve().GetCurve(QStringLiteral("Curve"))->points.size(), d.MoneyPoints().size());
    EXPECT_EQ(window.Curve().GetWindowRect().size(), window.GetClientRect().size());
    d.ClickButton(13105);
    EXPECT_EQ(window.Curve().GetCurve(QStringLiteral("Curve"))->points.size(), d.MoneyPoints().size());
}

TEST_F(StrategyPreviewTest, AStrategyTheCatalogueLacksLeavesThePanelEmpty) {
    std::map<std::string, std::string> indicators{{"无此指标(1)", "无此指标|1"}};
    preview_.Show("无此策略", indicators, true, window_.get());
    D& d = *preview_.Dialog();
    EXPECT_EQ(d.Strategy(), nullptr);
    ASSERT_EQ(d.Chart().Graph().klineIndicators.size(), 1u); // the bars alone
    EXPECT_FALSE(d.GetDlgItem(D::kIdParamValue)->IsWindowEnabled());
    seam_.Clear();
    d.ClickButton(D::kIdSaveConfig);
    d.ClickButton(D::kIdDeleteConfig);
    Type(d, 0, QStringLiteral("3"));
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
}

} // namespace
