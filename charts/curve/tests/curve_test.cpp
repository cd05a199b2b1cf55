/*
 * Exercises the curve control from its static range and tick calculations up to painted pixels and
 * mouse reports. The fixture puts the control into a Host window, which collects the hover and
 * double-click reports in order of arrival. Tests that need pixel positions add their data first,
 * then paint, and only then ask for positions or send the mouse. Hit testing is also checked on
 * bare CCurve objects, filled with pixel coordinates by hand.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "charts/curve/curve_ctrl.h"
#include "platform/clock.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;
using ui::Rgb;

namespace {

// The window that holds a curve control and keeps its reports.
class Host : public ui::Wnd {
public:
    // One report of either kind. Without a point, as a double-click may come, hasPoint is false
    // and point holds only its default, so tests look at hasPoint before they trust the rest.
    struct Report {
        std::intptr_t code;
        bool hasPoint;
        CurvePointValue point;
    };
    Host() {
        Create({}, ui::WS_VISIBLE, QRect(0, 0, 820, 620), nullptr);
        MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) {
            reports.push_back({kCtlCurveHover.code, true, point});
        });
        MapMessage(kCtlCurveDblClk, [this](const std::optional<CurvePointValue>& point) {
            reports.push_back({kCtlCurveDblClk.code, point.has_value(), point.value_or(CurvePointValue{})});
        });
    }
    std::vector<Report> reports;
};

class CurveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }

    // A control of 800 x 600 in the host, margins 80, 50, 70, 40: the plot is 650 x 510.
    void Make(CKWCurveCtrl::Build build = CKWCurveCtrl::Build::Terminal) {
        // A second Make in the same test replaces the control together with its curves, so a
        // pointer from GetCurve must not be kept across it.
        curve = std::make_unique<CKWCurveCtrl>(build);
        ASSERT_TRUE(curve->Create({}, ui::WS_VISIBLE, QRect(10, 10, 800, 600), &host, 1000));
    }
    // Paints once, which maps every point.
    QImage Paint() { return ui::Window_Grab(*curve); }
    // The pixel position of point i, good only after Paint() and until data or size change.
    // Neither the name nor the index is checked here.
    QPoint PointOf(const QString& name, int i) {
        const CurvePoint& p = curve->GetCurve(name)->points[i];
        return {p.x, p.y};
    }

    // Declared before the control, so that the control is destroyed before the window it lies in.
    Host host;
    std::unique_ptr<CKWCurveCtrl> curve;
};

TEST_F(CurveTest, AxisRangesFollowTheData) {
    struct Case {
        double low, high, min, max;
    };
    // A span of 100 gets 2.5 % on each side: 97.5 to 202.5. The cases whose low is 0 or less
    // expect another 0.5 below: for 0..10 that is 0 - 0.25 - 0.5 = -0.75. Equal values have no
    // span and get 30 % of the value instead, 50 becoming 35 to 65.
    for (const Case& c : {Case{100, 200, 97.5, 202.5}, Case{0, 10, -0.75, 10.25}, Case{50, 50, 35, 65},
                          Case{0, 0, -10.5, 10}, Case{-100, -20, -102.5, -18}}) {
        const auto [min, max] = CKWCurveCtrl::CalcAxisRange(c.low, c.high);
        EXPECT_DOUBLE_EQ(min, c.min) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(max, c.max) << c.low << ".." << c.high;
    }

    Make();
    ASSERT_EQ(curve->AddCurve(u"Curve"_s, 255, 0, 1, u"资金曲线"_s, false), 0);
    ASSERT_TRUE(curve->AddData(u"Curve"_s, 100, 1, false));
    // One value alone is widened by 30 % of itself; the second value below replaces this by the
    // 2.5 % rule, so the range may also shrink as data arrives.
    EXPECT_EQ(curve->GetValueRange(), (std::pair{70.0, 130.0}));
    ASSERT_TRUE(curve->AddData(u"Curve"_s, 200, 2, false));
    EXPECT_EQ(curve->GetValueRange(), (std::pair{97.5, 202.5}));
    // Two points fill only indexes 0 and 1, yet the axis runs to 8.
    EXPECT_EQ(curve->GetIndexRange(), (std::pair{0.0, 8.0}));

    curve->RemoveAllCurves();
    EXPECT_TRUE(curve->GetCurves().empty());
    EXPECT_EQ(curve->GetValueRange(), (std::pair{0.0, 10.0}));
    curve->AddCurve(u"Curve"_s, 255, 0, 1, {}, false);
    curve->AddData(u"Curve"_s, 0, 1, false); // a first value of 0 after the reset
    // The control's own range for a single 0 starts at -10, where CalcAxisRange(0, 0) above gives
    // -10.5.
    EXPECT_EQ(curve->GetValueRange(), (std::pair{-10.0, 10.0}));
}

TEST_F(CurveTest, RefusesWhatItCannotDraw) {
    Make();
    EXPECT_EQ(curve->AddCurve({}, 255, 0, 1, {}, false), -1);
    ASSERT_EQ(curve->AddCurve(u"Curve"_s, 255, 0, 1, u"资金曲线"_s, false), 0);
    curve->AddData(u"Curve"_s, 5, 1, false);
    // A name already taken is refused as a whole: the new colour, width and legend must not reach
    // the existing curve, nor may its points be lost.
    EXPECT_EQ(curve->AddCurve(u"Curve"_s, 0xFF, 0, 3, u"other"_s, false), -1);
    EXPECT_EQ(curve->GetCurve(u"Curve"_s)->legend, u"资金曲线"_s); // unchanged
    EXPECT_EQ(curve->GetCurve(u"Curve"_s)->points.size(), 1u);
    for (const double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(curve->AddData(u"Curve"_s, bad, 2, false));
    EXPECT_FALSE(curve->AddData({}, 1, 2, false));
    EXPECT_FALSE(curve->AddData(u"none"_s, 1, 2, false));
    EXPECT_FALSE(curve->SetLabelValue(1, u"none"_s, true));
    EXPECT_FALSE(curve->EnableLastValueMark(u"none"_s));
    EXPECT_EQ(curve->GetCurve(u"Curve"_s)->points.size(), 1u);
}

TEST_F(CurveTest, TheTwoBuildsDiffer) {
    Make(CKWCurveCtrl::Build::Terminal);
    curve->AddCurve(u"Bars"_s, 255, 1, 3, {}, false);
    EXPECT_EQ(curve->GetCurve(u"Bars"_s)->kind, 0); // the terminal makes line curves of width 1
    EXPECT_EQ(curve->GetCurve(u"Bars"_s)->width, 1);
    EXPECT_TRUE(curve->GetLabels().empty());

    // The start flag adds the value 0 at the current time.
    platform::FakeClock clock(std::chrono::system_clock::from_time_t(1483200000));
    platform::SetClockForTesting(&clock);
    curve->AddCurve(u"Start"_s, 255, 0, 1, {}, true);
    // The clock is a local, so it is taken out again before the first ASSERT, whose early return
    // would otherwise leave the process with a pointer to a dead object.
    platform::SetClockForTesting(nullptr);
    ASSERT_EQ(curve->GetCurve(u"Start"_s)->points.size(), 1u);
    EXPECT_DOUBLE_EQ(curve->GetCurve(u"Start"_s)->points[0].time, 1483200000);
    EXPECT_DOUBLE_EQ(curve->GetCurve(u"Start"_s)->points[0].value, 0);

    Make(CKWCurveCtrl::Build::Tools);
    curve->AddCurve(u"Bars"_s, 255, 1, 3, {}, false);
    EXPECT_EQ(curve->GetCurve(u"Bars"_s)->kind, 1);
    EXPECT_EQ(curve->GetCurve(u"Bars"_s)->width, 3);
    ASSERT_EQ(curve->GetLabels().size(), 3u);
    EXPECT_EQ(curve->GetLabels()[0].name, u"大于0的均线"_s);
    EXPECT_EQ(curve->GetLabels()[1].color, 65280u);
    EXPECT_FALSE(curve->GetLabels()[2].visible);
    // Label names are unique like curve names. The tools build starts with three labels, at 0 to
    // 2, so the first one added gets 3.
    EXPECT_EQ(curve->AddLabel(u"大于0的均线"_s, 0, 1), -1);
    EXPECT_EQ(curve->AddLabel(u"止损线"_s, 0, 1), 3);
    EXPECT_TRUE(curve->SetLabelValue(2.5, u"止损线"_s, true));
}

TEST_F(CurveTest, BarCurvesShowTheirAverageLines) {
    Make(CKWCurveCtrl::Build::Tools);
    curve->SetDisplayKind(1);
    curve->AddCurve(u"Profit"_s, 0xC06000, 1, 1, {}, false);
    for (const double v : {3.0, -1.0, -5.0})
        curve->AddData(u"Profit"_s, v, 0, false);
    EXPECT_EQ(curve->GetCurve(u"Profit"_s)->points[0].index, 1); // bar indexes start at 1
    Paint();
    std::map<QString, CurveLabel> labels;
    for (const CurveLabel& label : curve->GetLabels())
        labels[label.name] = label;
    // The averages are taken per sign: 3 is the only value above 0, and (-1 - 5) / 2 = -3 below
    // it. No value equals 0, but that line still shows, at 0.
    EXPECT_DOUBLE_EQ(labels[u"大于0的均线"_s].value, 3);
    EXPECT_DOUBLE_EQ(labels[u"小于0的均线"_s].value, -3);
    EXPECT_DOUBLE_EQ(labels[u"等于0的均线"_s].value, 0);
    for (const auto& [name, label] : labels)
        EXPECT_TRUE(label.visible) << name.toStdString();
}

TEST_F(CurveTest, IndexLinesAndLabels) {
    struct Case {
        double indexMax;
        std::vector<long long> lines;
        std::vector<long long> labelled;
    };
    const Case cases[] = {
        {30, {4, 8, 12, 16, 20, 24, 28}, {4, 12, 20, 28}},
        {150, {25, 50, 75, 100, 125, 150}, {0, 25, 50, 75, 100, 125, 150}},
        {8, {2, 4, 6, 8}, {0, 2, 4, 6, 8}},
        {80,
         {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80},
         {5, 15, 25, 35, 45, 55, 65, 75}},
    };
    for (const Case& c : cases) {
        std::vector<long long> lines;
        std::vector<long long> labelled;
        for (const auto& tick : CKWCurveCtrl::IndexTicks(c.indexMax)) {
            // Lines and labels are independent. Up to 8 or 150, index 0 has a label but no line;
            // up to 30, the lines go by 4 and every second one is labelled, from 4 on.
            if (tick.line) lines.push_back(tick.index);
            if (tick.labelled) labelled.push_back(tick.index);
        }
        EXPECT_EQ(lines, c.lines) << c.indexMax;
        EXPECT_EQ(labelled, c.labelled) << c.indexMax;
    }
}

TEST_F(CurveTest, ValueLinesAreLabelledOnlyWhereTheNumbersFit) {
    struct Case {
        double low, high;
        int plotHeight, textHeight;
        std::vector<double> labelled;
        std::vector<int> labelledAbove; // pixels over the plot's bottom
    };
    const Case cases[] = {
        // 40 pixels a line: every line.
        {0,
         10,
         400,
         14,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {0, 40, 80, 120, 160, 200, 240, 280, 320, 360, 400}},
        // The empty account curve: 8.2 pixels a line, two lines (16.4) clear a 14-pixel text.
        {0, 10, 82, 14, {0, 2, 4, 6, 8, 10}, {0, 16, 33, 49, 66, 82}},
        // 3 pixels a line: five lines (15) for one text.
        {0, 10, 30, 14, {0, 5, 10}, {0, 15, 30}},
        // Steps of 6 over 70 .. 130.
        {70, 130, 82, 14, {70, 82, 94, 106, 118, 130}, {0, 16, 33, 49, 66, 82}},
        // No range or no plot: no lines.
        {5, 5, 82, 14, {}, {}},
        {0, 10, 0, 14, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> labelled;
        std::vector<int> above;
        const auto ticks = CKWCurveCtrl::ValueTicks(c.low, c.high, c.plotHeight, c.textHeight);
        for (const auto& tick : ticks)
            if (tick.labelled) {
                labelled.push_back(tick.value);
                // Heights are rounded to the nearest pixel from the exact step, so errors do not
                // add up: at 8.2 pixels a line, value 4 lies at 32.8 and is expected at 33, value
                // 6 at 49.2 and 49.
                above.push_back(tick.above);
            }
        EXPECT_EQ(labelled, c.labelled) << c.low << ".." << c.high << " in " << c.plotHeight;
        EXPECT_EQ(above, c.labelledAbove) << c.low << ".." << c.high << " in " << c.plotHeight;
        // Every line is still drawn.
        EXPECT_EQ(ticks.size(), c.labelled.empty() ? 0u : 11u);
    }
}

TEST_F(CurveTest, PointsMapIntoThePlot) {
    Make();
    curve->SetMargins(80, 50, 70, 40);
    curve->AddCurve(u"Curve"_s, 255, 0, 1, {}, false);
    curve->AddData(u"Curve"_s, 100, 0, false); // values 70 .. 130, indexes 0 .. 8
    Paint();
    QPoint at;
    ASSERT_TRUE(curve->MapPointToClient(0, 70, at));
    // The bottom edge is 600 - 40 = 560. The left edge is asked of the control instead of being
    // taken as the 80 set above.
    EXPECT_EQ(at, QPoint(curve->GetLeftMargin(), 560));
    ASSERT_TRUE(curve->MapPointToClient(8, 130, at));
    // The last index falls on the right edge, 800 - 70 = 730, and the maximum on the top margin,
    // 50.
    EXPECT_EQ(at, QPoint(730, 50));
    ASSERT_TRUE(curve->MapPointToClient(4, 200, at)); // above the maximum: above the plot
    EXPECT_LT(at.y(), 50);
    // Left of the first index, right of the last and below the minimum are refused, and the output
    // is set to (-1, -1) rather than left at its former value. Only a value over the maximum is
    // still mapped.
    for (const auto& [index, value] : {std::pair{-1.0, 100.0}, {9.0, 100.0}, {4.0, 69.0}}) {
        EXPECT_FALSE(curve->MapPointToClient(index, value, at));
        EXPECT_EQ(at, QPoint(-1, -1));
    }
}

TEST_F(CurveTest, EndMarkLeavesOneStepAfterTheLastPoint) {
    Make();
    curve->AddCurve(u"Curve"_s, 255, 0, 1, u"资金曲线"_s, false);
    ASSERT_TRUE(curve->EnableLastValueMark(u"Curve"_s));
    for (int i = 0; i < 12; ++i)
        curve->AddData(u"Curve"_s, 10 + i, i, false);
    EXPECT_DOUBLE_EQ(curve->GetIndexRange().second, 12); // last index 11, plus the step
    Make(CKWCurveCtrl::Build::Tools);
    curve->AddCurve(u"Curve"_s, 255, 0, 1, {}, false);
    // With both flags false the mark takes no room: the range ends at the last index, 11, and not
    // at 12.
    ASSERT_TRUE(curve->EnableLastValueMark(u"Curve"_s, false, false));
    for (int i = 0; i < 12; ++i)
        curve->AddData(u"Curve"_s, 10 + i, i, false);
    EXPECT_DOUBLE_EQ(curve->GetIndexRange().second, 11);
}

TEST_F(CurveTest, HitTestFindsPointsAndSegments) {
    // Pixel coordinates are set by hand, so no paint is needed. The third segment is nearly
    // vertical, from (200, 100) to (202, 150), which tests a hit between two points only two
    // columns apart.
    CCurve line;
    for (const auto& [x, y] : {std::pair{100, 100}, {200, 100}, {202, 150}, {300, 50}})
        line.points.push_back({0, 0, x, y, 0});
    struct Case {
        int x, y;
        bool onCurve;
        int point;
    };
    // A point wins over the segment it ends: (198, 101) is 2 left of and 1 below point 1. At (150,
    // 102) the line passes 2 pixels away but no point is near, so the hit is on the curve with
    // point -1. The outer ends reach 3 pixels further, as 97 and 303 show, but not 10.
    for (const Case& c : {Case{198, 101, true, 1}, Case{103, 99, true, 0}, Case{150, 102, true, -1},
                          Case{150, 110, false, -1}, Case{201, 130, true, -1}, Case{201, 160, false, -1},
                          Case{97, 100, true, 0}, Case{90, 100, false, -1}, Case{303, 50, true, 3},
                          Case{310, 50, false, -1}}) {
        const CCurve::Hit hit = line.HitTest(c.x, c.y);
        EXPECT_EQ(hit.onCurve, c.onCurve) << c.x << "," << c.y;
        EXPECT_EQ(hit.point, c.point) << c.x << "," << c.y;
    }
    // A crowded column: the point under the pointer is found among the points sharing the column.
    CCurve crowded;
    // Integer division puts points 0 to 19 in column 100, at y 100 to 119, and points 20 to 39 in
    // column 101, at y 120 to 139. Hence (101, 135) must find point 35, and (100, 150) lies below
    // them all.
    for (int i = 0; i < 40; ++i)
        crowded.points.push_back({0, 0, 100 + i / 20, 100 + i, i});
    EXPECT_EQ(crowded.HitTest(100, 110).point, 10);
    EXPECT_EQ(crowded.HitTest(101, 135).point, 35);
    EXPECT_FALSE(crowded.HitTest(100, 150).onCurve);

    CCurve bars;
    bars.kind = 1;
    bars.width = 2;
    bars.points.push_back({0, 0, 50, 50, 1});
    // The hit gives the position in points, 0, and not the bar's index, which is 1.
    EXPECT_EQ(bars.HitTest(53, 47).point, 0); // within the half side 3
    EXPECT_FALSE(bars.HitTest(54, 50).onCurve);
    // Selecting the bar widens its reach: the pointer 4 pixels away, a miss just before, now hits.
    bars.selected = 1;
    EXPECT_EQ(bars.HitTest(54, 50).point, 0);
}

// The done criterion: a money curve of 10,000 points is drawn, saved, and reports the point under
// the pointer and the one double-clicked.
TEST_F(CurveTest, MoneyCurveOfTenThousandPointsReportsHoverAndDoubleClick) {
    Make();
    curve->SetColors(0xECE9D9, 0, 0, 0x804000, 0);
    curve->AddCurve(u"Curve"_s, 255, 0, 1, u"资金曲线"_s, false);
    double equity = 1'000'000;
    for (int i = 0; i < 10'000; ++i) {
        equity += 1500 * std::sin(i / 300.0) + 400 * std::sin(i / 17.0);
        ASSERT_TRUE(curve->AddData(u"Curve"_s, equity, 1704096000.0 + i * 60, i == 9'999));
    }
    curve->EnableLastValueMark(u"Curve"_s);
    const QImage image = Paint();
    ASSERT_TRUE(image.save(QString::fromUtf8(SUITE_OUT_DIR) + u"/money_curve.png"_s));
    // Colours hold red in the lowest byte: 0xECE9D9 is red D9, green E9, blue EC. The curve's 255
    // is therefore pure red.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0xD9, 0xE9, 0xEC)); // the background, 0xECE9D9

    // Every mapped column of the plot carries the curve: the crowded points were all drawn.
    const CCurve& money = *curve->GetCurve(u"Curve"_s);
    int columnsWithRed = 0;
    // The first and last columns are left out, so the full count is their distance less 1. The
    // break counts a column once, however many red pixels it has.
    for (int x = money.points.front().x + 1; x < money.points.back().x; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The limits leave room for red blended with its surroundings, but the background
            // fails them: its red, 217, is over 200, and its green, 233, is not under 180.
            if (c.red() > 200 && c.green() < 180 && c.blue() < 180) {
                ++columnsWithRed;
                break;
            }
        }
    }
    EXPECT_EQ(columnsWithRed, money.points.back().x - money.points.front().x - 1);

    // Hover rests 200 ms on a point; the report carries that point's value and time.
    const int target = 2'500;
    const QPoint at = PointOf(u"Curve"_s, target);
    ui::test::SendMouse(*curve, ui::test::Mouse::Move, at);
    ASSERT_TRUE(ui::test::WaitUntil([&] { return !host.reports.empty(); }, 3000));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].code, kCtlCurveHover.code);
    ASSERT_TRUE(host.reports[0].hasPoint);
    // Points crowd: the one reported lies under the pointer (within 4 pixels).
    const CurvePointValue hovered = host.reports[0].point;
    // About 15 points share a column, so a neighbour of the target may be reported. Times step by
    // 60, so the exact comparison can match one point at most.
    const auto found = std::find_if(money.points.begin(), money.points.end(), [&](const CurvePoint& p) {
        return p.value == hovered.value && p.time == hovered.time;
    });
    ASSERT_NE(found, money.points.end());
    EXPECT_LT(std::hypot(found->x - at.x(), found->y - at.y()), 4);

    ui::test::DoubleClick(*curve, at);
    // There is no wait here: the report must have come by the time DoubleClick returns.
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(host.reports[1].code, kCtlCurveDblClk.code);
    EXPECT_EQ(host.reports[1].point.value, hovered.value);
    EXPECT_EQ(host.reports[1].point.time, hovered.time);
}

TEST_F(CurveTest, HoverOnASegmentReportsNothingAndHidesLaterCurves) {
    Make();
    curve->AddCurve(u"A"_s, 255, 0, 1, {}, false);
    curve->AddCurve(u"B"_s, 0xFF0000, 0, 1, {}, false);
    for (int i = 0; i < 9; ++i) {
        // Both curves run through the same pixels; only the times, 0 to 8 against 100 to 108, tell
        // which one answered.
        curve->AddData(u"A"_s, 50, i, false);
        curve->AddData(u"B"_s, 50, 100 + i, false); // the same line under A
    }
    Paint();
    const QPoint p0 = PointOf(u"A"_s, 3);
    const QPoint p1 = PointOf(u"A"_s, 4);
    ui::test::SendMouse(*curve, ui::test::Mouse::Move, (p0 + p1) / 2);
    // Longer than the 200 ms a hover has to rest, so a wrong report would have come by now.
    ui::test::ProcessEvents(300);
    EXPECT_TRUE(host.reports.empty());
    ui::test::SendMouse(*curve, ui::test::Mouse::Move, p1 + QPoint(1, 1));
    ASSERT_TRUE(ui::test::WaitUntil([&] { return !host.reports.empty(); }, 3000));
    EXPECT_DOUBLE_EQ(host.reports[0].point.time, 4); // curve A answers first
}

TEST_F(CurveTest, LeftButtonPressIsSwallowed) {
    Make();
    // Nothing reaches the host: the press ends in the control.
    class Counting : public ui::Wnd {
    public:
        int presses = 0;

    protected:
        // Counts what the child lets through: Qt hands a mouse press that a widget ignores on to
        // its parent.
        bool OnLButtonDown(const ui::MouseEvent&) override {
            ++presses;
            return true;
        }
    } parent;
    parent.Create({}, ui::WS_VISIBLE, QRect(0, 0, 300, 300), nullptr);
    CKWCurveCtrl child;
    child.Create({}, ui::WS_VISIBLE, QRect(0, 0, 200, 200), &parent);
    EXPECT_EQ(child.GetWindowClassName(), u"KWCurveCtrl"_s);
    ui::test::Click(child, QPoint(50, 50));
    EXPECT_EQ(parent.presses, 0);
}

} // namespace
