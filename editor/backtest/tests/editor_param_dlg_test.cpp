// The parameter panel: which texts go to the owner, the rows it lays out and their scrolling.

#include "editor/backtest/editor_param_dlg.h"

#include <gtest/gtest.h>

#include "ui/recording_seam.h"
#include "ui/testing.h"

#include "editor/backtest/tests/snapshot.h"

using namespace Qt::StringLiterals;

namespace {

// Acceptance only means that no symbol was found, not that the text is a number: letters, 五 and
// the empty text pass, while signs, points, spaces and full-width punctuation do not.
TEST(ParamText, SymbolsAreRefused) {
    const std::pair<QString, bool> cases[] = {
        {u"-5"_s, false}, {u"2.5"_s, false}, {u" 5"_s, false}, {u"（5）"_s, false}, {u"5，"_s, false},
        {u"5|"_s, false}, {u"abc"_s, true},  {u"120"_s, true}, {u""_s, true},       {u"五"_s, true},
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(Param_IsAcceptedText(text), accepted) << text.toStdString();
}

class ParamPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    // Row i is named "P" plus i and starts at 10 * i, so Open(2, 200) gives P0 = 0 and P1 = 10.
    // The handler goes in before the rows are filled, so a change reported by the filling itself
    // would be recorded.
    void Open(int params, int height) {
        std::vector<std::pair<std::string, std::string>> list;
        for (int i = 0; i < params; ++i)
            list.emplace_back(std::string("P").append(std::to_string(i)), std::to_string(10 * i));
        panel_.SetChangeHandler([this](int index, int value) { changes_.emplace_back(index, value); });
        panel_.CreateModeless();
        panel_.MoveWindow(0, 0, 218, height);
        panel_.SetParams(list);
    }
    // Declared before the panel, so it is there before the panel is built and outlives it.
    ui::RecordingSeam seam_;
    CEditorParamDlg panel_;
    std::vector<std::pair<int, int>> changes_;
};

TEST_F(ParamPanelTest, ChangesReachTheOwnerAndSymbolsEmptyTheField) {
    Open(2, 200);
    EXPECT_TRUE(changes_.empty()); // filling the rows is no change
    EXPECT_EQ(panel_.NameEdit(1)->GetWindowText(), u"P1"_s);
    EXPECT_EQ(panel_.ValueEdit(1)->GetWindowText(), u"10"_s);
    ui::Edit& first = *panel_.ValueEdit(0);
    first.SetWindowText(u"37"_s);
    panel_.ValueEdit(1)->SetWindowText(u"abc"_s);
    first.SetWindowText(u"-5"_s);
    EXPECT_EQ(first.GetWindowText(), u""_s);
    first.SetWindowText(u"2.5"_s);
    // "abc" passes the symbol check and is reported as 0. "-5" and "2.5" are refused, and each
    // emptied field reports 0 as well, which gives the last two pairs and the two messages.
    EXPECT_EQ(changes_, (std::vector<std::pair<int, int>>{{0, 37}, {1, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(seam_.MessageTexts(), (QStringList{u"参数不能包含符号"_s, u"参数不能包含符号"_s}));

    ui::test::SendKey(first, Qt::Key_Return);
    ui::test::SendKey(first, Qt::Key_Escape);
    EXPECT_FALSE(panel_.HasEnded());
    EXPECT_TRUE(panel_.IsWindowVisible());
}

TEST_F(ParamPanelTest, TwelveRowsScrollInALowPanel) {
    Open(12, 200);
    ParamScrollHelper& scroll = panel_.ScrollHelper();
    EXPECT_EQ(scroll.DisplaySize(), QSize(200, 30 + 11 * 24 + 22));
    // The range ends at the last pixel, 30 + 264 + 22 - 1 = 315. The 200 wide rows fit into 218,
    // so there is no sideways range.
    EXPECT_EQ(scroll.RangeMax(true), 315);
    EXPECT_EQ(scroll.RangeMax(false), 0);
    const int top = panel_.ValueEdit(11)->GetRectInParent().top();
    EXPECT_EQ(top, 30 + 11 * 24);

    ui::test::ProcessEvents();
    backtest_test::SaveSnapshot(panel_, u"editor_param_panel.png");
    scroll.OnScroll(true, {ui::SB_LINEDOWN, 0});
    EXPECT_EQ(scroll.ScrollPos().y(), 60);
    EXPECT_EQ(panel_.ValueEdit(11)->GetRectInParent().top(), top - 60);
    scroll.OnScroll(true, {ui::SB_PAGEDOWN, 0}); // limited to display - page
    EXPECT_EQ(scroll.ScrollPos().y(), 316 - 200);
    scroll.OnMouseWheel(120); // one notch of three lines is one line step
    EXPECT_EQ(scroll.ScrollPos().y(), 316 - 200 - 60);
    // A thumb position is absolute: 5 replaces the 56 left by the wheel step.
    scroll.OnScroll(true, {ui::SB_THUMBTRACK, 5});
    EXPECT_EQ(scroll.ScrollPos().y(), 5);
    EXPECT_EQ(panel_.ValueEdit(0)->GetRectInParent().top(), 30 - 5);

    // 400 exceeds the display height of 316, so the old offset of 5 has to go back to 0. Otherwise
    // the rows would stay shifted with no range left to scroll them back.
    panel_.MoveWindow(0, 0, 218, 400); // now everything fits
    ui::test::ProcessEvents();
    EXPECT_EQ(scroll.RangeMax(true), 0);
    EXPECT_EQ(scroll.ScrollPos().y(), 0);
    EXPECT_EQ(panel_.ValueEdit(0)->GetRectInParent().top(), 30);
    scroll.OnMouseWheel(-240);
    EXPECT_EQ(scroll.ScrollPos().y(), 0);
}

} // namespace
