/*
 * Checks the text, the showing and the refresh rules of CurveHoverTip against a real curve control
 * in a visible host window. A fake clock stands in for the process clock, so the tests decide when
 * a wall-clock second passes. The points are handed straight to Update rather than reported by the
 * control, and Text() or QToolTip tells what came of it.
 */
#include <gtest/gtest.h>

#include <QToolTip>
#include <chrono>

#include "charts/curve/curve_hover_tip.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "tools/testing/test_deadline.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

class CurveHoverTipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        platform::SetClockForTesting(&clock_);
        host_.Create({}, ui::WS_VISIBLE, QRect(0, 0, 320, 220), nullptr);
        ASSERT_TRUE(curve_.Create({}, ui::WS_VISIBLE, QRect(10, 10, 300, 200), &host_));
    }
    // The clock is a member of the fixture, so the process must let go of it before the fixture is
    // destroyed.
    void TearDown() override { platform::SetClockForTesting(nullptr); }

    static double At(const char* text) { return static_cast<double>(Fun_ParseDateTimeFull(text)); }

    platform::FakeClock clock_{std::chrono::system_clock::from_time_t(1'709'514'000)};
    // Declared before the curve, so that the child control is destroyed before its parent.
    ui::Wnd host_;
    CKWCurveCtrl curve_;
};

TEST_F(CurveHoverTipTest, TheTextRoundsTheValueAndGivesTheWholeSecondOfThePoint) {
    struct Case {
        CurvePointValue point;
        const char16_t* text;
    };
    const double nine = At("2024-03-04 09:00:00");
    // The cast to whole seconds drops the fraction: 09:00:00 plus 61.7 seconds reads 09:01:01, not
    // 09:01:02. Each case has a tip of its own, whose empty last key lets the first Update
    // through.
    for (const Case& c : {Case{{1234.6, nine}, u"数值 : 1235\n时间 : 2024-03-04 09:00:00"},
                          Case{{1000200.4, nine + 61.7}, u"数值 : 1000200\n时间 : 2024-03-04 09:01:01"},
                          Case{{-12.4, At("2023-12-31 23:59:59")}, u"数值 : -12\n时间 : 2023-12-31 23:59:59"}}) {
        CurveHoverTip tip(CurveHoverTip::Refresh::ForAnotherTime);
        ASSERT_TRUE(tip.Update(curve_, c.point));
        EXPECT_EQ(tip.Text(), QString::fromUtf16(c.text));
    }
}

TEST_F(CurveHoverTipTest, TheTextShowsAsTheControlsToolTipAtOnceAndOnTheNextMove) {
    const int deadline = static_cast<int>(suite_testing::Scaled(std::chrono::seconds(3)).count());
    // A tip shown before the window's activation arrives would go with it.
    ASSERT_TRUE(ui::test::WaitUntil([this] { return host_.GetWidget()->isActiveWindow(); }, deadline));
    const QString text = u"数值 : 5\n时间 : 2024-03-04 09:00:00"_s;
    CurveHoverTip tip;
    ASSERT_TRUE(tip.Update(curve_, {5, At("2024-03-04 09:00:00")}));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), text);
    // Qt hides a tip after a short delay, so the test waits until it is gone; otherwise the tip
    // from Update could pass for the one of the move.
    QToolTip::hideText();
    ASSERT_TRUE(ui::test::WaitUntil([] { return !QToolTip::isVisible(); }, deadline));
    ui::test::SendMouse(curve_, ui::test::Mouse::Move, {150, 100});
    ASSERT_TRUE(ui::test::WaitUntil([] { return QToolTip::isVisible(); }, deadline));
    EXPECT_EQ(QToolTip::text(), text);
    QToolTip::hideText();
}

TEST_F(CurveHoverTipTest, EachRefreshChangesTheTextOnlyWhenItMay) {
    const double nine = At("2024-03-04 09:00:00");
    const CurvePointValue first{100, nine}, other{200, nine + 60}, sameTime{300, nine};

    CurveHoverTip everySecond(CurveHoverTip::Refresh::EverySecond);
    ASSERT_TRUE(everySecond.Update(curve_, first));
    EXPECT_FALSE(everySecond.Update(curve_, other)) << "another point within the second";
    EXPECT_TRUE(everySecond.Text().startsWith(u"数值 : 100\n"));
    clock_.Advance(std::chrono::seconds(1));
    EXPECT_TRUE(everySecond.Update(curve_, other));
    EXPECT_TRUE(everySecond.Text().startsWith(u"数值 : 200\n"));
    // The clock has not moved since the last change, so it is Forget that lets the next Update
    // through.
    everySecond.Forget();
    EXPECT_TRUE(everySecond.Update(curve_, first)) << "a curve drawn afresh within the second";

    CurveHoverTip anotherTime(CurveHoverTip::Refresh::ForAnotherTime);
    ASSERT_TRUE(anotherTime.Update(curve_, first));
    // Five seconds on the clock change nothing here: the key is the point's time, still 09:00:00.
    clock_.Advance(std::chrono::seconds(5));
    EXPECT_FALSE(anotherTime.Update(curve_, sameTime)) << "the same time a second later";
    EXPECT_TRUE(anotherTime.Text().startsWith(u"数值 : 100\n"));
    EXPECT_TRUE(anotherTime.Update(curve_, other)) << "another time within the second";
    EXPECT_TRUE(anotherTime.Text().startsWith(u"数值 : 200\n"));
    anotherTime.Forget();
    EXPECT_TRUE(anotherTime.Update(curve_, other));
}

} // namespace
