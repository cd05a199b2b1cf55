#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCursor>

#include "charts/kline/graph_colors.h"
#include "dialogs/input_text_dlg.h"
#include "dialogs/interface_dlg.h"
#include "dialogs_fixture.h"
#include "ui/controls.h"

using namespace Qt::StringLiterals;

namespace dialogs_test {
namespace {

// The seam that also keeps the whole starting choice of every font dialog.
class FontSeam : public ui::RecordingSeam {
public:
    std::optional<ui::FontChoice> ShowFontDialog(const ui::FontChoice& initial, ui::Wnd* owner) override {
        // Recorded before forwarding, so a cancelled font dialog leaves an entry too.
        starts.push_back(initial);
        return RecordingSeam::ShowFontDialog(initial, owner);
    }
    std::vector<ui::FontChoice> starts;
};

class InputTextTest : public DialogsUiTest {
protected:
    FontSeam seam_;
};

TEST_F(InputTextTest, ConfirmAtOnceGivesAnEmptyFramedRemarkInTheChartTextColour) {
    CInputTextDlg dialog;
    EXPECT_EQ(RunThroughSeam<CInputTextDlg>(seam_, dialog, [](CInputTextDlg& d) { d.ClickButton(ui::IDOK); }),
              ui::IDOK);
    EXPECT_EQ(dialog.GetText(), u""_s);
    EXPECT_TRUE(dialog.HasFrame());
    EXPECT_EQ(dialog.GetColor(), StockGraph_Colors().m_text1);
    EXPECT_EQ(dialog.GetFont().faceName, u"宋体"_s);
    // Height and weight stay 0 until a font has been chosen.
    EXPECT_EQ(dialog.GetFont().height, 0);
    EXPECT_EQ(dialog.GetFont().weight, 0);
}

TEST_F(InputTextTest, ConfirmTakesTextAndFrameStateCancelTakesNothing) {
    struct Case {
        int button;
        bool frameChecked;
        QString text;
        bool frame;
    };
    const QString typed = u"突破前高\n注意回踩"_s;
    // The last case types a text and ticks the frame but cancels, so the getters must still give
    // an empty text and no frame.
    for (const Case& c : {Case{ui::IDOK, false, typed, false}, Case{ui::IDOK, true, typed, true},
                          Case{ui::IDCANCEL, true, QString(), false}}) {
        CInputTextDlg dialog;
        const int result = RunThroughSeam<CInputTextDlg>(seam_, dialog, [&](CInputTextDlg& d) {
            d.SetDlgItemText(CInputTextDlg::kIdText, typed);
            d.CheckDlgButton(CInputTextDlg::kIdFrame, c.frameChecked ? ui::BST_CHECKED : ui::BST_UNCHECKED);
            if (c.button == ui::IDOK) SaveSnapshot(d, "input_text_dlg.png");
            d.ClickButton(c.button);
        });
        EXPECT_EQ(result, c.button);
        EXPECT_EQ(dialog.GetText(), c.text);
        EXPECT_EQ(dialog.HasFrame(), c.frame);
    }
}

TEST_F(InputTextTest, TheFontDialogStartsFromTheChosenFontButTheChartTextColour) {
    ui::FontChoice chosen{ui::Font_LogFont(-20, u"黑体"_s), ui::Rgb(255, 0, 0)};
    chosen.font.underline = true;
    // Answers are used in the order they are queued, one per font dialog.
    seam_.AnswerFontDialog(chosen);
    seam_.AnswerFontDialog(std::nullopt); // the second dialog is cancelled
    CInputTextDlg dialog;
    RunThroughSeam<CInputTextDlg>(seam_, dialog, [](CInputTextDlg& d) {
        d.ClickButton(CInputTextDlg::kIdFont);
        d.ClickButton(CInputTextDlg::kIdFont);
        d.ClickButton(ui::IDOK);
    });
    ASSERT_EQ(seam_.starts.size(), 2u);
    EXPECT_EQ(seam_.starts[0].font.faceName, u"宋体"_s);
    EXPECT_EQ(seam_.starts[1].font.faceName, u"黑体"_s);
    EXPECT_TRUE(seam_.starts[1].font.underline);
    // The second font dialog starts with the chosen face and underline but not with the chosen
    // red. The red is kept all the same, as the last check shows.
    EXPECT_EQ(seam_.starts[1].color, StockGraph_Colors().m_text1);
    // The cancelled second choice keeps the first.
    EXPECT_EQ(dialog.GetFont().faceName, u"黑体"_s);
    EXPECT_EQ(dialog.GetFont().height, -20);
    EXPECT_EQ(dialog.GetColor(), ui::Rgb(255, 0, 0));
}

// ---- floating panels ----

// The main window as the panels see it: it keeps the posted entries.
class PanelOwner : public ui::Wnd {
public:
    PanelOwner() {
        Create({}, ui::WS_VISIBLE, QRect(100, 100, 400, 300), nullptr);
        MapMessage(kMsgPanelEntry, [this](std::intptr_t entry) { entries.push_back(entry); });
    }
    std::vector<std::intptr_t> entries;
};

TEST_F(DialogsUiTest, APanelStacksItsButtonsAndPostsTheClickedEntryToItsParent) {
    PanelOwner owner;
    CInterfaceDlg panel({4001, 4002, 4003, 4004, 4005}, &owner);
    ASSERT_TRUE(panel.CreateModeless());
    for (int i = 0; i < 5; ++i) {
        ui::Wnd* button = panel.GetDlgItem(1000 + i);
        ASSERT_NE(button, nullptr);
        // QRect takes two corners here, both inclusive, so a button is 38 pixels wide and high.
        // Button 1 spans 58 to 95 from the top, 10 pixels below button 0, which ends at 47.
        EXPECT_EQ(button->GetRectInParent(), QRect(QPoint(10, 10 + 48 * i), QPoint(47, 47 + 48 * i))) << i;
    }
    EXPECT_EQ(panel.GetDlgItem(1005), nullptr);

    // The panel is placed by the cursor, which is fixed first: 500 - 30 = 470 for the left edge
    // and 400 + 30 = 430 for the top.
    QCursor::setPos(500, 400);
    panel.ShowAtCursor();
    panel.ShowWindow(ui::SW_SHOWNOACTIVATE);
    EXPECT_EQ(panel.GetWindowRect(), QRect(470, 430, 63, 230));
    // The fifth button would lie below the panel's height.
    EXPECT_GT(panel.GetDlgItem(1004)->GetRectInParent().bottom(), panel.GetClientRect().bottom());

    // Button ids start at 1000, so 1002 is the third button and posts the third entry, 4003.
    panel.ClickButton(1002);
    EXPECT_TRUE(owner.entries.empty()); // posted, not sent
    ASSERT_TRUE(ui::test::WaitUntil([&] { return !owner.entries.empty(); }));
    EXPECT_THAT(owner.entries, testing::ElementsAre(4003));

    // A second panel counts its buttons from 1000 again, but posts from its own list: its button
    // 1000 means 4005.
    CInterfaceDlg four({4005, 4006, 4007, 4008}, &owner);
    ASSERT_TRUE(four.CreateModeless());
    four.ShowAtCursor();
    SaveSnapshot(four, "interface_dlg.png");
    four.ClickButton(1000);
    ASSERT_TRUE(ui::test::WaitUntil([&] { return owner.entries.size() == 2; }));
    EXPECT_EQ(owner.entries[1], 4005);
}

} // namespace
} // namespace dialogs_test
